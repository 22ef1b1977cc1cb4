// The four table views' columns without a window, and the record browser under them: texts,
// checks and messages, the append row's defaults, the sends of an update, an addition and a
// deletion, and the edit kept on failure.
#include "CTableBrowser.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "RecordFields.h"
#include "TableViewColumns.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "scrambler/ScrambledString.h"
#include "tables/ServerTableFactory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

namespace {

using Fields = std::map<std::string, std::string>;
using Ints = std::map<std::string, int64_t>;

// Starts from a record of zero bytes, so a field the caller doesn't name reads as 0 or as empty
// text. The fields are written by name, and the record joins the table only after the last of
// them.
void Add(CBaseData& table, const Fields& texts, const Ints& ints = {}) {
  std::vector<uint8_t> record(table.GetRecordLength(), 0);
  // A fatal assertion in a helper returns from the helper only: a wrong field name marks the test
  // failed, but the test goes on with this row absent.
  for (const auto& [name, text] : texts)
    ASSERT_TRUE(RecordFields::SetText(table, record.data(), name.c_str(), text));
  for (const auto& [name, value] : ints)
    ASSERT_TRUE(RecordFields::SetInt(table, record.data(), name.c_str(), value));
  table.AddRecord(record.data());
}

// One send as the host received it. The records are byte copies, so a test can still read them
// after the send has returned and the message is gone.
struct Sent {
  int16_t action;
  unsigned msgId;
  std::vector<std::vector<uint8_t>> records;
};

// A browser over one table whose sends are recorded and answered as scripted.
class Browser {
 public:
  // The callbacks hold the table by reference and this object by pointer, so the table must
  // outlive the browser and a Browser must stay where it was built.
  Browser(const ITableColumns& columns, CBaseData& table, bool readOnly = false)
      : m_readOnly(readOnly) {
    CTableBrowser::Host host;
    host.table = [&table] { return &table; };
    // Asked again at each call, so a test can take the permission away in the middle of an edit by
    // setting m_readOnly.
    host.readOnly = [this] { return m_readOnly; };
    host.send = [this](CDatabaseMsg& msg, int16_t action, unsigned msgId, std::string* error) {
      Sent s{action, msgId, {}};
      msg.MoveFirstTable();
      CBaseData* t = msg.GetCurrentTable();
      // A message without a table is still recorded, with no records in it.
      for (int i = 0; t && i < t->GetRecordCount(); ++i)
        s.records.emplace_back(t->GetRecord(i), t->GetRecord(i) + t->GetRecordLength());
      sent.push_back(std::move(s));
      // A refusal is recorded like a success, so the tests count attempts, not accepted sends. The
      // scripted text is both the error and the reason for returning false.
      if (!answer.empty() && error) *error = answer;
      return answer.empty();
    };
    browser = std::make_unique<CTableBrowser>(columns, std::move(host));
    // Headings carry their field number, so a message about "Heading 3" shows that the check
    // picked field 3.
    std::vector<std::string> headings;
    for (int f = 0; f < columns.FieldCount(); ++f)
      headings.push_back("Heading " + std::to_string(f));
    browser->SetHeadings(headings);
    browser->Reload();
  }
  bool m_readOnly;
  std::string answer;  // empty: the server acknowledges
  std::vector<Sent> sent;
  // Declared last and therefore destroyed first, while the answer and the list that its callbacks
  // use still exist.
  std::unique_ptr<CTableBrowser> browser;
};

class TableViews : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }
  zlmtest::FakeUserInteraction user;
};

// ---------------------------------------------------------------------------------------
// LDAP Servers

