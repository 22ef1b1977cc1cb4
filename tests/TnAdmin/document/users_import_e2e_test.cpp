// The users-file import against the stand-in server on 127.0.0.2: each user line reaches the
// server as one new node whose change set carries the scrambled password, and the summary
// names what was not imported.
#include "AdminDocFixture.h"
#include "NodeCommandFixtures.h"
#include "NodeItemTypes.h"

#include "scrambler/PlainString.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace admindoc;
using namespace nodefix;

constexpr int64_t kOrbis = 1ll << 12;
// Bit 51 does not fit 32 bits, so the mask has to be read and compared as a 64-bit value.
constexpr int64_t kOrbisPro = 1ll << 51;

// The dialogs, with the users file chosen by the test.
class ImportDialogs : public FakeNodeDialogs {
 public:
  // The question is noted before the answer, so a cancelled dialog is recorded too. An empty file
  // stands for cancelling and leaves path untouched.
  bool ChooseUsersFile(const std::string& title, const std::string& filter,
                       std::string& path) override {
    asked.push_back(title + "|" + filter);
    if (file.empty()) return false;
    path = file;
    return true;
  }
  std::string file;
  std::vector<std::string> asked;
};

class UsersImportE2E : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    // A fatal failure in the base SetUp only leaves that function, so it has to be asked for here
    // before the document is used.
    if (HasFatalFailure()) return;
    server = LogInNewDoc(doc);
    ASSERT_NE(server, nullptr);
    folder = zlmtest::MakeTempDir("users");
    // Comes last, so that the login leaves nothing among the recorded changes a test counts.
    zlm->Control("clear");
  }

  std::string WriteFile(const std::string& text) {
    // The counter gives each file of a test its own path, starting with users1.txt.
    const std::string path = folder + "/users" + std::to_string(++files) + ".txt";
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the path is returned.
    std::ofstream(path) << text;
    return path;
  }
  CNodeSelection ServerSelection() {
    CNodeSelection s;
    s.Add(ITEM_SERVER, "", server);
    return s;
  }
  // The node that the server sent back for a user, by its Description.
  const uint8_t* NodeNamed(const std::string& name) {
    // Searches from the last record to the first, so with equal descriptions the later record
    // wins. Without a table the index starts at -1 and the result is null.
    const CBaseData* nodes = server->GetTable(76);
    for (int i = nodes ? nodes->GetRecordCount() - 1 : -1; i >= 0; --i)
      if (CKernelData::RowText(nodes, nodes->GetRecord(i), "Description") == name)
        return nodes->GetRecord(i);
    return nullptr;
  }
  std::string Text(int16_t table, const std::string& number, const char* field) {
    return CKernelData::RowText(server->GetTable(table), server->FindRecord(number, table), field);
  }
  int64_t NodeInt(const uint8_t* row, const char* field) {
    return CKernelData::RowInt(server->GetTable(76), row, field);
  }

  CAdminDoc* doc = nullptr;
  CKernelData* server = nullptr;
  ImportDialogs dialogs;
  zlmtest::FakeUserInteraction user;
  std::string folder;
  int files = 0;
};

TEST_F(UsersImportE2E, EachUserBecomesOneNewNodeWithItsPassword) {
  const std::string path = WriteFile(
      "OBPR; alice; secret; Al; Ice; a@x.y; 2901\n"
      "obpr;bob;pw2;;;;2902\r\n"
      "\n"
      "OB; carol\n"
      "OB; dan; x;;;; 2901\n"
      "OB; fay; x;;;; 2005\n"
      "OB\n"
      "XX;erin;e\n");
  // The result is true although three lines were not imported; those are left to the summary.
  ASSERT_TRUE(doc->ImportUsersFromPath(ServerSelection(), path));

  // One change set per created node, each a new node: no second update of the password.
  EXPECT_EQ(RecordedEntries("change 5").size(), 4u) << zlm->Control("recorded");
  for (const std::string& c : RecordedEntries("change 5")) EXPECT_EQ(c, "change 5 9001");

  // Waits for the first and the last user of the file, so that dan's absence further down means
  // refused and not merely late.
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord("2901", 76) && NodeNamed("erin"); }))
      << (user.boxes.empty() ? std::string() : user.boxes[0].text);
  const uint8_t* alice = server->FindRecord("2901", 76);
  EXPECT_EQ(NodeInt(alice, "NodeTypeMask"), kOrbisPro);
  EXPECT_EQ(Text(76, "2901", "Description"), "alice");
  EXPECT_EQ(Text(76, "2901", "LoginName"), "alice");
  EXPECT_EQ(Text(76, "2901", "StrIPAddress"), "0.0.0.0");
  // The password is checked by a round trip: it must differ from the file's text, and
  // AssignScrambled must turn it back into that text.
  const std::string scrambled = Text(76, "2901", "LoginPassword");
  EXPECT_NE(scrambled, "secret");
  PlainString plain;
  plain.AssignScrambled(scrambled);
  EXPECT_EQ(plain.Text(), "secret");
  EXPECT_EQ(Text(49, "2901", "Alias"), "alice");
  EXPECT_EQ(CKernelData::RowInt(server->GetTable(49), server->FindRecord("2901", 49), "AliasType"),
            1);
  EXPECT_EQ(Text(120, "2901", "FirstName"), "Al");
  EXPECT_EQ(Text(120, "2901", "LastName"), "Ice");
  EXPECT_EQ(Text(120, "2901", "Email"), "a@x.y");
  EXPECT_EQ(Text(103, "2901", "AppName"), "Tolvan Orbis Pro");

  EXPECT_EQ(NodeInt(server->FindRecord("2902", 76), "NodeTypeMask"), kOrbisPro);
  // A name alone: a plain client under a proposed Number, without a password.
  const uint8_t* carol = NodeNamed("carol");
  ASSERT_NE(carol, nullptr);
  EXPECT_EQ(NodeInt(carol, "NodeTypeMask"), kOrbis);
  // The proposed Number is not known beforehand, so carol is found by name and her Number then
  // leads to the other tables.
  const std::string carolNumber = CKernelData::RowText(server->GetTable(76), carol, "Number");
  EXPECT_FALSE(carolNumber.empty());
  EXPECT_EQ(Text(76, carolNumber, "LoginPassword"), "");
  EXPECT_EQ(Text(103, carolNumber, "AppName"), "Tolvan Orbis 5.1 Version");
  // An unknown code: the plain client, the template's version text kept.
  const uint8_t* erin = NodeNamed("erin");
  ASSERT_NE(erin, nullptr);
  EXPECT_EQ(NodeInt(erin, "NodeTypeMask"), kOrbis);
  EXPECT_EQ(NodeNamed("dan"), nullptr);

  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text,
            "Users file imported: 4 node(s) created.\n"
            "Line 5 (dan): the Number 2901 is already in use.\n"
            "Line 6 (fay): the Number 2005 is already in use.\n"
            "Line 7: skipped, it has no user name.");
  EXPECT_EQ(user.boxes[0].text.find("secret"), std::string::npos);
}

