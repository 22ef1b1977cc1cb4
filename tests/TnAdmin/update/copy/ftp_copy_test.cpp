#include "CopyTestSupport.h"
#include "FtpStandIn.h"
#include "SUFtpAdminCopy.h"
#include "SUFtpCopy.h"
#include "TestEnvironment.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using copytest::Note;
using copytest::ReadFile;
using copytest::RecordingOwner;
using copytest::WriteFile;

namespace {

const char kUser[] = "updater";
// Distinctive enough that finding it in the command log can only mean the log failed to mask it.
const char kPassword[] = "Wh1sper-Quietly";

class FtpCopyTest : public ::testing::Test {
 protected:
  // Runs once, before the first test. The "up" folder must exist by then because the uploads name
  // it as their destination and expect to find it on the server.
  static void SetUpTestSuite() {
    s_server = new zlmtest::FtpStandIn(zlmtest::MakeTempDir("ftp"), FTP_STANDIN_SCRIPT, kUser,
                                       kPassword, 600);
    std::filesystem::create_directories(s_server->Root() + "/up");
  }
  static void TearDownTestSuite() {
    delete s_server;
    s_server = nullptr;
  }
  // A fatal failure here skips the test body, so no test goes on to use a server that is not
  // running. Clearing the log lets a test assert that a command is absent without seeing the
  // commands of the test before it.
  void SetUp() override {
    ASSERT_TRUE(s_server && s_server->IsRunning()) << "the FTP stand-in did not start";
    s_server->StallAfter(-1);
    s_server->ClearLog();
  }

  // Builds a copy with the settings the tests share; download picks the direction, true for server
  // to local. The copy gets the owner's address, so the tests declare the owner first and it is
  // destroyed last. The ten-second limits turn a hang into a failed Run; a test may shorten them
  // before it calls Run.
  std::unique_ptr<SUFtpAdminCopy> MakeCopy(RecordingOwner& owner, bool download,
                                           const std::string& password = kPassword) {
    auto copy = std::make_unique<SUFtpAdminCopy>(&owner, download, zlmtest::FtpStandIn::kAddress,
                                                 kUser, password);
    copy->SetPort(s_server->Port());
    copy->SetLocalAddress(zlmtest::FtpStandIn::kAddress);
    copy->SetConnectTimeout(std::chrono::seconds(10));
    copy->SetStallTimeout(std::chrono::seconds(10));
    return copy;
  }
  static std::string Remote(const std::string& name) { return s_server->Root() + "/" + name; }

