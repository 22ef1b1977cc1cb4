/*
 * Checks how a server record is stored and read back: its exact bytes, the older schemas still
 * accepted, the refusal of newer, cut or foreign records, and the file written to disk. Record
 * builds the bytes field by field without using CKernelData, so it serves both as the expected
 * output and as input for Load. The refusal tests tell two exceptions apart: CUserException comes
 * with a message box, CArchiveException marks data that cannot be read as the wanted class.
 */
#include "CAdminDocVersion.h"
#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "TestEnvironment.h"

#include "AtomicFile.h"
#include "CArchiveStream.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// A per-server record as a given schema wrote it: connection, user, (dropped text),
// layouts, auto-connect, (password).
std::vector<uint8_t> Record(uint16_t schema, const std::string& password) {
  CArchiveStream out;
  // The two ints merely lend the tags an address each, since no real objects exist here.
  int self = 0;
  out.WriteObjectTag(&self, "CKernelData", schema);
  int connection = 0;
  out.WriteObjectTag(&connection, "CAdminKernelConnection", 1);
  // The explicit types fix the width of each field; a plain int literal would change the bytes.
  out << uint8_t{1} << uint8_t{1} << std::string("10.1.2.3") << int32_t{1} << uint16_t{150}
      << uint16_t{15} << uint16_t{26505};
  out << std::string("admin");
  // Schema 256 carries only the dropped text, 258 only the password, and 257 both, so the two
  // conditions overlap on purpose.
  if (schema <= 257) out << std::string("dropped");
  out.WriteCount(0);
  out << int32_t{0};
  if (schema >= 257) out << password;
  return out.Data();
}

std::unique_ptr<CKernelData> Load(const std::vector<uint8_t>& bytes) {
  CArchiveStream in(bytes);
  std::unique_ptr<CObject> object = in.ReadObject(&CKernelData::classInfo);
  // Leftover bytes would mean that a field was skipped or read too short for its schema.
  EXPECT_EQ(in.Remaining(), 0u);
  // ReadObject throws on a record of another class, so the cast sees only a CKernelData or null.
  // The caller takes ownership.
  return std::unique_ptr<CKernelData>(static_cast<CKernelData*>(object.release()));
}

TEST(KernelDataArchive, StoresTheRecordByteForByte) {
  CKernelData server;
  server.SetConnection(std::make_unique<CAdminKernelConnection>("10.1.2.3", nullptr));
  server.GetConnection()->SetPort(26505);
  server.SetUserName("admin");
  server.SetAutoConnect(0);
  server.SetPassword("ABCDEF0123A");
  for (bool remember : {false, true}) {
    SCOPED_TRACE(remember);
    server.SetRememberPassword(remember);
    CArchiveStream out;
    out.WriteObject(&server);
    // Without remembering, the password is written as an empty text and not left out, so the
    // layout stays the same. The server itself keeps it, as the second pass shows.
    EXPECT_EQ(out.Data(), Record(258, remember ? "ABCDEF0123A" : ""));
  }
}

TEST(KernelDataArchive, LoadsSchemas256To258) {
  const struct {
    uint16_t schema;
    const char* password;
  } cases[] = {{256, ""}, {257, "PW257"}, {258, "PW258"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.schema);
    auto server = Load(Record(c.schema, c.password));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetUserName(), "admin");
    EXPECT_EQ(server->GetPassword(), c.password);
    EXPECT_EQ(server->GetAutoConnect(), 0);
    ASSERT_NE(server->GetConnection(), nullptr);
    EXPECT_EQ(server->GetConnection()->GetServerAddress(), "10.1.2.3");
    EXPECT_EQ(server->GetConnection()->GetPort(), 26505);
  }
}

TEST(KernelDataArchive, RememberedPasswordSurvivesRepeatedLoadAndSave) {
  std::vector<uint8_t> bytes = Record(258, "SCRAMBLEDA");
  // The password text must pass through unchanged; any conversion on load or save would add up
  // over the rounds.
  for (int round = 0; round < 3; ++round) {
    auto server = Load(bytes);
    // The record has no field for this flag: it follows from whether the stored password is empty.
    EXPECT_TRUE(server->GetRememberPassword());
    CArchiveStream out;
    out.WriteObject(server.get());
    bytes = out.Data();
  }
  EXPECT_EQ(Load(bytes)->GetPassword(), "SCRAMBLEDA");
  // An empty password is not remembered.
  EXPECT_FALSE(Load(Record(258, ""))->GetRememberPassword());
}