TEST_F(UsersImportE2E, UsersGoUnderTheOneSelectedZone) {
  CNodeSelection zone;
  zone.Add(ITEM_ZONE, "8100", server);
  // A node names its parent by UniqueID, not by Number, so 8100 itself would not match.
  const int64_t zoneUid = NodeInt(server->FindRecord("8100", 76), "UniqueID");
  dialogs.file = WriteFile("OB;zed;z;;;;2921\nOBPR;zoe;z;;;;2922\n");
  doc->ImportUsersFile(zone);
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0], "Choose Users accounts file|Key Files (*.txt)|*.txt|");
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord("2922", 76) != nullptr; }));
  for (const char* number : {"2921", "2922"})
    EXPECT_EQ(NodeInt(server->FindRecord(number, 76), "ParentUniqueID"), zoneUid) << number;

  // Without a zone (the server, or a zone among others) nothing is set as parent.
  dialogs.file = WriteFile("OB;zack;z;;;;2923\n");
  CNodeSelection two = zone;
  two.Add(ITEM_ZONE, "8200", server);
  doc->ImportUsersFile(two);
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord("2923", 76) != nullptr; }));
  EXPECT_NE(NodeInt(server->FindRecord("2923", 76), "ParentUniqueID"), zoneUid);

  // Cancelling the file dialog imports nothing.
  dialogs.file.clear();
  // Both the record and the box count are taken afresh, since the two imports before have left
  // their traces.
  zlm->Control("clear");
  const size_t boxes = user.boxes.size();
  doc->ImportUsersFile(zone);
  EXPECT_EQ(user.boxes.size(), boxes);
  EXPECT_TRUE(RecordedEntries("change 5").empty());
}

TEST_F(UsersImportE2E, ARefusalIsListedAndTheRestImported) {
  // The refusal is used up by one change: 2931 meets it and 2932 goes through.
  ASSERT_EQ(zlm->Control("refuse Licence exhausted"), "OK");
  ASSERT_TRUE(doc->ImportUsersFromPath(ServerSelection(),
                                       WriteFile("OB;first;a;;;;2931\nOB;second;b;;;;2932\n")));
  // The second user is sent after the first, so once 2932 is there the missing 2931 is final.
  ASSERT_TRUE(PumpUntil([&] { return server->FindRecord("2932", 76) != nullptr; }));
  EXPECT_EQ(server->FindRecord("2931", 76), nullptr);
  ASSERT_EQ(user.boxes.size(), 1u);
  // rfind from position 0 yields 0 only when the text starts this way. The server's reason is
  // looked for separately below.
  EXPECT_EQ(user.boxes[0].text.rfind("Users file imported: 1 node(s) created.\nLine 1 (first): "
                                     "refused. ",
                                     0),
            0u)
      << user.boxes[0].text;
  EXPECT_NE(user.boxes[0].text.find("Licence exhausted"), std::string::npos);

  // A file that cannot be read says why, and nothing is sent.
  zlm->Control("clear");
  // False is the result for a file that could not be read, unlike a refused node, which still
  // gives true.
  EXPECT_FALSE(doc->ImportUsersFromPath(ServerSelection(), folder + "/missing.txt"));
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[1].text, "No such file or directory");
  EXPECT_TRUE(RecordedEntries("change 5").empty());
}

}  // namespace