  // Null outside the suite's run. MakeCopy and Remote use it unchecked and rely on the assertion
  // in SetUp.
  static zlmtest::FtpStandIn* s_server;
};

zlmtest::FtpStandIn* FtpCopyTest::s_server = nullptr;

// A file size and the exact notes its transfer must make, in order. For 5000 bytes one percent is
// 50 bytes: the first block gives 4096 / 50 = 81, the second 5000 / 50 = 100, then 200 marks the
// end. For 8192 one percent is 81 bytes, so the last block works out at 101 and the cap makes it
// 100.
struct FtpCase {
  uint64_t size;
  std::vector<Note> rows;
};

// done / (size / 100) after each block, capped at 100, as worked out by hand.
const FtpCase kFtpCases[] = {
    {1, {{100, 0}, {200, 0}}},
    {99, {{100, 0}, {200, 0}}},
    {4096, {{100, 0}, {200, 0}}},
    {5000, {{81, 0}, {100, 0}, {200, 0}}},
    {8192, {{50, 0}, {100, 0}, {200, 0}}},
    {10000, {{40, 0}, {81, 0}, {100, 0}, {200, 0}}},
};

// The destination is a folder with a trailing slash, and the copy appends the file's name to it.
// The log is read once after the loop, so it covers the commands of the whole table.
TEST_F(FtpCopyTest, DownloadRowsAndBytes) {
  for (const FtpCase& c : kFtpCases) {
    const std::string name = "down" + std::to_string(c.size) + ".exe";
    const std::string bytes = copytest::MakeBytes(c.size, static_cast<unsigned>(c.size));
    WriteFile(Remote(name), bytes);
    const std::string to = zlmtest::MakeTempDir("down") + "/";
    RecordingOwner owner;
    auto copy = MakeCopy(owner, true);
    copy->SetSource(name);
    copy->SetDestination(to);
    EXPECT_TRUE(copy->Run()) << c.size << ": " << copy->GetErrorText();
    EXPECT_EQ(owner.notes, c.rows) << c.size;
    EXPECT_EQ(ReadFile(to + name), bytes) << c.size;
  }
  const std::string log = s_server->CommandLog();
  // The data connection must be active: the client announces its own address and the server
  // connects back. libcurl does this with EPRT or, in the older comma-separated form, with PORT,
  // so either is accepted. PASV or EPSV would mean the server had been asked to listen instead.
  EXPECT_TRUE(log.find("EPRT |1|127.0.0.2|") != std::string::npos ||
              log.find("PORT 127,0,0,2,") != std::string::npos)
      << log;
  EXPECT_EQ(log.find("PASV"), std::string::npos);
  EXPECT_EQ(log.find("EPSV"), std::string::npos);
  EXPECT_NE(log.find("SIZE down5000.exe"), std::string::npos);
  EXPECT_NE(log.find("TYPE I"), std::string::npos);
  EXPECT_NE(log.find("PASS ******"), std::string::npos);
  EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(FtpCopyTest, UploadRowsAndBytes) {
  for (const FtpCase& c : kFtpCases) {
    const std::string from = zlmtest::MakeTempDir("up") + "/";
    const std::string name = "up" + std::to_string(c.size) + ".exe";
    // The seed is one more than in the download test, so a file of the same size has different
    // content there and here.
    const std::string bytes = copytest::MakeBytes(c.size, static_cast<unsigned>(c.size) + 1);
    WriteFile(from + name, bytes);
    RecordingOwner owner;
    auto copy = MakeCopy(owner, false);
    copy->SetSource(from + name);
    copy->SetDestination("up/");
    EXPECT_TRUE(copy->Run()) << c.size << ": " << copy->GetErrorText();
    EXPECT_EQ(owner.notes, c.rows) << c.size;
    EXPECT_EQ(ReadFile(Remote("up/" + name)), bytes) << c.size;
  }
  const std::string log = s_server->CommandLog();
  // The remote name is the destination folder plus the last part of the local path, without the
  // local folder.
  EXPECT_NE(log.find("STOR up/up5000.exe"), std::string::npos) << log;
  EXPECT_EQ(log.find("PASV"), std::string::npos);
  EXPECT_EQ(log.find("EPSV"), std::string::npos);
}

TEST_F(FtpCopyTest, LargeTransfersKeepTheBlockRows) {
  // The 123 extra bytes make the last block a partial one. One percent is 31458 bytes, so the
  // first note comes only with the eighth block: 32768 / 31458 = 1.
  const uint64_t size = 3 * 1024 * 1024 + 123;
  const std::string bytes = copytest::MakeBytes(size, 11);
  WriteFile(Remote("large.bin"), bytes);
  const std::string to = zlmtest::MakeTempDir("large") + "/";
  RecordingOwner owner;
  auto copy = MakeCopy(owner, true);
  copy->SetSource("/large.bin");  // an absolute name on the server
  copy->SetDestination(to);
  EXPECT_TRUE(copy->Run()) << copy->GetErrorText();
  EXPECT_EQ(owner.notes, copytest::FtpRows(size));
  EXPECT_EQ(ReadFile(to + "large.bin"), bytes);

  RecordingOwner upOwner;
  auto up = MakeCopy(upOwner, false);
  up->SetSource(to + "large.bin");
  up->SetDestination("up\\");  // a folder written with the other separator
  EXPECT_TRUE(up->Run()) << up->GetErrorText();
  EXPECT_EQ(upOwner.notes, copytest::FtpRows(size));
  EXPECT_EQ(ReadFile(Remote("up/large.bin")), bytes);
}

TEST_F(FtpCopyTest, WrongPasswordGives1257WithTheTransportMessage) {
  RecordingOwner owner;
  auto copy = MakeCopy(owner, true, "not-the-password");
  copy->SetSource("anything.exe");
  copy->SetDestination(zlmtest::MakeTempDir("wrong") + "/");
  EXPECT_FALSE(copy->Run());
  // A failure makes this one note, with no percentage before it and no 200 after it.
  EXPECT_EQ(owner.notes, (std::vector<Note>{{0, 1}}));
  const std::string prefix = "Logging on to FTP server Windows error is: ";
  // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of the
  // text must hold both libcurl's own message and the server's 530 reply, but never the password
  // that was tried.
  EXPECT_EQ(copy->GetErrorText().rfind(prefix, 0), 0u) << copy->GetErrorText();
  EXPECT_NE(copy->GetErrorText().find(curl_easy_strerror(CURLE_LOGIN_DENIED)), std::string::npos)
      << copy->GetErrorText();
  EXPECT_NE(copy->GetErrorText().find("530"), std::string::npos) << copy->GetErrorText();
  EXPECT_EQ(copy->GetErrorText().find("not-the-password"), std::string::npos);
  EXPECT_EQ(s_server->CommandLog().find("not-the-password"), std::string::npos);
}

TEST_F(FtpCopyTest, MissingRemoteFileGives1255) {
  RecordingOwner owner;
  auto copy = MakeCopy(owner, true);
  copy->SetSource("not-there.exe");
  copy->SetDestination(zlmtest::MakeTempDir("missing") + "/");
  EXPECT_FALSE(copy->Run());
  EXPECT_EQ(owner.notes, (std::vector<Note>{{0, 1}}));
  // A failed find reports its code as the system error: libcurl's 78, remote file not found.
  EXPECT_EQ(copy->GetErrorText(), "Can not find file on FTP server, Windows error is: 78");
  // The lookup fails before a transfer is requested, so no RETR is sent.
  EXPECT_EQ(s_server->CommandLog().find("RETR"), std::string::npos);
}

TEST_F(FtpCopyTest, RefusedUploadGives1256WithItsCode) {
  const std::string from = zlmtest::MakeTempDir("refused-up") + "/";
  WriteFile(from + "setup.exe", "content of the package");
  RecordingOwner owner;
  auto copy = MakeCopy(owner, false);
  copy->SetSource(from + "setup.exe");
  // The folder does not exist on the server, so the logon works and the upload itself is refused.
  // Only the start of the message is compared.
  copy->SetDestination("no-such-folder/");
  EXPECT_FALSE(copy->Run());
  EXPECT_EQ(owner.notes, (std::vector<Note>{{0, 1}}));
  EXPECT_EQ(copy->GetErrorText().rfind("Error while searching or copying FTP file", 0), 0u)
      << copy->GetErrorText();
}

// A size of zero counts as a failure in both directions, though the file exists and can be read.
// The system error in the text is 0, and the upload must not leave an empty file on the server.
TEST_F(FtpCopyTest, EmptyFileGives1253BothWays) {
  WriteFile(Remote("empty.exe"), "");
  RecordingOwner down;
  auto download = MakeCopy(down, true);
  download->SetSource("empty.exe");
  download->SetDestination(zlmtest::MakeTempDir("empty") + "/");
  EXPECT_FALSE(download->Run());
  EXPECT_EQ(down.notes, (std::vector<Note>{{0, 1}}));
  EXPECT_EQ(download->GetErrorText(),
            "Could not get source size or size is 0, Windows error is: 0");

  const std::string from = zlmtest::MakeTempDir("empty-up") + "/";
  WriteFile(from + "nothing.exe", "");
  RecordingOwner up;
  auto upload = MakeCopy(up, false);
  upload->SetSource(from + "nothing.exe");
  upload->SetDestination("up/");
  EXPECT_FALSE(upload->Run());
  EXPECT_EQ(up.notes, (std::vector<Note>{{0, 1}}));
  EXPECT_EQ(upload->GetErrorText(), "Could not get source size or size is 0, Windows error is: 0");
  EXPECT_FALSE(std::filesystem::exists(Remote("up/nothing.exe")));
}

// SetDestination is deliberately not called. The missing destination is reported only after the
// logon, which is why the log must show USER and PASS but no STOR.
TEST_F(FtpCopyTest, UploadWithoutDestinationFailsWith1251AfterTheLogon) {
  const std::string from = zlmtest::MakeTempDir("nodest") + "/";
  WriteFile(from + "setup.exe", "content");
  RecordingOwner owner;
  auto copy = MakeCopy(owner, false);
  copy->SetSource(from + "setup.exe");
  EXPECT_FALSE(copy->Run());
  EXPECT_EQ(owner.notes, (std::vector<Note>{{0, 1}}));
  EXPECT_EQ(copy->GetErrorText(), "No destination was provided, Windows error is: 0");
  const std::string log = s_server->CommandLog();
  EXPECT_NE(log.find("USER updater\nPASS ******\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("STOR"), std::string::npos);
}

TEST_F(FtpCopyTest, StalledTransferFailsWithinTheStallBound) {
  WriteFile(Remote("stall.exe"), copytest::MakeBytes(200000, 5));
  // 6000 lies between one block and two (4096 and 8192), so exactly one whole block is counted
  // before the data stops.
  s_server->StallAfter(6000);
  RecordingOwner owner;
  auto copy = MakeCopy(owner, true);
  copy->SetStallTimeout(std::chrono::seconds(2));
  copy->SetSource("stall.exe");
  copy->SetDestination(zlmtest::MakeTempDir("stall") + "/");
  // Without the stall bound the stalled transfer would never end (ctest's timeout ends it).
  EXPECT_FALSE(copy->Run());
  s_server->StallAfter(-1);
  EXPECT_EQ(
      copy->GetErrorText().rfind("Error while searching or copying FTP file Windows error is: ", 0),
      0u)
      << copy->GetErrorText();
  // The error of this transfer, not a note libcurl made on its way to it (the first one it
  // keeps, such as an address it could not print while setting up the data connection).
  EXPECT_EQ(copy->GetErrorText(), "Error while searching or copying FTP file Windows error is: " +
                                      std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
  // Fatal, because front and back on an empty vector are undefined.
  ASSERT_FALSE(owner.notes.empty());
  EXPECT_EQ(owner.notes.back(), Note(0, 1));
  // One percent of 200000 is 2000 bytes, and 4096 / 2000 = 2.
  EXPECT_EQ(owner.notes.front(), Note(2, 0));  // the one whole block before the stall
}

TEST_F(FtpCopyTest, RemoteNamesThatClimbOrNameNoFileAreRefused) {
  // The file exists, so a refusal comes from the form of the name. A file that was looked up and
  // not found would report 78, not 22.
  WriteFile(Remote("x"), "x");
  const std::string climbs = "Can not find file on FTP server, Windows error is: 22";
  // Used when the last part of the name is no file name, being empty or "..". "a/.." also climbs,
  // yet gives this text, so the file name is judged before the path.
  const std::string noFile = "Could not create destination file, Windows error is: 22";
  const std::pair<std::string, std::string> cases[] = {
      {"../x", climbs}, {"a/..", noFile}, {"", noFile}, {"up/./x", climbs}, {"a\\..\\x", climbs}};
  for (const auto& [name, text] : cases) {
    RecordingOwner owner;
    auto copy = MakeCopy(owner, true);
    copy->SetSource(name);
    copy->SetDestination(zlmtest::MakeTempDir("refused") + "/");
    EXPECT_FALSE(copy->Run()) << name;
    EXPECT_EQ(copy->GetErrorText(), text) << name;
    EXPECT_EQ(owner.notes, (std::vector<Note>{{0, 1}})) << name;
  }
  EXPECT_EQ(s_server->CommandLog().find("RETR"), std::string::npos);
  EXPECT_FALSE(SUFtpCopy::IsAcceptableRemoteName("../x"));
  EXPECT_FALSE(SUFtpCopy::IsAcceptableRemoteName("a/.."));
  EXPECT_FALSE(SUFtpCopy::IsAcceptableRemoteName(""));
  // A line break would end the FTP command early and turn the rest of the name into a command of
  // its own.
  EXPECT_FALSE(SUFtpCopy::IsAcceptableRemoteName("a\nb"));
  EXPECT_TRUE(SUFtpCopy::IsAcceptableRemoteName("pub/setup.exe"));
  // Only a part that is exactly ".." climbs; "..x" is an ordinary folder name.
  EXPECT_TRUE(SUFtpCopy::IsAcceptableRemoteName("/pub/..x/setup.exe"));
}

TEST_F(FtpCopyTest, CancelAtTheFirstNotificationReturnsTrueWithout200) {
  WriteFile(Remote("cancel.exe"), copytest::MakeBytes(1000000, 8));
  for (bool download : {true, false}) {
    const std::string local = zlmtest::MakeTempDir("cancel") + "/";
    if (!download) WriteFile(local + "cancel.exe", copytest::MakeBytes(1000000, 8));
    RecordingOwner owner;
    auto copy = MakeCopy(owner, download);
    // Runs inside Run, on the notification itself. The owner records the note before it calls
    // this, so the note that triggers the cancel is still in the list.
    owner.onNote = [&](uintptr_t, intptr_t) { copy->SetCancel(); };
    copy->SetSource(download ? "cancel.exe" : local + "cancel.exe");
    copy->SetDestination(download ? local : "up/");
    EXPECT_TRUE(copy->Run()) << copy->GetErrorText();
    EXPECT_TRUE(copy->IsCancelled());
    // One percent is 10000 bytes. The first two blocks, 4096 and 8192, still give 0 and make no
    // note; the third reaches 12288 and gives 1. Cancelling there ends the copy with neither 200
    // nor the failure note.
    EXPECT_EQ(owner.notes, (std::vector<Note>{{1, 0}})) << download;
    if (download) {
      // Three blocks of 4096: the block whose note cancelled the copy is already written, and the
      // partial file stays.
      EXPECT_EQ(std::filesystem::file_size(local + "cancel.exe"), 12288u);
    }
  }
}

TEST_F(FtpCopyTest, AgentDownloadLandsInAPrivateFolderAndFollowsNoPlantedLink) {
  const std::string tmp = zlmtest::MakeTempDir("tmp");
  const char* previous = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer getenv returned. The pointer is later
  // compared with null only, to tell an unset variable from an empty one.
  const std::string saved = previous ? previous : "";
  setenv("TMPDIR", tmp.c_str(), 1);
  const std::string bytes = copytest::MakeBytes(5000, 2);
  WriteFile(Remote("agent.exe"), bytes);
  WriteFile(tmp + "/agent.exe", "planted");
  // Built directly, without an owner and without a destination, so the copy has to choose its own
  // folder.
  SUFtpCopy copy(true, zlmtest::FtpStandIn::kAddress, kUser, kPassword);
  copy.SetPort(s_server->Port());
  copy.SetLocalAddress(zlmtest::FtpStandIn::kAddress);
  copy.SetSource("agent.exe");
  EXPECT_TRUE(copy.Run()) << copy.GetErrorText();
  if (previous)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(copy.GetDestination(), copy.GetTemporaryFolder() + "/agent.exe");
  EXPECT_EQ(ReadFile(copy.GetDestination()), bytes);
  // The file of the same name directly in the temporary directory keeps its content, so the
  // download went into a folder of its own.
  EXPECT_EQ(ReadFile(tmp + "/agent.exe"), "planted");

  // A given folder with a link planted under the name: refused, the target untouched.
  const std::string to = zlmtest::MakeTempDir("linked") + "/";
  const std::string victim = zlmtest::MakeTempDir("victim") + "/precious";
  WriteFile(victim, "precious");
  // Fatal, since without the link the rest of the test would prove nothing.
  ASSERT_EQ(symlink(victim.c_str(), (to + "agent.exe").c_str()), 0);
  RecordingOwner owner;
  auto linked = MakeCopy(owner, true);
  linked->SetSource("agent.exe");
  linked->SetDestination(to);
  EXPECT_FALSE(linked->Run());
  EXPECT_EQ(linked->GetErrorText().rfind("Could not create destination file Windows error is: ", 0),
            0u)
      << linked->GetErrorText();
  // Writing through the link would have replaced this content with the downloaded bytes.
  EXPECT_EQ(ReadFile(victim), "precious");
}

}  // namespace
