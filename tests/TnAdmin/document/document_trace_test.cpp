// The trace lines a person reading a console trace relies on: the merges of received
// database messages ("DBIn"), the dump of a change set ("DBOut", secrets masked) and the
// node-status report lines ("Monitoring"), with their levels, and silence where nothing
// happened.

#include "CKernelData.h"
#include "CNodeStatus.h"
#include "ConsoleStrings.h"
#include "KernelDataFixtures.h"
#include "ServerTables.h"
#include "TraceTestSupport.h"

#include "messages/StatusTables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tracetest::ConsoleLine;
using tracetest::TakeConsoleLines;

class DocumentTrace : public tracetest::TraceFixture {};

// ---------------------------------------------------------------------------------------
// Node-status reports (Monitoring, level 7)

struct Report {
  // The tables are filled after construction, so message has to reach them through the pointer it
  // is given. tables and bits stand before message so that both are built before their addresses
  // are passed on and outlive it on destruction.
  CDatabaseMsg tables;
  CBitArray bits{uint16_t(3 * kStatusMaskBitsPerTable)};
  CStatusNetMsg message;
  Report() : message(&bits, &tables, 1, "1001") {}
};

// Appends one row to the Lines table, creating the table on the first call for a message and
// finding it again on later ones. Keys are rebuilt after each row, so the table is ready to be
// looked up by LineID once the function returns.
void AddLine(CDatabaseMsg& tables, int32_t id, const char* phone, uint8_t state) {
  CBaseData* lines = tables.FindTableById(STATUS_TABLE_LINES);
  if (lines == nullptr) lines = tables.AddTable(NewStatusTable(STATUS_TABLE_LINES).release());
  lines->AddRecord();
  lines->SetLong("LineID", id);
  lines->SetText("F_LINES_PHONE", phone);
  lines->SetByte("F_LINES_STATE", state);
  lines->BuildKeys(true);
}

// Lines 1 and 2 as the second report gives them, the state field flagged as changed.
void SecondReport(CNodeStatus& status, uint8_t line2State, bool withLine3) {
  Report report;
  AddLine(report.tables, 1, "2001", 1);
  AddLine(report.tables, 2, "2002", line2State);
  if (withLine3) AddLine(report.tables, 3, "2003", 2);
  // The mask works on the same bit array that message was built with, so flags set here travel
  // with the report. They must be set before the report is applied.
  CStatusChangeMask mask(&report.bits);
  mask.SetTableChanged(STATUS_TABLE_LINES, true);
  mask.SetFieldChanged(STATUS_TABLE_LINES, 2, true);
  status.ApplyEndpointStatusReport(report.message);
}

ConsoleLine Mon(const std::string& text) { return {"Monitoring", 7, text}; }

TEST_F(DocumentTrace, StatusReportsTraceNewAndChangedRecordsAndNothingForUnchangedOnes) {
  dbg_SetLevel("Monitoring", DBG_TRACE5);
  CNodeStatus status;
  {
    // The first report is destroyed at the end of this block, before the second is applied. The
    // later comparison therefore depends on what status itself has kept, not on the memory of this
    // message.
    Report first;
    AddLine(first.tables, 1, "2001", 1);
    AddLine(first.tables, 2, "2002", 1);
    status.ApplyEndpointStatusReport(first.message);
  }
  // Taking the lines also empties the capture, so each expectation below covers just the report
  // before it. A first report has nothing to compare with, hence no record lines for its two rows.
  EXPECT_EQ(TakeConsoleLines(),
            (std::vector<ConsoleLine>{Mon("=======================================\n"),
                                      Mon("Node 1001: ENDPOINT_STATUS_REPORT_MSG\n"),
                                      Mon("First ISDN status message - alloc & copy binder\n")}));

  // Line 1 unchanged, line 2 changed, line 3 new.
  SecondReport(status, 4, true);
  EXPECT_EQ(TakeConsoleLines(),
            (std::vector<ConsoleLine>{
                Mon("=======================================\n"),
                Mon("Node 1001: ENDPOINT_STATUS_REPORT_MSG\n"), Mon("Updated Lines record\n"),
                Mon("Changes for record with key 2:\n"), Mon("\tF_LINES_STATE=4\n"),
                Mon("New Lines record:\n"), Mon("Changes for record with key 3:\n"),
                Mon("\tF_LINES_STATE=2\n")}));

  // The same report again: every record unchanged, no record line.
  SecondReport(status, 4, true);
  EXPECT_EQ(TakeConsoleLines(),
            (std::vector<ConsoleLine>{Mon("=======================================\n"),
                                      Mon("Node 1001: ENDPOINT_STATUS_REPORT_MSG\n")}));

  // One level lower the module writes none of them.
  dbg_SetLevel("Monitoring", DBG_TRACE4);
  // State 5 differs from the stored 4, so this report does carry a change. The silence comes from
  // the level and not from a lack of news.
  SecondReport(status, 5, false);
  EXPECT_TRUE(TakeConsoleLines().empty());
}