TEST_F(TableViews, LdapShowsTypedServersWithTheirTypeNames) {
  auto table = CreateServerTable(68);
  // ServerType 0 keeps this record out of the view: of the three records added two are shown, with
  // "exch" as row 0 and "odd" as row 1.
  Add(*table, {{"ServerName", "hidden"}}, {{"ServerType", 0}, {"ServerID", 1}});
  Add(*table, {{"ServerName", "exch"}, {"UserPwd", "SCRAMBLED"}},
      {{"ServerType", 1}, {"ServerID", 2}, {"Port", 389}});
  Add(*table, {{"ServerName", "odd"}}, {{"ServerType", 8}, {"ServerID", 3}});
  CLDAPServersColumns columns;
  Browser b(columns, *table);
  ASSERT_EQ(b.browser->RecordRowCount(), 2);
  EXPECT_FALSE(b.browser->HasAppendRow());
  EXPECT_FALSE(b.browser->CanDelete());
  EXPECT_EQ(b.browser->CellText(0, 0), "Exchange");
  EXPECT_EQ(b.browser->CellText(0, 3), "389");
  // The mask doesn't give the length away: nine stored characters show as eight stars, while the
  // row without a password shows nothing.
  EXPECT_EQ(b.browser->CellText(0, 8), "********");
  // A type code without a name leaves the cell empty but doesn't hide the row.
  EXPECT_EQ(b.browser->CellText(1, 0), "");
  EXPECT_EQ(b.browser->CellText(1, 8), "");
  EXPECT_TRUE(b.browser->CellStyle(0, 0).readOnly);
  EXPECT_EQ(b.browser->CellStyle(0, 8).control, kCellPassword);
  EXPECT_EQ(b.browser->CellStyle(0, 8).maxLength, 255);
  const GridCellStyle refresh = b.browser->CellStyle(0, 4);
  EXPECT_EQ(refresh.control, kCellFilterSpin);
  EXPECT_EQ(refresh.maximum, 3600);
  EXPECT_EQ(refresh.allowedChars, "0123456789");
  // Code 0 has a name although its rows are not listed, and the gaps at 8 and 11 give an empty
  // text instead of a neighbour's name.
  const std::vector<std::pair<int, std::string>> names = {
      {0, "XXX"}, {4, "Win2000"}, {8, ""}, {9, "Site Server"}, {10, "Web Server"}, {11, ""}};
  for (const auto& [code, name] : names) EXPECT_EQ(CLDAPServersColumns::ServerTypeName(code), name);
}

TEST_F(TableViews, LdapPasswordMaskKeepsTheStoredBytesAndNewOnesAreScrambled) {
  auto table = CreateServerTable(68);
  // Longer than the mask and long enough to fill most of the field, so that storing the stars or
  // scrambling the text again would change the bytes compared below.
  std::string stored(200, 'Q');
  Add(*table, {{"ServerName", "a"}, {"Host", "h"}, {"DefaultBaseDN", "dc"}, {"UserPwd", stored}},
      {{"ServerType", 2}, {"ServerID", 7}});
  CLDAPServersColumns columns;
  Browser b(columns, *table);
  // Copied before the edit, to have the stored bytes to compare with what is sent.
  const std::vector<uint8_t> before(table->GetRecord(0),
                                    table->GetRecord(0) + table->GetRecordLength());
  std::string error;
  // The mask retyped together with another change: one update, password bytes untouched.
  ASSERT_TRUE(b.browser->SetPendingText(0, 8, "********"));
  ASSERT_TRUE(b.browser->SetPendingText(0, 6, "domain"));
  ASSERT_TRUE(b.browser->FlushRecord(error)) << error;
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_EQ(b.sent[0].action, DB_UPDATE);
  const size_t at = table->LocateField("UserPwd").offset;
  // All 256 bytes of the field are compared, not just its text, so a change behind the terminating
  // zero would show as well.
  EXPECT_EQ(0, std::memcmp(b.sent[0].records[0].data() + at, before.data() + at, 256));
  EXPECT_EQ(RecordFields::Text(*table, b.sent[0].records[0].data(), "Domain"), "domain");

  // A new password: scrambled, a different cipher text each time, never the plain text.
  std::vector<std::string> ciphers;
  // The same password is stored six times because the scrambled form varies: two rounds could
  // agree by chance, six equal ones would mean that it doesn't vary.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(b.browser->SetPendingText(0, 8, "secret"));
    ASSERT_TRUE(b.browser->FlushRecord(error)) << error;
    ciphers.push_back(RecordFields::Text(*table, b.sent.back().records[0].data(), "UserPwd"));
    EXPECT_NE(ciphers.back(), "secret");
    EXPECT_FALSE(ciphers.back().empty());
  }
  // std::unique drops only equal neighbours, hence the sort. The distance to the end it returns is
  // the number of different texts, and at least two of the six must differ.
  std::sort(ciphers.begin(), ciphers.end());
  EXPECT_GT(std::unique(ciphers.begin(), ciphers.end()) - ciphers.begin(), 1);
  // Emptied: cleared.
  ASSERT_TRUE(b.browser->SetPendingText(0, 8, ""));
  ASSERT_TRUE(b.browser->FlushRecord(error));
  EXPECT_EQ(RecordFields::Text(*table, b.sent.back().records[0].data(), "UserPwd"), "");
}