TEST(KernelDataArchive, NewerSchemasAreRefusedWithAMessage) {
  RegisterConsoleStrings();
  // Must exist before the load, as it collects the message boxes shown.
  zlmtest::FakeUserInteraction user;
  EXPECT_THROW(Load(Record(259, "x")), CUserException);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "Invalid file version (Bad object version)");

  // This class has its own range of schemas: 258 is refused here although CKernelData accepts it.
  const struct {
    uint16_t schema;
    bool accepted;
  } versions[] = {{255, false}, {256, true}, {257, true}, {258, false}};
  for (const auto& v : versions) {
    SCOPED_TRACE(v.schema);
    user.boxes.clear();
    CArchiveStream out;
    int self = 0;
    out.WriteObjectTag(&self, "CAdminDocVersion", v.schema);
    CArchiveStream in(out.Data());
    if (v.accepted) {
      auto version = in.ReadObject(&CAdminDocVersion::classInfo);
      EXPECT_EQ(static_cast<CAdminDocVersion*>(version.get())->GetVersion(), v.schema);
      EXPECT_TRUE(user.boxes.empty());
    } else {
      EXPECT_THROW(in.ReadObject(&CAdminDocVersion::classInfo), CUserException);
      ASSERT_EQ(user.boxes.size(), 1u);
      EXPECT_EQ(user.boxes[0].text, "Invalid file version");
    }
  }
  CAdminDocVersion version;
  CArchiveStream out;
  out.WriteObject(&version);
  // Spelled out by hand, so a change in how WriteObjectTag lays out a tag shows up here; the cases
  // above write and read with the same code and could miss it.
  const std::vector<uint8_t> golden = {0xFF, 0xFF, 0x01, 0x01, 0x10, 0x00, 'C', 'A', 'd', 'm', 'i',
                                       'n',  'D',  'o',  'c',  'V',  'e',  'r', 's', 'i', 'o', 'n'};
  EXPECT_EQ(out.Data(), golden);
}

TEST(KernelDataArchive, TruncatedOrForeignRecordsThrow) {
  std::vector<uint8_t> bytes = Record(258, "PW");
  // Each cut is shorter than the full record, starting with no bytes at all, so every read must
  // run out of data.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
    CArchiveStream in(part);
    EXPECT_THROW(in.ReadObject(&CKernelData::classInfo), CArchiveException) << cut;
  }
  CArchiveStream out;
  int self = 0;
  // The tag is well formed but names another class than the one asked for.
  out.WriteObjectTag(&self, "CAdminDocVersion", 257);
  CArchiveStream in(out.Data());
  EXPECT_THROW(in.ReadObject(&CKernelData::classInfo), CArchiveException);
}

TEST(KernelDataArchive, DocumentFilesAreWrittenPrivatelyAndWhole) {
  const std::string path = zlmtest::MakeTempDir("tna") + "/servers.tna";
  CKernelData server;
  server.SetPassword("SECRETA");
  server.SetRememberPassword(true);
  CArchiveStream out;
  out.WriteObject(&server);
  std::string error;
  // Creates the file with wider permissions first, so the next write has to replace both the
  // contents and the mode.
  ASSERT_TRUE(WriteFileAtomically(path, {1, 2, 3}, 0644, error)) << error;
  ASSERT_TRUE(WriteFileAtomically(path, out.Data(), 0600, error)) << error;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask strips the file type bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::vector<uint8_t> back;
  ASSERT_TRUE(ReadWholeFile(path, back, error)) << error;
  EXPECT_EQ(back, out.Data());
  // The parent directory does not exist, and the write reports failure instead of creating it.
  EXPECT_FALSE(WriteFileAtomically(path + ".missing/x", back, 0600, error));
}

}  // namespace