TEST_F(DocumentTrace, AStatusTextThatFillsItsFieldEndsBeforeTheFieldsLastByte) {
  dbg_SetLevel("Monitoring", DBG_TRACE5);
  CNodeStatus status;
  {
    Report first;
    AddLine(first.tables, 1, "2001", 1);
    status.ApplyEndpointStatusReport(first.message);
  }
  Report second;
  AddLine(second.tables, 1, "", 1);
  CBaseData* lines = second.tables.FindTableById(STATUS_TABLE_LINES);
  const std::string full(31, '7');  // no NUL inside the 31 bytes; the state follows
  // The row is patched as raw bytes: copy the record, overwrite the phone at its offset, put the
  // image back. This way the field holds 31 digits with no terminator, and the state byte behind
  // it keeps its value.
  std::vector<uint8_t> image(lines->GetCurrentRecord(),
                             lines->GetCurrentRecord() + lines->GetRecordLength());
  std::memcpy(image.data() + lines->LocateField("F_LINES_PHONE").offset, full.data(), full.size());
  lines->SetCurrentRecord(image.data());
  CStatusChangeMask mask(&second.bits);
  mask.SetTableChanged(STATUS_TABLE_LINES, true);
  mask.SetFieldChanged(STATUS_TABLE_LINES, 1, true);
  // Throws away the lines of the first report, so that the last line read below belongs to the
  // second.
  TakeConsoleLines();
  status.ApplyEndpointStatusReport(second.message);
  const std::vector<ConsoleLine> lines2 = TakeConsoleLines();
  // back() on an empty vector is undefined, so the test has to stop here if nothing was traced.
  ASSERT_FALSE(lines2.empty());
  // Of the 31 digits 30 are printed: the last byte of the field is given up, and the text does not
  // run on into the state byte.
  EXPECT_EQ(lines2.back(), Mon("\tF_LINES_PHONE=" + std::string(30, '7') + "\n"));
}

// ---------------------------------------------------------------------------------------
// Merges of received database messages (DBIn)

constexpr int32_t kSession = 4242;

// Starts each test with a server that has taken its first load: a node table with 9001 and 2000
// and a system row, but no groups table. The tests rely on that gap as well as on the rows.
class KernelDataTrace : public DocumentTrace {
 protected:
  void SetUp() override {
    DocumentTrace::SetUp();
    RegisterConsoleStrings();
    server.SetUserName("admin");
    server.SetSessionCode(kSession);
    server.ResetData();
    server.SetFirstLoadPending(true);
    CDatabaseMsg load;
    kdtest::NodeTable(load, {{"9001", "admin", 1, kSession}, {"2000", "Desk A", 0x200, 11}});
    kdtest::AddSystem(load, "ZLM One");
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs against a
    // server that did not load.
    ASSERT_TRUE(kdtest::Deliver(server, load, DB_ADDNEW, kSession));
    // Drops what the load itself wrote, leaving the capture empty for the test.
    tracetest::TakeOutput();
  }
  CKernelData server;
};

