// The node-status data layer against the stand-in server on 127.0.0.2: members written as
// rows of DistributionGroups appear once the server sends them back, and a call driven from
// the stand-in's control channel shows in the status and ends with its disconnect text.

#include "CNodeStatusDB.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "KernelDataStandIn.h"
#include "NodeStatusFakes.h"
#include "StandInDocument.h"
#include "ZlmServer.h"

#include "link/CServerDispInterface.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusNetMsg.h"

#include <gtest/gtest.h>

namespace {

using namespace nstest;

// The console document as far as the node-status window sees it: merged database messages
// and status messages become the hints its views pass to the data layer.
class Document : public zlmtest::StandInDocument {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  using StandInDocument::StandInDocument;
  void OnDatabaseAndHint(CServerConnection* connection, const uint8_t* message) {
    const size_t before = databaseMessages.size();
    OnDatabase(connection, message);
    if (databaseMessages.size() > before && databaseMessages.back()) Hint(HINT_DB_AFTER);
  }
  void OnDistributionStatus(CServerConnection*, const uint8_t* message) {
    CDistributionStatusMsg status;
    if (!status.Parse(message, ReadWire<int32_t>(message + 5))) return;
    m_server.ApplyDistributionStatus(status, true);
    Hint(HINT_DISTRIBUTION_STATUS);
  }
  void OnEndpointStatusReport(CServerConnection*, const uint8_t* message) {
    CStatusNetMsg report;
    if (!report.Parse(message, ReadWire<int32_t>(message + 5))) return;
    m_server.ApplyEndpointStatusReport(report);
    Hint(HINT_ENDPOINT_STATUS);
  }

  CNodeStatusDB* db = nullptr;
  FakeTabHost* host = nullptr;
  int statusMessages = 0;

 private:
  // Every open tab's view passes the hint on, as the window's views do.
  void Hint(int hint) {
    if (hint != HINT_DB_AFTER) ++statusMessages;
    if (db == nullptr) return;
    std::vector<INodeStatusView*> views;
    for (int i = 0; i < host->GetTabCount(); ++i) views.push_back(host->GetTab(i));
    for (INodeStatusView* view : views) db->OnHint(view, hint, &m_server);
  }
};

BEGIN_SERVER_MESSAGE_MAP(Document, zlmtest::StandInDocument)
ON_SERVER_MESSAGE(18, Document::OnDatabaseAndHint)
ON_SERVER_MESSAGE(24, Document::OnDistributionStatus)
ON_SERVER_MESSAGE(76, Document::OnEndpointStatusReport)
END_SERVER_MESSAGE_MAP(Document, zlmtest::StandInDocument)

class NodeStatusEndToEnd : public ::testing::Test, protected zlmtest::KernelDataStandIn<Document> {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    ZlmServerOptions options;
    options.nodes = 12;
    StartStandIn(options, "NSDBE2E", "SOFTWARE\\Tolvan\\NodeStatusDbTest");
    LoginAndLoad(false);
    docSource.servers = {&server};
    db = std::make_unique<CNodeStatusDB>(docSource, host);
    document->db = db.get();
    document->host = &host;
  }
  void TearDown() override {
    document->db = nullptr;
    StopStandIn();
  }

  // The status texts of the entry's rows.
  std::vector<std::string> StatusTexts(INodeStatusView* view, const std::string& number) {
    std::vector<std::string> texts;
    for (long r = 0; r < db->GetRowCount(view); ++r) {
      const std::string owner = db->GetCellText(view, r, NSC_OWNER_NUMBER);
      if (owner == number ||
          (owner == "-1" && db->GetCellText(view, r, NSC_NUMBER, false) == number))
        texts.push_back(db->GetCellText(view, r, NSC_STATUS_TEXT));
    }
    return texts;
  }
  static bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& prefix) {
    for (const std::string& t : texts)
      if (t.rfind(prefix, 0) == 0) return true;
    return false;
  }

  FakeDocument docSource;
  FakeTabHost host;
  std::unique_ptr<CNodeStatusDB> db;
};

