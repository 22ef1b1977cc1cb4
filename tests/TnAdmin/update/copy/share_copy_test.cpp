/*
 * Runs the file copy of SUNetAdminCopy and SUNetCopy on real files in temporary folders. A test
 * writes a source, sets source and destination, calls Run, and then compares the bytes on disk,
 * the error text and the recorded notifications. SUNetAdminCopy reports to an owner given at
 * construction, while SUNetCopy posts to an optional sink, so each has its own recorder. In the
 * recorded rows, 200 with 0 ends a finished copy and 0 with 1 reports a failed one. One fixture
 * redirects TMPDIR, which is state of the whole process and has to be put back.
 */
#include "CopyTestSupport.h"
#include "SUNetAdminCopy.h"
#include "SUNetCopy.h"
#include "TestEnvironment.h"

#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

using copytest::Note;
using copytest::ReadFile;
using copytest::RecordingOwner;
using copytest::WriteFile;

namespace {

// The trailing slash lets tests append a file name directly, and the same string goes to
// SetDestination as the folder.
std::string Folder(const std::string& prefix) { return zlmtest::MakeTempDir(prefix) + "/"; }

// One source size with the complete list of notifications expected for it, in order. The first
// number of a Note is the progress value; the second is 0 here and 1 in the failure tests.
struct ShareCase {
  uint64_t size;
  std::vector<Note> rows;
};

// done / (size / 100) with the share copy's block rules, as worked out by hand.
const ShareCase kShareCases[] = {
    {1, {{100, 0}, {200, 0}}},
    {99, {{100, 0}, {200, 0}}},
    {4096, {{102, 0}, {200, 0}}},
    {5000, {{81, 0}, {200, 0}}},
    {8192, {{50, 0}, {101, 0}, {200, 0}}},
    {10000, {{40, 0}, {81, 0}, {200, 0}}},
};

// The rows follow integer division. For 10000 bytes the divisor is 100, so 4096 bytes give 40,
// 8192 give 81, and the short last block adds no row before 200. For 8192 bytes the divisor is 81
// and the value reaches 101, so 100 is not its upper limit. Below 100 bytes the divisor would be
// 0, and the table expects a plain 100 there.
class ShareCopyTable : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ShareCopyTable, NotificationsAndBytes) {
  const ShareCase& c = GetParam();
  const std::string from = Folder("from");
  const std::string to = Folder("to");
  const std::string bytes = copytest::MakeBytes(c.size, static_cast<unsigned>(c.size));
  WriteFile(from + "setup.exe", bytes);
  RecordingOwner owner;
  SUNetAdminCopy copy(&owner);
  copy.SetSource(from + "setup.exe");
  copy.SetDestination(to);
  EXPECT_TRUE(copy.Run());
  EXPECT_EQ(owner.notes, c.rows);
  // Just the folder was set; after Run the getter gives the full path, with the name of the source
  // file added.
  EXPECT_EQ(copy.GetDestination(), to + "setup.exe");
  EXPECT_EQ(ReadFile(to + "setup.exe"), bytes);
  EXPECT_TRUE(copy.GetErrorText().empty());
  // A zero wait merely polls, so the event must already be signalled when Run returns.
  EXPECT_TRUE(copy.CompletionEvent().Wait(std::chrono::milliseconds(0)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShareCopyTable, ::testing::ValuesIn(kShareCases));

// Reads are larger than a block: around the read size the rows must still be those of a
// copy in 4096-byte blocks.
TEST(ShareCopy, LargeReadsKeepTheBlockRows) {
  // 1048576 is exactly 256 blocks and 1052672 is 257, 1048577 leaves one byte over, and 3000000 is
  // 732 blocks plus 1728 bytes, so whole and short last blocks are both covered.
  for (uint64_t size : {1048576ull, 1052672ull, 1048577ull, 2097152ull, 3000000ull}) {
    const std::string from = Folder("from");
    const std::string to = Folder("to");
    const std::string bytes = copytest::MakeBytes(size, 7);
    WriteFile(from + "big.bin", bytes);
    RecordingOwner owner;
    SUNetAdminCopy copy(&owner);
    copy.SetSource(from + "big.bin");
    copy.SetDestination(to);
    EXPECT_TRUE(copy.Run()) << size;
    EXPECT_EQ(owner.notes, copytest::ShareRows(size)) << size;
    EXPECT_EQ(ReadFile(to + "big.bin"), bytes) << size;
  }
}

TEST(ShareCopy, EmptySourceFailsWith1253) {
  const std::string from = Folder("from");
  WriteFile(from + "empty.exe", "");
  RecordingOwner owner;
  SUNetAdminCopy copy(&owner);
  copy.SetSource(from + "empty.exe");
  copy.SetDestination(Folder("to"));
  EXPECT_FALSE(copy.Run());
  EXPECT_EQ(owner.notes, (std::vector<Note>{{0, 1}}));
  // The size was read and is 0, so the text carries error number 0. Text 1253 stands in the first
  // place of format 1259.
  EXPECT_EQ(copy.GetErrorText(), "Could not get source size or size is 0, Windows error is: 0");
  EXPECT_TRUE(copy.CompletionEvent().Wait(std::chrono::milliseconds(0)));
}

// Size, mode and modification time are made equal while the contents differ, so the skip shows
// that contents are not compared. The 'b' bytes still in the destination prove that nothing was
// written.
TEST(ShareCopy, SameFileIsSkippedWithOnly200) {
  const std::string from = Folder("from");
  const std::string to = Folder("to");
  WriteFile(from + "same.exe", std::string(5000, 'a'));
  WriteFile(to + "same.exe", std::string(5000, 'b'));
  chmod((from + "same.exe").c_str(), 0644);
  chmod((to + "same.exe").c_str(), 0644);
  // Both files get the same whole second, since their natural write times would differ.
  const struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  utimes((from + "same.exe").c_str(), times);
  utimes((to + "same.exe").c_str(), times);
  RecordingOwner owner;
  SUNetAdminCopy copy(&owner);
  copy.SetSource(from + "same.exe");
  copy.SetDestination(to);
  EXPECT_TRUE(copy.Run());
  EXPECT_EQ(owner.notes, (std::vector<Note>{{200, 0}}));
  EXPECT_EQ(ReadFile(to + "same.exe"), std::string(5000, 'b'));
}

// Both files have the same size, so the old modification time of the destination is what makes the
// copy run.
TEST(ShareCopy, DifferentTimeIsCopiedOver) {
  const std::string from = Folder("from");
  const std::string to = Folder("to");
  WriteFile(from + "older.exe", std::string(5000, 'a'));
  WriteFile(to + "older.exe", std::string(5000, 'b'));
  const struct timeval times[2] = {{1700000000, 0}, {1700000000, 0}};
  utimes((to + "older.exe").c_str(), times);
  RecordingOwner owner;
  SUNetAdminCopy copy(&owner);
  copy.SetSource(from + "older.exe");
  copy.SetDestination(to);
  EXPECT_TRUE(copy.Run());
  EXPECT_EQ(ReadFile(to + "older.exe"), std::string(5000, 'a'));
}

// If the old file were not cut down, 15000 'b' bytes would remain behind the 5000 new ones.
TEST(ShareCopy, LongerFileUnderTheNameIsReplacedWhole) {
  const std::string from = Folder("from");
  const std::string to = Folder("to");
  WriteFile(from + "setup.exe", std::string(5000, 'a'));
  WriteFile(to + "setup.exe", std::string(20000, 'b'));
  RecordingOwner owner;
  SUNetAdminCopy copy(&owner);
  copy.SetSource(from + "setup.exe");
  copy.SetDestination(to);
  EXPECT_TRUE(copy.Run());
  EXPECT_EQ(ReadFile(to + "setup.exe"), std::string(5000, 'a'));
}

// Format 1258 takes two strings and 1259 a string and an unsigned long, so a change to their
// placeholders must go together with the arguments passed to them.
TEST(ShareCopy, TextsOfTheCopyEngines) {
  const std::pair<unsigned, const char*> texts[] = {
      {1250, "Could not create temp path for destination"},
      {1251, "No destination was provided"},
      {1252, "Could not open source file"},
      {1253, "Could not get source size or size is 0"},
      {1254, "Could not create destination file"},
      {1255, "Can not find file on FTP server"},
      {1256, "Error while searching or copying FTP file"},
      {1257, "Logging on to FTP server"},
      {1258, "%s Windows error is: %s"},
      {1259, "%s, Windows error is: %lu"},
  };
  for (const auto& [id, text] : texts) EXPECT_EQ(LoadResString(id), text) << id;
}

struct FailureCase {
  const char* name;
  std::string source;       // below the source folder; empty: the folder itself
  std::string destination;  // "-" a missing folder
  std::string text;
};

// The last three cases point into a folder sub that does not exist, so opening the source would
// give error 2. Expecting 22 (EINVAL) for the destination fixes the order: a path without a usable
// last element is refused before the source error can show.
TEST(ShareCopy, FailuresGiveTheirTextsAndOneFailureNote) {
  const std::string from = Folder("from");
  WriteFile(from + "ok.exe", "content");
  const FailureCase cases[] = {
      {"missing source", "nothere.exe", "", "Could not open source file, Windows error is: 2"},
      {"missing folder", "ok.exe", "-", "Could not create destination file, Windows error is: 2"},
      {"dot dot name", "sub/..", "", "Could not create destination file, Windows error is: 22"},
      {"dot name", "sub/.", "", "Could not create destination file, Windows error is: 22"},
      {"trailing separator", "sub\\", "",
       "Could not create destination file, Windows error is: 22"},
  };
  for (const FailureCase& c : cases) {
    RecordingOwner owner;
    SUNetAdminCopy copy(&owner);
    copy.SetSource(from + c.source);
    // The path for "-" lies below the source folder and is not created, which gives error 2
    // (ENOENT). The other cases get a fresh, existing folder.
    copy.SetDestination(c.destination == "-" ? from + "no/such/folder/" : Folder("to"));
    EXPECT_FALSE(copy.Run()) << c.name;
    EXPECT_EQ(copy.GetErrorText(), c.text) << c.name;
    EXPECT_EQ(owner.notes, (std::vector<Note>{{0, 1}})) << c.name;
  }
}

// The cut comes after the last separator of either kind; in a\b/c\d.exe that is the second
// backslash. An empty result means there is no usable name, and it is also the answer for . and
// .., which would name a folder and not a file.
TEST(ShareCopy, NameIsTheLastElementOfEitherSeparator) {
  EXPECT_EQ(SUCopy::DestinationName("/a/b/setup.exe"), "setup.exe");
  EXPECT_EQ(SUCopy::DestinationName("\\\\server\\share\\setup.exe"), "setup.exe");
  EXPECT_EQ(SUCopy::DestinationName("a\\b/c\\d.exe"), "d.exe");
  EXPECT_EQ(SUCopy::DestinationName("plain.exe"), "plain.exe");
  EXPECT_EQ(SUCopy::DestinationName(""), "");
  EXPECT_EQ(SUCopy::DestinationName("a/.."), "");
  EXPECT_EQ(SUCopy::DestinationName(".."), "");
  EXPECT_EQ(SUCopy::DestinationName("a\\."), "");
}

// A cancelled copy still returns true from Run, so a caller must ask IsCancelled to tell it from a
// finished one. The partial file stays in the destination.
TEST(ShareCopy, CancelAtTheFirstNotificationReturnsTrueWithout200) {
  const std::string from = Folder("from");
  const std::string to = Folder("to");
  WriteFile(from + "big.exe", copytest::MakeBytes(100000, 3));
  RecordingOwner owner;
  SUNetAdminCopy copy(&owner);
  // Set after copy is constructed because the lambda refers to it.
  owner.onNote = [&](uintptr_t, intptr_t) { copy.SetCancel(); };
  copy.SetSource(from + "big.exe");
  copy.SetDestination(to);
  EXPECT_TRUE(copy.Run());
  EXPECT_TRUE(copy.IsCancelled());
  ASSERT_EQ(owner.notes.size(), 1u);
  // 100000 / 100 is 1000 and 4096 / 1000 is 4: the value counts the bytes before the current
  // block, not those including it.
  EXPECT_EQ(owner.notes[0], Note(4, 0));
  // Two blocks were taken: the second reported 4 % and was the last.
  EXPECT_EQ(std::filesystem::file_size(to + "big.exe"), 8192u);
  EXPECT_TRUE(copy.CompletionEvent().Wait(std::chrono::milliseconds(0)));
}

// Keeps the posts in order of arrival, so a test can compare the whole sequence including the
// message number.
class RecordingSink : public ICopyProgressSink {
 public:
  void PostCopyProgress(unsigned message, uintptr_t wParam, intptr_t lParam) override {
    posts.push_back({message, wParam, lParam});
  }
  struct Post {
    unsigned message;
    uintptr_t wParam;
    intptr_t lParam;
    bool operator==(const Post&) const = default;
  };
  std::vector<Post> posts;
};

// The agent's form: no destination, progress posted to its dialog.
class TemporaryDestination : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    m_previous = previous ? previous : "";
    // Tells an unset variable from one set to an empty string, so TearDown can restore either
    // state.
    m_hadPrevious = previous != nullptr;
    m_tmp = zlmtest::MakeTempDir("tmp");
    setenv("TMPDIR", m_tmp.c_str(), 1);
  }
  // Left changed, the variable would still name this folder in later tests of the same process.
  // This also undoes a change that a test itself made to TMPDIR.
  void TearDown() override {
    if (m_hadPrevious)
      setenv("TMPDIR", m_previous.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::string m_tmp;

 private:
  std::string m_previous;
  bool m_hadPrevious = false;
};

TEST_F(TemporaryDestination, LandsInAPrivateFolderAndPostsToTheWindow) {
  const std::string from = Folder("from");
  const std::string bytes = copytest::MakeBytes(5000, 9);
  WriteFile(from + "setup.exe", bytes);
  // A file planted in the shared temporary folder under the same name, same status.
  WriteFile(m_tmp + "/setup.exe", "planted");
  symlink((from + "setup.exe").c_str(), (m_tmp + "/link.exe").c_str());
  RecordingSink sink;
  SUNetCopy copy;
  copy.SetSource(from + "setup.exe");
  copy.SetProgressWindow(&sink, 1024);
  EXPECT_TRUE(copy.Run());
  // 5000 / 100 is 50 and 4096 / 50 is 81, the same rows the owner form gives. 1024 is the message
  // number handed to SetProgressWindow.
  EXPECT_EQ(sink.posts, (std::vector<RecordingSink::Post>{{1024, 81, 0}, {1024, 200, 0}}));
  const std::string folder = copy.GetTemporaryFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(copy.GetDestination(), folder + "/setup.exe");
  // With start 0, rfind can match only at position 0, so this is a prefix test: the folder lies
  // below the redirected TMPDIR.
  EXPECT_EQ(folder.rfind(m_tmp + "/", 0), 0u);
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits; what remains must be access for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadFile(copy.GetDestination()), bytes);
  EXPECT_EQ(ReadFile(m_tmp + "/setup.exe"), "planted");
}

TEST_F(TemporaryDestination, SameFileIsNotSkippedThere) {
  // Even a file that matches the source in the temporary folder is no reason to skip.
  const std::string from = Folder("from");
  WriteFile(from + "setup.exe", "abc");
  RecordingSink sink;
  SUNetCopy copy;
  copy.SetSource(from + "setup.exe");
  copy.SetProgressWindow(&sink, 1024);
  EXPECT_TRUE(copy.Run());
  // Two posts mean a real copy, as for other sizes under 100; a skip would send 200 alone.
  EXPECT_EQ(sink.posts.size(), 2u);
  EXPECT_EQ(ReadFile(copy.GetDestination()), "abc");
}

// TMPDIR names a folder that does not exist, so error 2 (ENOENT) is expected. No progress window
// is set, so the failure must also work without a sink.
TEST_F(TemporaryDestination, NoTemporaryFolderFailsWith1250) {
  setenv("TMPDIR", (m_tmp + "/missing").c_str(), 1);
  const std::string from = Folder("from");
  WriteFile(from + "setup.exe", "abc");
  SUNetCopy copy;
  copy.SetSource(from + "setup.exe");
  EXPECT_FALSE(copy.Run());
  EXPECT_EQ(copy.GetErrorText(), "Could not create temp path for destination, Windows error is: 2");
}

// ELOOP is what open returns for a symbolic link it was told not to follow. The numbers come from
// the errno constants because their values differ between systems.
TEST(ShareCopy, PlantedLinkOrFifoIsNeitherFollowedNorWritten) {
  const std::string from = Folder("from");
  const std::string to = Folder("to");
  const std::string victim = Folder("victim") + "precious.txt";
  WriteFile(from + "setup.exe", "new content");
  WriteFile(victim, "precious");
  ASSERT_EQ(symlink(victim.c_str(), (to + "setup.exe").c_str()), 0);
  RecordingOwner owner;
  SUNetAdminCopy copy(&owner);
  copy.SetSource(from + "setup.exe");
  copy.SetDestination(to);
  EXPECT_FALSE(copy.Run());
  EXPECT_EQ(copy.GetErrorText(),
            "Could not create destination file, Windows error is: " + std::to_string(ELOOP));
  EXPECT_EQ(ReadFile(victim), "precious");

  const std::string fifoFolder = Folder("fifo");
  ASSERT_EQ(mkfifo((fifoFolder + "setup.exe").c_str(), 0600), 0);
  SUNetAdminCopy second(&owner);
  second.SetSource(from + "setup.exe");
  second.SetDestination(fifoFolder);
  EXPECT_FALSE(second.Run());
  // No reader on the FIFO: refused at once rather than waited for.
  EXPECT_EQ(second.GetErrorText(),
            "Could not create destination file, Windows error is: " + std::to_string(ENXIO));
}

TEST(ShareCopy, CompletionEventWakesAWaiterOnAnotherThread) {
  const std::string from = Folder("from");
  WriteFile(from + "setup.exe", copytest::MakeBytes(20000, 1));
  SUNetCopy copy;
  copy.SetSource(from + "setup.exe");
  copy.SetDestination(Folder("to"));
  bool result = false;
  // The worker writes result without a lock, so it may be read only after join. The event can fire
  // before Run has returned, which makes the wait alone insufficient.
  std::thread worker([&] { result = copy.Run(); });
  // EXPECT and not ASSERT: leaving the test here with the thread still joinable would end the
  // process.
  EXPECT_TRUE(copy.CompletionEvent().Wait(std::chrono::seconds(60)));
  worker.join();
  EXPECT_TRUE(result);
}

}  // namespace