TEST_F(KernelDataTrace, ReceivedMessagesTraceTheRowsTheyCannotMerge) {
  dbg_SetLevel("DBIn", DBG_WARN);
  dbg_SetLevel("DBOut", DBG_WARN);
  {
    CDatabaseMsg update;  // a table the server does not have
    kdtest::AddGroup(update, "Desks", "2000");
    kdtest::Deliver(server, update, DB_UPDATE);
  }
  {
    CDatabaseMsg update;  // a row under a key the server does not have
    kdtest::NodeTable(update, {{"7777", "Nobody"}});
    kdtest::Deliver(server, update, DB_UPDATE);
  }
  {
    CDatabaseMsg removal;
    kdtest::NodeTable(removal, {{"7777", "Nobody"}});
    kdtest::Deliver(server, removal, DB_DELETE);
  }
  {
    CDatabaseMsg removal;
    kdtest::AddGroup(removal, "Desks", "2000");
    kdtest::Deliver(server, removal, DB_DELETE);
  }
  const std::string groups = std::to_string(kGroupsTableId);
  const std::string nodes = std::to_string(kNodeBaseTableId);
  // The lines come in the order of the four deliveries. Groups fail on the missing table, while
  // 7777 fails on the missing row in a table that does exist.
  EXPECT_EQ(
      TakeConsoleLines(),
      (std::vector<ConsoleLine>{
          {"DBIn", 2, "Update message received and table does not exist: " + groups + "\n"},
          {"DBIn", 2, "Update of table record failed: " + nodes + "\n/"},
          {"DBIn", 2, "Delete of table record failed: " + nodes + "\n"},
          {"DBIn", 2, "Delete message received and table does not exist: " + groups + "\n"}}));

  // A merge that goes through writes nothing at these levels; below them nothing at all.
  CDatabaseMsg rename;
  kdtest::NodeTable(rename, {{"2000", "Desk B", 0x200, 11}});
  EXPECT_TRUE(kdtest::Deliver(server, rename, DB_UPDATE));
  // This is the same kind of group update that wrote a warning at the start of the test. With the
  // module at DBG_ERROR it must leave no line.
  dbg_SetLevel("DBIn", DBG_ERROR);
  CDatabaseMsg update;
  kdtest::AddGroup(update, "Desks", "2000");
  kdtest::Deliver(server, update, DB_UPDATE);
  EXPECT_TRUE(TakeConsoleLines().empty());
}

// ---------------------------------------------------------------------------------------
// Change-set dumps (DBOut, level 8)

TEST_F(DocumentTrace, LevelEightDumpOfLdapServersMasksTheUserPassword) {
  CDatabaseMsg changes;
  CLDAPServersData ldap;
  ldap.AddRecord();
  ldap.SetLong("ServerID", 3);
  ldap.SetText("ServerName", "directory");
  ldap.SetText("UserPwd", "ldap-secret");
  ldap.BuildKeys(true);
  changes.AddTableCopy(&ldap);
  CLDAPLoginData login;
  login.AddRecord();
  login.SetText("UserPwd", "login-secret");
  changes.AddTableCopy(&login);
  changes.SetAction(DB_UPDATE);

  // Two levels are involved: the one the caller passes and the one set for the module. The call is
  // the same as the later one, so the module level alone decides.
  changes.TraceContent(TRC_DBOUT, DBG_TRACE6);
  EXPECT_TRUE(TakeConsoleLines().empty());  // DBOut at 0

  dbg_SetLevel("DBOut", DBG_TRACE6);
  changes.TraceContent(TRC_DBOUT, DBG_TRACE6);
  const std::vector<ConsoleLine> lines = TakeConsoleLines();
  // Both tables have a UserPwd field, so two masked entries are expected. The secrets are 11 and
  // 12 characters long, yet both show eight asterisks, so the length does not leak either.
  std::vector<std::string> passwords;
  // Guards against a dump that passes by printing too little: an ordinary field must still appear
  // in clear.
  bool sawServerName = false;
  for (const ConsoleLine& line : lines) {
    EXPECT_EQ(line.module, "DBOut");
    EXPECT_EQ(line.level, 8u);
    EXPECT_EQ(line.text.find("secret"), std::string::npos) << line.text;
    if (line.text.find("UserPwd = ") != std::string::npos) passwords.push_back(line.text);
    if (line.text == "      ServerName = directory\n") sawServerName = true;
  }
  EXPECT_TRUE(sawServerName);
  EXPECT_EQ(passwords,
            (std::vector<std::string>{"      UserPwd = ********\n", "      UserPwd = ********\n"}));
}

}  // namespace