TEST_F(NodeStatusEndToEnd, MembersComeBackByTheEchoAndCallsShowLive) {
  db->LoadAllServers();
  // The demo administrator stores two tabs; the unnamed tabs no server stores go down to three.
  EXPECT_EQ(host.Names(), (std::vector<std::string>{"Tab 1", "Endpoints", "Infrastructure"}));
  EXPECT_FALSE(db->EntriesOf(host.Find("Endpoints")).empty());
  INodeStatusView* tab = host.Find("Tab 1");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(db->GetTabIndex(tab, server), -1);

  // Three nodes into "Tab 1": its tab row first, then the members. The server acknowledges
  // each write before it sends the rows back, so the members go out before the tab row is
  // back: they must still carry the tab's new index.
  ASSERT_TRUE(db->AddNodes(tab, {{&server, "2006"}, {&server, "2007"}, {&server, "2008"}}));
  ASSERT_TRUE(PumpUntil([&] { return db->EntriesOf(tab).size() == 3; }));
  EXPECT_EQ(db->GetTabIndex(tab, server), 2);
  std::vector<std::string> numbers;
  for (CNodeStatusEntry* entry : db->EntriesOf(tab)) numbers.push_back(entry->number);
  EXPECT_EQ(numbers, (std::vector<std::string>{"2006", "2007", "2008"}));
  // The rows as the server stored them, with the member rights.
  CBaseData* members = server.GetTable(kDistributionGroupsTableId);
  ASSERT_NE(members, nullptr);
  int stored = 0;
  for (int i = 0; i < members->GetRecordCount(); ++i) {
    members->SetCursor(i);
    int16_t index = -1;
    int64_t permission = 0, mask = 0;
    members->GetShort("TabIndex", index);
    members->GetInt64("Permission", permission);
    members->GetInt64("Mask", mask);
    if (index != 2) continue;
    ++stored;
    EXPECT_EQ(members->GetText("ParentNumber"), "9001");
    EXPECT_EQ(permission, kDistributionMemberRights);
    EXPECT_EQ(mask, kDistributionMemberRights);
  }
  EXPECT_EQ(stored, 3);

  // A PBX call on phone 2008: "Talking to" on its rows.
  const int before = document->statusMessages;
  const std::string answer = zlm->Control("call 2008 pbx 64000 5550100");
  ASSERT_EQ(answer.rfind("OK ", 0), 0u) << answer;
  ASSERT_TRUE(PumpUntil([&] { return AnyStartsWith(StatusTexts(tab, "2008"), "Talking to"); }))
      << (StatusTexts(tab, "2008").empty() ? "" : StatusTexts(tab, "2008")[0]);
  EXPECT_GT(document->statusMessages, before);
  // The phone takes several calls: its call row shows the call, with both directions' bandwidth.
  EXPECT_EQ(StatusTexts(tab, "2008"),
            (std::vector<std::string>{"Logged In", "Talking to 5550100"}));
  const long phone = db->FirstRowOf(tab, db->EntriesOf(tab)[2]);
  EXPECT_EQ(db->GetCellText(tab, phone + 1, NSC_DESCRIPTION), "      Call #1");
  // Its bandwidth follows in a message of its own.
  EXPECT_TRUE(PumpUntil([&] { return db->GetCellText(tab, phone + 1, NSC_BANDWIDTH) == "2*64"; }));

  // Hung up, then the phone reports the call failed because the far end was busy.
  ASSERT_EQ(zlm->Control("hangup 2008").rfind("OK", 0), 0u);
  ASSERT_TRUE(PumpUntil([&] { return !AnyStartsWith(StatusTexts(tab, "2008"), "Talking to"); }));
  ASSERT_EQ(zlm->Control("push76 2008 conversations 1 F_CONV_STATE=1 "
                         "F_CONV_LAST_DICONNECT_REASON=17"),
            "OK");
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<std::string> texts = StatusTexts(tab, "2008");
    return !texts.empty() && texts[0] == "Call failed: remote user busy";
  }));
  EXPECT_EQ(db->GetCellText(tab, db->FirstRowOf(tab, db->EntriesOf(tab)[2]), NSC_STATUS_IMAGE),
            "#HBMP48");

  // Removing two members: their rows go once the server sends the deletion back.
  ASSERT_TRUE(db->RemoveNodes(tab, {{&server, "2006"}, {&server, "2007"}}));
  ASSERT_TRUE(PumpUntil([&] { return db->EntriesOf(tab).size() == 1; }));
  EXPECT_EQ(db->EntriesOf(tab)[0]->number, "2008");
  EXPECT_TRUE(host.reloads.empty());
}

}  // namespace