TEST_F(TableViews, RequiredAndNumericColumnsRefuseWithTheirMessages) {
  auto table = CreateServerTable(68);
  // The required fields are filled in, so each case below is refused for the one field it changes.
  Add(*table, {{"ServerName", "a"}, {"Host", "h"}, {"DefaultBaseDN", "dc"}},
      {{"ServerType", 1}, {"ServerID", 7}});
  CLDAPServersColumns columns;
  Browser b(columns, *table);
  // An emptied number gets the required-field message, while text that isn't a number, such as
  // "1x", gets the range message. The bounds are inclusive, so 3601 is the first whole number
  // above the range of field 4.
  const struct {
    int field;
    std::string text;
    std::string message;
  } cases[] = {
      {1, "", "Please type a value in the Heading 1 field."},
      {2, "", "Please type a value in the Heading 2 field."},
      {3, "", "Please type a value in the Heading 3 field."},
      {3, "40000", "Please type a value between 0 and 32767."},
      {4, "3601", "Please type a value between 0 and 3600."},
      {4, "1x", "Please type a value between 0 and 3600."},
      {5, "", "Please type a value in the Heading 5 field."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    // One browser serves all the cases. Without the cancel, the text refused in the previous case
    // would still be pending and could be reported again. In the first pass there is no edit to
    // cancel, which must do no harm.
    b.browser->CancelEdit();
    ASSERT_TRUE(b.browser->SetPendingText(0, c.field, c.text));
    std::string error;
    EXPECT_FALSE(b.browser->FlushRecord(error));
    EXPECT_EQ(error, c.message);
    // The record stays in edit with the typed text.
    EXPECT_TRUE(b.browser->IsEditing());
    EXPECT_EQ(b.browser->CellText(0, c.field), c.text);
  }
  // The checks run before the send, so none of the refused texts reached the host.
  EXPECT_TRUE(b.sent.empty());
  // Domain and user may be empty.
  b.browser->CancelEdit();
  ASSERT_TRUE(b.browser->SetPendingText(0, 6, ""));
  ASSERT_TRUE(b.browser->SetPendingText(0, 7, ""));
  std::string error;
  EXPECT_TRUE(b.browser->FlushRecord(error));
}

// ---------------------------------------------------------------------------------------
// Login Status

struct LoginRow {
  // Unsigned and 64 bits wide, since the categories used below go up to bit 51.
  uint64_t mask;
  const char* name;
  // Written to both address fields of the record.
  const char* address;
  // 1 is granted and 2 is requested; the texts run from 1 to 7, so the 9 used below has none.
  int state;
};

// Builds the table from short rows. Fields that a row doesn't give, such as the alias, stay zero.
std::unique_ptr<CBaseData> LoginTable(std::initializer_list<LoginRow> rows) {
  auto table = CreateServerTable(71);
  for (const LoginRow& r : rows) {
    std::vector<uint8_t> record(table->GetRecordLength(), 0);
    RecordFields::SetInt(*table, record.data(), "NodeTypeMask", int64_t(r.mask));
    RecordFields::SetText(*table, record.data(), "LoginName", r.name);
    RecordFields::SetText(*table, record.data(), "StrIPAddress", r.address);
    // The same text as in the IP field, which is also how the view leaves the two fields after an
    // edit.
    RecordFields::SetText(*table, record.data(), "StrMACAddress", r.address);
    RecordFields::SetInt(*table, record.data(), "Status", r.state);
    table->AddRecord(record.data());
  }
  return table;
}

TEST_F(TableViews, LoginStatusTextsStylesAndChoices) {
  // The first two rows have a known category and state. The third has neither: mask 0x4 is no
  // login category and state 9 has no text, so its cells show what happens to unknown values.
  auto table = LoginTable(
      {{0x200, "alice", "10.0.0.1", 2}, {1ull << 32, "N/A", "10.0.0.2", 1}, {0x4, "x", "y", 9}});
  CLoginStatusColumns columns;
  Browser b(columns, *table);
  EXPECT_FALSE(b.browser->HasAppendRow());
  // The category's name is taken from the cell and not spelled out here; reading it back to 0x200
  // proves that it is the right one.
  const std::string desktop = b.browser->CellText(0, 0);
  EXPECT_FALSE(desktop.empty());
  EXPECT_EQ(CLoginStatusColumns::CategoryOfName(desktop), 0x200u);
  EXPECT_EQ(b.browser->CellText(0, 4), "Login Permission Requested");
  EXPECT_EQ(b.browser->CellText(1, 4), "Login Permission Granted");
  EXPECT_EQ(b.browser->CellText(2, 0), "");  // not a login category
  EXPECT_EQ(b.browser->CellText(2, 4), "");
  // The style follows the record's state and not the column: state 2 gives the requested style,
  // state 1 the granted one, and the unknown state 9 none.
  EXPECT_EQ(b.browser->CellStyle(0, 3).baseStyle, "Permission Requested");
  EXPECT_EQ(b.browser->CellStyle(1, 2).baseStyle, "Permission Granted");
  EXPECT_EQ(b.browser->CellStyle(2, 2).baseStyle, "");
  const GridCellStyle state = b.browser->CellStyle(0, 4);
  EXPECT_EQ(state.control, kCellDropDownList);
  EXPECT_EQ(state.choiceList, "Login Permission Granted\nLogin Permission Requested");
  // A requested login can be granted or left as it is, but a granted one offers only its own
  // state. A list of one entry ends with a line break, a list of two has it only between them.
  EXPECT_EQ(b.browser->CellStyle(1, 4).choiceList, "Login Permission Granted\n");
  EXPECT_EQ(b.browser->CellStyle(0, 0).control, kCellDropDownList);
  // The choice offered is the record's own kind, under the name the category reads back.
  EXPECT_EQ(b.browser->CellStyle(0, 0).choiceList, desktop + "\n");
  const std::string expected[] = {
      "Login Permission Granted",
      "Login Permission Requested",
      "Authorized Login attempt with WRONG Password",
      "UNAUTHORIZED Login attempt with WRONG Password",
      "Login attempt with WRONG Password in Open Mode",
      "Login Permission Requested. Previous Login attempt(s) with WRONG Password",
      "Valid Login attempt in Open Mode. Previous Login attempt(s) with WRONG Password"};
  // States count from 1 and the array from 0, so state 6 is compared with expected[5].
  for (int s = 1; s <= 7; ++s) EXPECT_EQ(CLoginStatusColumns::StateText(s), expected[s - 1]);
  EXPECT_STREQ(CLoginStatusColumns::StateStyleName(6), "Prev PSW (Close Mode)");
  // The fourteen categories have names of their own that read back.
  const uint64_t categories[] = {0x1000000, 0x200,      0x1000,     0x400,      1ull << 32,
                                 0x10000,   0x2000,     0x80000000, 0x40000000, 0x8000000,
                                 0x8000,    1ull << 43, 1ull << 51, 0x80};
  std::set<std::string> seen;
  // The name is what the user picks in the cell, so it must lead back to exactly the bit it came
  // from.
  for (uint64_t c : categories) {
    const std::string name = CLoginStatusColumns::CategoryName(c);
    EXPECT_FALSE(name.empty()) << std::hex << c;
    EXPECT_EQ(CLoginStatusColumns::CategoryOfName(name), c) << name;
    seen.insert(name);
  }
  EXPECT_EQ(seen.size(), 14u);
  // Read-only: drop-down lists become plain edits and nothing can be typed.
  Browser ro(columns, *table, true);
  EXPECT_EQ(ro.browser->CellStyle(0, 4).control, kCellEdit);
  EXPECT_FALSE(ro.browser->SetPendingText(0, 2, "alias"));
  EXPECT_FALSE(ro.browser->IsEditing());
}

TEST_F(TableViews, LoginStatusRowChecks) {
  // In the third row both the name and the address are "N/A", which counts as not given. Emptying
  // its name is therefore refused: the "N/A" left in the address doesn't stand in for one.
  auto table = LoginTable({{0x200, "alice", "10.0.0.1", 2},
                           {0x1000000, "N/A", "10.0.0.9", 2},
                           {0x200, "N/A", "N/A", 2}});
  CLoginStatusColumns columns;
  const std::string desktop = CLoginStatusColumns::CategoryName(0x200);
  const std::string endpoint = CLoginStatusColumns::CategoryName(0x1000000);
  const std::string mitel = CLoginStatusColumns::CategoryName(0x80);
  const std::string sip = CLoginStatusColumns::CategoryName(1ull << 43);
  // With an empty name the case below would type an empty category instead of this one and test
  // something else.
  ASSERT_FALSE(mitel.empty());
  const struct {
    int row;
    std::map<int, std::string> texts;
    std::string message;  // empty: stored
  } cases[] = {
      // A category nobody knows.
      {2, {{0, "Nothing"}}, "Please type a value in the Heading 0 field."},
      // Name-or-address kinds with neither.
      {2,
       {{3, ""}},
       "Please type the Login Name or Login Network/MAC Address for this Login Category."},
      {0,
       {{3, "N/A"}, {1, ""}},
       "Please type the Login Name or Login Network/MAC Address for this Login Category."},
      // Address kinds without one.
      {1, {{1, ""}}, "Please type the Network/MAC Address for this Login Category."},
      // Kinds without checks pass as they are.
      {2, {{0, mitel}, {3, ""}}, ""},
      {2, {{0, sip}}, ""},
      // The key of another record.
      {2,
       {{3, "alice"}, {1, "10.0.0.1"}},
       "There is already a record for the Login information you entered. "},
      {2,
       {{0, endpoint}, {1, "10.0.0.9"}},
       "There is already a record for the Login information you entered. "},
      {2, {{3, "bob"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " row " + std::to_string(c.row));
    // A new browser for each case leaves no pending text or recorded send behind. The table can be
    // shared because a flush sends the change and leaves the stored rows alone.
    Browser b(columns, *table);
    for (const auto& [field, text] : c.texts)
      ASSERT_TRUE(b.browser->SetPendingText(c.row, field, text));
    std::string error;
    EXPECT_EQ(b.browser->FlushRecord(error), c.message.empty());
    EXPECT_EQ(error, c.message);
    // A refused row must not reach the host at all, and an accepted one must be sent once, however
    // many of its fields were changed.
    EXPECT_EQ(b.sent.size(), c.message.empty() ? 1u : 0u);
  }
}

TEST_F(TableViews, LoginStatusStoresNotAvailableAndTheAddressTwice) {
  auto table = LoginTable({{0x1000000, "N/A", "10.0.0.9", 2}});
  CLoginStatusColumns columns;
  Browser b(columns, *table);
  // Typed once, but expected in both address fields of the sent record.
  ASSERT_TRUE(b.browser->SetPendingText(0, 1, "10.1.1.1"));
  // This category needs only an address, so the empty name is accepted and stored as "N/A", the
  // form in which the duplicate check and the rows above have it.
  ASSERT_TRUE(b.browser->SetPendingText(0, 3, ""));
  ASSERT_TRUE(b.browser->SetPendingText(0, 2, "room"));
  std::string error;
  ASSERT_TRUE(b.browser->FlushRecord(error)) << error;
  ASSERT_EQ(b.sent.size(), 1u);
  const uint8_t* r = b.sent[0].records[0].data();
  EXPECT_EQ(RecordFields::Text(*table, r, "StrIPAddress"), "10.1.1.1");
  EXPECT_EQ(RecordFields::Text(*table, r, "StrMACAddress"), "10.1.1.1");
  EXPECT_EQ(RecordFields::Text(*table, r, "LoginName"), "N/A");
  EXPECT_EQ(RecordFields::Text(*table, r, "H323EndPointAlias"), "room");
  // An emptied state is refused.
  ASSERT_TRUE(b.browser->SetPendingText(0, 4, ""));
  EXPECT_FALSE(b.browser->FlushRecord(error));
  EXPECT_EQ(error, "Please type a value in the Heading 4 field.");
}

TEST_F(TableViews, GrantingALoginGoesThroughNodeCreationNotAnUpdate) {
  auto table = LoginTable({{0x200, "alice", "10.0.0.1", 2}});
  CLoginStatusColumns columns;
  std::vector<std::string> granted;
  // Captured by reference, so the same callback can be made to fail later in the test.
  bool grantResult = true;
  // Stands in for the creation of a node. It gets the record with the typed values already in it,
  // along with the key, and its result decides whether the edit ends.
  columns.SetGrant([&](CKernelData*, const CBaseData& t, const uint8_t* record, const uint8_t* key,
                       std::string& error) {
    EXPECT_NE(key, nullptr);
    // Joins alias and state to show in one text what the callback received: "desk/1" means that
    // the alias typed in the same edit came along and that the state was already set to granted.
    granted.push_back(RecordFields::Text(t, record, "H323EndPointAlias") + "/" +
                      std::to_string(RecordFields::Int(t, record, "Status")));
    if (!grantResult) error = "no node";
    return grantResult;
  });
  Browser b(columns, *table);
  ASSERT_TRUE(b.browser->SetPendingText(0, 2, "desk"));
  ASSERT_TRUE(b.browser->SetPendingText(0, 4, "Login Permission Granted"));
  std::string error;
  ASSERT_TRUE(b.browser->FlushRecord(error));
  EXPECT_EQ(granted, std::vector<std::string>{"desk/1"});
  // The grant replaces the update: the edit ends although nothing was sent.
  EXPECT_TRUE(b.sent.empty());
  EXPECT_FALSE(b.browser->IsEditing());
  // A failed grant keeps the edit.
  grantResult = false;
  // The stored row still has state 2, since the callback didn't touch the table, so choosing the
  // granted state is a change once more.
  ASSERT_TRUE(b.browser->SetPendingText(0, 4, "Login Permission Granted"));
  EXPECT_FALSE(b.browser->FlushRecord(error));
  EXPECT_EQ(error, "no node");
  EXPECT_TRUE(b.browser->IsEditing());
  // Other changes are plain updates.
  b.browser->CancelEdit();
  ASSERT_TRUE(b.browser->SetPendingText(0, 2, "other"));
  ASSERT_TRUE(b.browser->FlushRecord(error));
  // This is the only send of the whole test; neither grant, successful or failed, added one.
  EXPECT_EQ(b.sent.size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Mitel PBX

std::unique_ptr<CBaseData> PbxTable() {
  // The two records differ in name, address, port and retry time, so a value taken from the wrong
  // row shows. Only the first is active.
  auto table = CreateServerTable(73);
  Add(*table, {{"IPAddress", "10.0.0.1"}, {"Name", "Main"}},
      {{"Active", 1}, {"Port", 8000}, {"OpenRetry", 90}});
  Add(*table, {{"IPAddress", "10.0.0.2"}, {"Name", "Branch"}}, {{"Port", 8001}, {"OpenRetry", 30}});
  return table;
}

TEST_F(TableViews, PbxNamesAndAddressesMustBeFree) {
  auto table = PbxTable();
  CMitelPBXColumns columns;
  const struct {
    int field;
    std::string text;
    std::string message;
  } cases[] = {
      {0, "BRANCH", "There is already a PBX with such name. Please enter a different name."},
      {0, "branch", "There is already a PBX with such name. Please enter a different name."},
      {0, "MAIN", ""},  // its own name in other letters
      {0, "", "Please type a value in the Heading 0 field."},
      {1, "10.0.0.2",
       "There is already a PBX with such address. Please enter a different address."},
      {1, "10.0.0.3", ""},
      {5, "3601", "Please type a value between 0 and 3600."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Browser b(columns, *table);
    ASSERT_TRUE(b.browser->SetPendingText(0, c.field, c.text));
    std::string error;
    EXPECT_EQ(b.browser->FlushRecord(error), c.message.empty());
    EXPECT_EQ(error, c.message);
  }
}

TEST_F(TableViews, ANewPbxTakesTheAppendRowsDefaults) {
  auto table = PbxTable();
  CMitelPBXColumns columns;
  Browser b(columns, *table);
  ASSERT_TRUE(b.browser->HasAppendRow());
  // The append row comes after the records: two records are rows 0 and 1, and the append row is
  // row 2.
  const int append = b.browser->RowCount() - 1;
  EXPECT_EQ(b.browser->CellText(append, 4), "8000");
  EXPECT_EQ(b.browser->CellText(append, 5), "90");
  EXPECT_EQ(b.browser->CellText(append, 0), "");
  ASSERT_TRUE(b.browser->SetPendingText(append, 0, "New"));
  ASSERT_TRUE(b.browser->SetPendingText(append, 1, "10.0.0.7"));
  // The access code is text, so the "#" is accepted.
  ASSERT_TRUE(b.browser->SetPendingText(append, 3, "12#"));
  std::string error;
  ASSERT_TRUE(b.browser->FlushRecord(error)) << error;
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_EQ(b.sent[0].action, DB_ADDNEW);
  // Additions and deletions go out under different message ids; the deletion test expects 1050.
  EXPECT_EQ(b.sent[0].msgId, 1029u);
  const uint8_t* r = b.sent[0].records[0].data();
  // The addition carries a whole record and not just the typed fields; 76 bytes is the record
  // length of this table.
  EXPECT_EQ(b.sent[0].records[0].size(), 76u);
  // Port and retry time were never typed, so the defaults seen in the append row are really stored
  // and not only displayed. Fields without a default stay 0.
  EXPECT_EQ(RecordFields::Int(*table, r, "Port"), 8000);
  EXPECT_EQ(RecordFields::Int(*table, r, "OpenRetry"), 90);
  EXPECT_EQ(RecordFields::Int(*table, r, "Active"), 0);
  EXPECT_EQ(RecordFields::Int(*table, r, "PBXType"), 0);
  EXPECT_EQ(RecordFields::Text(*table, r, "AccessCode"), "12#");
  // The table itself changes only when the server's message arrives.
  EXPECT_EQ(table->GetRecordCount(), 2);
  EXPECT_EQ(columns.DeletionQuestion(), 1698u);
  // Read-only: no append row.
  Browser ro(columns, *table, true);
  EXPECT_FALSE(ro.browser->HasAppendRow());
  EXPECT_EQ(ro.browser->CellText(0, 2), "1");
  EXPECT_EQ(ro.browser->CellText(1, 5), "30");
}

TEST_F(TableViews, AFailedSendKeepsTheRecordInEdit) {
  auto table = PbxTable();
  CMitelPBXColumns columns;
  Browser b(columns, *table);
  // Must come back unchanged, line break included, as the error of the flush.
  b.answer = "The ZLM 127.0.0.2 failed to update your changes.\nError is: refused";
  ASSERT_TRUE(b.browser->SetPendingText(1, 4, "9000"));
  EXPECT_FALSE(b.browser->SetPendingText(0, 4, "1"));  // another row waits for the flush
  std::string error;
  EXPECT_FALSE(b.browser->FlushRecord(error));
  EXPECT_EQ(error, b.answer);
  EXPECT_TRUE(b.browser->IsEditing());
  EXPECT_EQ(b.browser->EditRow(), 1);
  EXPECT_EQ(b.browser->CellText(1, 4), "9000");
  // The refused attempt counts as a send; the text typed for row 0 added none.
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_EQ(b.sent[0].action, DB_UPDATE);
  // The update carries the old key with the new record.
  b.answer.clear();
  // The edit is still open after the refusal, so the address joins the port 9000 that is already
  // pending for row 1.
  ASSERT_TRUE(b.browser->SetPendingText(1, 1, "10.0.0.5"));
  ASSERT_TRUE(b.browser->FlushRecord(error)) << error;
  EXPECT_EQ(RecordFields::Text(*table, b.sent.back().records[0].data(), "IPAddress"), "10.0.0.5");
  EXPECT_FALSE(b.browser->IsEditing());
  // Read-only at flush time: refused with the permission text.
  ASSERT_TRUE(b.browser->SetPendingText(0, 4, "1"));
  // The typing was allowed and only then is the permission withdrawn, which shows that the flush
  // asks again instead of relying on the answer given when the edit began.
  b.m_readOnly = true;
  EXPECT_FALSE(b.browser->FlushRecord(error));
  EXPECT_EQ(error, "Update failed because you don't have change permission");
}

TEST_F(TableViews, DeletingThreeRowsSendsOneDeletionOfThreeRecords) {
  auto table = PbxTable();
  Add(*table, {{"IPAddress", "10.0.0.3"}, {"Name", "Third"}});
  Add(*table, {{"IPAddress", "10.0.0.4"}, {"Name", "Fourth"}});
  CMitelPBXColumns columns;
  Browser b(columns, *table);
  // Leaves an edit pending on one of the rows about to be deleted.
  ASSERT_TRUE(b.browser->SetPendingText(2, 0, "edited"));
  std::string error;
  // The rows go out in the order given, not sorted: 3, 0, 2. The append row has no record and is
  // skipped, and the second 2 is dropped, so five entries make three records.
  ASSERT_TRUE(b.browser->DeleteRows({3, 0, 2, 4 /* the append row */, 2}, error));
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_EQ(b.sent[0].action, DB_DELETE);
  EXPECT_EQ(b.sent[0].msgId, 1050u);
  ASSERT_EQ(b.sent[0].records.size(), 3u);
  EXPECT_EQ(RecordFields::Text(*table, b.sent[0].records[0].data(), "Name"), "Fourth");
  EXPECT_EQ(RecordFields::Text(*table, b.sent[0].records[1].data(), "Name"), "Main");
  // The record is sent as it is stored: "Third", not the pending "edited".
  EXPECT_EQ(RecordFields::Text(*table, b.sent[0].records[2].data(), "Name"), "Third");
  EXPECT_FALSE(b.browser->IsEditing());   // the deleted record's edit is dropped
  EXPECT_EQ(table->GetRecordCount(), 4);  // rows stay until the server's message
}

// ---------------------------------------------------------------------------------------
// Parapet Servers

TEST_F(TableViews, ParapetAppendAndDeleteStayOfferedBelowLevelThree) {
  auto table = CreateServerTable(44);
  Add(*table, {{"IP", "10.0.0.8"}, {"Description", "fw"}, {"URL", "http://fw"}}, {{"Port", 443}});
  CParapetServersColumns columns;
  // Read-only, yet this view still offers the append row and deletion, where the PBX view takes
  // its append row away.
  Browser ro(columns, *table, true);
  EXPECT_TRUE(ro.browser->HasAppendRow());
  EXPECT_TRUE(ro.browser->CanDelete());
  // Row 1 is the append row, as the table holds one record. It is offered but takes no text.
  EXPECT_FALSE(ro.browser->SetPendingText(1, 0, "new"));  // cells refuse typing
  std::string error;
  ro.answer = "refused by the server";
  EXPECT_FALSE(ro.browser->DeleteRows({0}, error));
  EXPECT_EQ(error, "refused by the server");
  // The deletion was sent in spite of the missing permission, so here the server's answer decides,
  // and its text is what the user gets.
  ASSERT_EQ(ro.sent.size(), 1u);
  EXPECT_EQ(ro.sent[0].action, DB_DELETE);

  Browser b(columns, *table);
  EXPECT_EQ(b.browser->CellText(0, 2), "443");
  EXPECT_EQ(b.browser->CellText(0, 3), "http://fw");
  const int append = b.browser->RowCount() - 1;
  // Fields 0 and 2 are both missing now. The checks go in field order and stop at the first
  // failure, so the first flush names field 0 and the second, once that is filled, field 2. The
  // edit survives each refusal and keeps what was typed.
  ASSERT_TRUE(b.browser->SetPendingText(append, 1, "10.0.0.9"));
  EXPECT_FALSE(b.browser->FlushRecord(error));
  EXPECT_EQ(error, "Please type a value in the Heading 0 field.");
  ASSERT_TRUE(b.browser->SetPendingText(append, 0, "second"));
  EXPECT_FALSE(b.browser->FlushRecord(error));
  EXPECT_EQ(error, "Please type a value in the Heading 2 field.");
  ASSERT_TRUE(b.browser->SetPendingText(append, 2, "80"));
  // Field 3 was left empty and isn't required.
  ASSERT_TRUE(b.browser->FlushRecord(error)) << error;
  EXPECT_EQ(b.sent.back().action, DB_ADDNEW);
  EXPECT_EQ(b.sent.back().records[0].size(), 2216u);
}

TEST_F(TableViews, ColumnsByViewName) {
  EXPECT_EQ(MakeTableViewColumns("Login Status")->TableId(), 71);
  EXPECT_EQ(MakeTableViewColumns("LDAP Servers")->LayoutResource(), 201);
  // A second name for the PBX view: the columns report "Mitel PBX" whichever of the two was asked
  // for.
  auto sonora = MakeTableViewColumns("Sonora");
  EXPECT_STREQ(sonora->ViewName(), "Mitel PBX");
  EXPECT_EQ(MakeTableViewColumns("Parapet Servers")->HelpId(), 285);
  // An unknown name gives null, so a caller has to check the result before using it.
  EXPECT_EQ(MakeTableViewColumns("Other"), nullptr);
  // A field added, removed or resized in one of the four tables shows here as a changed record
  // length.
  const std::pair<int16_t, uint32_t> lengths[] = {{68, 2906}, {71, 6904}, {73, 76}, {44, 2216}};
  for (auto [id, length] : lengths) EXPECT_EQ(CreateServerTable(id)->GetRecordLength(), length);
}

}  // namespace
