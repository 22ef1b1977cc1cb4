// The node-status view's node commands offscreen: what each command hands to the document,
// which selections enable which commands, the context menus, Remove from view and the node
// clipboard between tabs (with the word on the system clipboard as outside input).

#include "CAdminDoc.h"
#include "CCommandRouter.h"
#include "CCoolTabWnd.h"
#include "CNSVParam.h"
#include "CNodeStatusDB.h"
#include "DocumentHints.h"
#include "CNodeStatusView.h"
#include "CQtDocumentClipboard.h"
#include "ConsoleStrings.h"
#include "ContextMenuModel.h"
#include "FakeUserInteraction.h"
#include "KernelDataFixtures.h"
#include "NodeItemTypes.h"
#include "NodeStatusFakes.h"
#include "RecordingViewDocument.h"

#include "messages/CDistributionStatusMsg.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMimeData>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace nstest;

// The recording document, also counting the web-management question and keeping the node
// menus it was asked to show.
class Doc : public CRecordingViewDocument {
 public:
  bool SupportsWebManagement(const CNodeSelection& s) override {
    ++webAsks;
    return CRecordingViewDocument::SupportsWebManagement(s);
  }
  bool ConfirmPendingSheetChanges() override {
    ++confirms;
    return confirmAnswer;
  }
  unsigned ShowContextMenu(const CNodeSelection& s, int x, int y) override {
    menus.push_back({s, x, y});
    return 0;
  }
  struct Menu {
    CNodeSelection selection;
    int x, y;
  };
  int webAsks = 0;
  int confirms = 0;
  bool confirmAnswer = true;
  std::vector<Menu> menus;
};

class Tracker : public IContextMenuTracker {
 public:
  unsigned TrackPopupMenu(const CMenuModel& menu, int x, int y) override {
    shown.push_back(menu);
    points.emplace_back(x, y);
    return 0;
  }
  std::vector<CMenuModel> shown;
  std::vector<std::pair<int, int>> points;
};

// A member change set as the data layer sent it.
struct Sent {
  CKernelData* server;
  int16_t table;
  int16_t action;
  std::vector<std::string> members;  // "TabIndex:MemberNumber" of table 35
};

std::vector<std::string> Keys(const CNodeSelection& s) {
  std::vector<std::string> keys;
  for (int i = 0; i < s.GetCount(); ++i) keys.push_back(s.GetKey(i));
  return keys;
}

class NodeStatusCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    // Server A (Super User): a desktop, a Quill, a zone, a gateway and a KT 70, all on
    // "Tab 1", the KT 70 on "Tab 2" too. Server B (level 2): one desktop on its "Tab 1".
    a = Add(MakeServer("zlm-a.example", "ZLM A",
                       {{"1000", "Desk", 0x200, 4},
                        {"2000", "Quill", int64_t(1) << 32, 1},
                        {"3000", "Zone", 0x4, 1},
                        {"4000", "Gateway", 0x80000000, 1},
                        {"5000", "KT70", 0x10000, 1}},
                       {{"9001", 0, "Tab 1"}, {"9001", 1, "Tab 2"}},
                       {{"9001", 0, "1000"},
                        {"9001", 0, "2000"},
                        {"9001", 0, "3000"},
                        {"9001", 0, "4000"},
                        {"9001", 0, "5000"},
                        {"9001", 1, "5000"}}),
            3);
    b = Add(MakeServer("zlm-b.example", "ZLM B", {{"7000", "Other", 0x200, 4}},
                       {{"9001", 0, "Tab 1"}}, {{"9001", 0, "7000"}}),
            2);
    window = std::make_unique<CCoolTabWnd>(document);
    window->resize(900, 400);
    window->show();
    window->SetAdminDocument(&admin);
    window->DB().SetSender([this](CKernelData& server, CDatabaseMsg& set, int16_t action) {
      Sent sent{&server, 0, action, {}};
      if (CBaseData* rows = set.FindTableById(kDistributionGroupsTableId)) {
        sent.table = kDistributionGroupsTableId;
        for (int i = 0; i < rows->GetRecordCount(); ++i) {
          rows->SetCursor(i);
          int16_t index = -1;
          rows->GetShort("TabIndex", index);
          sent.members.push_back(std::to_string(index) + ":" + rows->GetText("MemberNumber"));
        }
      } else if (set.FindTableById(kDistributionTabsTableId)) {
        sent.table = kDistributionTabsTableId;
      }
      sets.push_back(sent);
      return true;
    });
    window->DB().LoadAllServers();
    for (int i = 0; i < window->GetTabCount(); ++i) {
      window->View(i)->RefreshAll();
      window->View(i)->SetCommandDocument(&doc);
    }
    previousTracker = CAdminDoc::GetContextMenuTracker();
    CAdminDoc::SetContextMenuTracker(&tracker);
    CAdminDoc::SetClipboard(&clipboard);
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    window.reset();
    CAdminDoc::SetContextMenuTracker(previousTracker);
    CAdminDoc::SetClipboard(nullptr);
  }

  CKernelData* Add(std::unique_ptr<CKernelData> server, int level) {
    CDatabaseMsg admins;
    kdtest::AddAdmin(admins, "9001", "", int8_t(level));
    EXPECT_TRUE(kdtest::Deliver(*server, admins, DB_ADDNEW, 5));
    servers.push_back(std::move(server));
    document.servers.push_back(servers.back().get());
    doc.servers.push_back(servers.back().get());
    return servers.back().get();
  }

  CNodeStatusView& Tab(int index) { return *window->View(index); }
  // The grid row of a node of a tab (-1 when it has none).
  int Row(CNodeStatusView& view, const std::string& number, CKernelData* server = nullptr) {
    CNodeStatusModel& model = view.Model();
    for (int r = 0; r < model.rowCount(); ++r) {
      int offset = 0;
      CNodeStatusEntry* entry = window->DB().EntryOfRow(&view, r, &offset);
      if (entry && offset == 0 && entry->number == number &&
          (server == nullptr || entry->server == server))
        return r;
    }
    return -1;
  }
  // Selects cells (row, grid column); the last one is the current cell.
  void Select(CNodeStatusView& view, const std::vector<std::pair<int, int>>& cells) {
    window->Tabs().setCurrentWidget(&view);
    QItemSelectionModel& selection = *view.Grid().selectionModel();
    selection.clearSelection();
    selection.clearCurrentIndex();
    for (const auto& [row, column] : cells) {
      ASSERT_GE(row, 0);
      selection.setCurrentIndex(view.Model().index(row, column - 1), QItemSelectionModel::Select);
    }
  }
  void SelectNodes(CNodeStatusView& view, const std::vector<std::string>& numbers,
                   CKernelData* server = nullptr) {
    std::vector<std::pair<int, int>> cells;
    for (const std::string& n : numbers) cells.emplace_back(Row(view, n, server), NSC_DESCRIPTION);
    Select(view, cells);
  }
  bool Enabled(CNodeStatusView& view, unsigned id) {
    CCommandRoute route;
    route.targets[0] = &view;
    CCmdUI ui(id);
    CCommandRouter::QueryCommand(route, ui);
    return *ui.m_enabled;
  }
  // The 4 bytes in the document's format on the system clipboard (empty when none).
  QByteArray Word() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString type = CQtDocumentClipboard::MimeType(admin.GetClipboardFormatName());
    return data && data->hasFormat(type) ? data->data(type) : QByteArray();
  }
  // Writes the document's format as another program would.
  void WriteFromOutside(const QByteArray& bytes, const std::string& format = {}) {
    auto* data = new QMimeData;
    data->setData(
        CQtDocumentClipboard::MimeType(format.empty() ? admin.GetClipboardFormatName() : format),
        bytes);
    QGuiApplication::clipboard()->setMimeData(data);
  }
  std::vector<std::string> MemberSets(int16_t action) {
    std::vector<std::string> out;
    for (const Sent& s : sets)
      if (s.table == kDistributionGroupsTableId && s.action == action)
        out.insert(out.end(), s.members.begin(), s.members.end());
    return out;
  }

  zlmtest::FakeUserInteraction user;
  FakeDocument document;
  std::vector<std::unique_ptr<CKernelData>> servers;
  CKernelData* a = nullptr;
  CKernelData* b = nullptr;
  Doc doc;
  CAdminDoc admin;
  CQtDocumentClipboard clipboard;
  Tracker tracker;
  IContextMenuTracker* previousTracker = nullptr;
  std::unique_ptr<CCoolTabWnd> window;
  std::vector<Sent> sets;
};

TEST_F(NodeStatusCommands, EachForwardedCommandReachesTheDocumentWithTheNodes) {
  CNodeStatusView& view = Tab(0);
  ASSERT_EQ(view.Model().rowCount(), 6);
  // The desktop's row, through two of its cells and with the server cell of its row left out.
  Select(view, {{Row(view, "1000"), NSC_STATUS_TEXT}, {Row(view, "1000"), NSC_DESCRIPTION}});
  struct Case {
    unsigned id;
    std::string op;
    std::vector<int64_t> args;
  };
  const std::vector<Case> cases = {
      {32789, "DisconnectServers", {}},
      {32790, "ConnectServers", {}},
      {32791, "RefreshServers", {}},
      {32793, "RemoveServers", {}},
      {32798, "DeleteNodes", {}},
      {32811, "ChangeNumbers", {}},
      {32844, "OpenLoginStatusView", {}},
      {32845, "OpenSystemLoggingView", {}},
      {33069, "OpenLDAPServersView", {}},
      {33126, "OpenPBXViews", {}},
      {33123, "RunSoftwareUpdateWizard", {}},
      {33085, "InitiateP2PCall", {}},
      {33095, "InitiateISDNCall", {}},
      {33125, "TestLCRRules", {}},
      {33121, "RebootNode", {}},
      {33074, "OpenDeviceWebPage", {}},
      {33077, "OpenDeviceWebPageExternal", {}},
      {33087, "ViewNodeEvents", {}},
      {33139, "PingNode", {}},
      {33141, "LaunchApplication", {}},
      {33083, "RunQuillUpgradeUtility", {}},
      {33146, "RunKTUpgradeUtility", {}},
      {33150, "RunDataUtility", {}},
      {33152, "RunXQBUtility", {}},
      {33153, "RunTelnet", {}},
      {33133, "UpdateEndpointSoftware", {}},
      {33091, "AddAccordMeetingRoom", {}},
      {33094, "AddMitelPhone", {}},
      {32792, "ShowPropertySheet", {1, 21, 1}},
      // The "Property" submenu: row (id - 34400) / 20, column (id - 34400) mod 20.
      {34400, "ShowPropertiesAtPage", {0, 0}},
      {34447, "ShowPropertiesAtPage", {2, 7}},
      {34699, "ShowPropertiesAtPage", {14, 19}},
      // New nodes with the kind they create (low, high).
      {32804, "AddNode", {0x20000, 0}},
      {32807, "AddNode", {0x1, 0}},
      {33048, "AddNode", {0x40000000, 0}},
      {33049, "AddNode", {0x80000000, 0}},
      {33050, "AddNode", {0x1000000, 0}},
      {33051, "AddNode", {0x200, 0}},
      {33062, "AddNode", {0, 0x2}},
      {33066, "AddNode", {0, 0x1}},
      {33080, "AddNode", {0, 0x10}},
      {33081, "AddNode", {0x4, 0}},
      {33084, "AddNode", {0x10, 0}},
      {33088, "AddNode", {0x40, 0}},
      {33130, "AddNode", {0, 0x80}},
      {33132, "AddNode", {0, 0x80000}},
      {33134, "AddNode", {0, 0x4000}},
      {33142, "AddNode", {0x10000, 0}},
      {33145, "AddNode", {0x2000, 0}},
  };
  for (const Case& c : cases) {
    doc.calls.clear();
    ASSERT_TRUE(view.OnCmdMsg(c.id)) << c.id;
    ASSERT_EQ(doc.calls.size(), 1u) << c.id;
    EXPECT_EQ(doc.calls[0].op, c.op) << c.id;
    EXPECT_EQ(Keys(doc.calls[0].selection), std::vector<std::string>{"1000"}) << c.id;
    EXPECT_EQ(doc.calls[0].selection.GetServer(0), a) << c.id;
    EXPECT_EQ(doc.calls[0].args, c.args) << c.id;
  }
  // New Group: a bandwidth group's key as the parent only when one is selected alone.
  doc.calls.clear();
  view.OnCmdMsg(32799);
  ASSERT_EQ(doc.Ops(), std::vector<std::string>{"AddBandwidthGroup"});
  EXPECT_EQ(doc.calls[0].text, "");
  // The sheet commands ask the open sheet first; a cancel opens nothing.
  doc.calls.clear();
  doc.confirmAnswer = false;
  view.OnCmdMsg(32792);
  view.OnCmdMsg(34401);
  EXPECT_TRUE(doc.calls.empty());
  EXPECT_EQ(doc.confirms, 2 + 4);  // the four sheet commands of the table, then these two
  // New Service under the gateway: the gateway's Number as the parent, the service's kind.
  doc.calls.clear();
  SelectNodes(view, {"4000"});
  ASSERT_TRUE(Enabled(view, 33043));
  view.OnCmdMsg(33043);
  ASSERT_EQ(doc.Ops(), std::vector<std::string>{"AddChildNode"});
  EXPECT_EQ(doc.calls[0].text, "4000");
  EXPECT_EQ(doc.calls[0].args, (std::vector<int64_t>{0x20000000, 0}));
}

TEST_F(NodeStatusCommands, RefreshAndHangUpTakeTheCallRows) {
  CNodeStatusView& view = Tab(0);
  a->ApplyDistributionStatus(
      Status("1000", 0, TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE | TEL_CREATE_NEW_CALL, 7,
             TEL_STATE_TALKING, "Bob"),
      true);
  window->DB().OnHint(&view, HINT_DISTRIBUTION_STATUS, a);
  const int node = Row(view, "1000");
  ASSERT_EQ(view.Model().rowCount(), 7);
  Select(view, {{node + 1, NSC_STATUS_TEXT}});  // the call row alone
  ASSERT_TRUE(Enabled(view, 33082));
  EXPECT_FALSE(Enabled(view, 32792));  // without calls nothing is selected
  view.OnCmdMsg(33082);
  view.OnCmdMsg(32791);
  view.OnCmdMsg(32792);
  ASSERT_EQ(doc.Ops(), (std::vector<std::string>{"HangUpCalls", "RefreshServers"}));
  EXPECT_EQ(Keys(doc.calls[0].selection), std::vector<std::string>{"1000\t7"});
  EXPECT_EQ(doc.calls[0].args, std::vector<int64_t>{1});  // asks first
  EXPECT_EQ(Keys(doc.calls[1].selection), std::vector<std::string>{"1000\t7"});
}

TEST_F(NodeStatusCommands, EnableRulesOverSelections) {
  CNodeStatusView& view = Tab(0);
  enum Sel { kNone, kDesk, kQuill, kZone, kGateway, kKT70, kTwo, kServerCell };
  auto select = [&](Sel s) {
    switch (s) {
      case kNone:
        return Select(view, {});
      case kDesk:
        return SelectNodes(view, {"1000"});
      case kQuill:
        return SelectNodes(view, {"2000"});
      case kZone:
        return SelectNodes(view, {"3000"});
      case kGateway:
        return SelectNodes(view, {"4000"});
      case kKT70:
        return SelectNodes(view, {"5000"});
      case kTwo:
        return SelectNodes(view, {"1000", "2000"});
      case kServerCell:
        return Select(view, {{Row(view, "1000"), NSC_SERVER_NAME}});
    }
  };
  struct Case {
    unsigned id;
    Sel sel;
    bool enabled;
  };
  const std::vector<Case> cases = {
      // New nodes: Super User on one server; a zone allows only its own kinds.
      {33051, kDesk, true},
      {33051, kZone, false},
      {33051, kNone, false},
      {33050, kZone, true},
      {33081, kZone, true},
      {33066, kZone, false},
      // New Orbis Pro asks about the Orbis kind: allowed beside a desktop, not in a zone.
      {33132, kDesk, true},
      {33132, kZone, false},
      // New Service: one gateway (the parent mask), never a desktop or two items.
      {33043, kGateway, true},
      {33043, kDesk, false},
      {33043, kTwo, false},
      {33044, kGateway, false},
      // Web pages: a Quill, a KT 70 or a zone without asking; others ask the document.
      {33074, kQuill, true},
      {33077, kKT70, true},
      {33074, kZone, true},
      {33074, kDesk, false},
      {33074, kTwo, false},
      // One item.
      {33139, kDesk, true},
      {33139, kTwo, false},
      {33141, kNone, false},
      // Level 2 and level 3 on one server; server entries count as items.
      {32844, kServerCell, true},
      {33123, kTwo, true},
      {33123, kNone, false},
      {32793, kServerCell, true},
      {32793, kDesk, false},
      // Backup never; Properties with anything selected.
      {33022, kDesk, false},
      {33022, kServerCell, false},
      {32792, kServerCell, true},
      {32792, kNone, false},
      // The Quill upgrade on a Quill only.
      {33083, kQuill, true},
      {33083, kDesk, false},
      // The tab's own: Remove from view needs a node; Copy and Cut any entry; Paste a held one.
      {33127, kTwo, true},
      {33127, kServerCell, false},
      {33127, kNone, false},
      {57634, kDesk, true},
      {57635, kNone, false},
      {57637, kDesk, false},
  };
  for (const Case& c : cases) {
    select(c.sel);
    EXPECT_EQ(Enabled(view, c.id), c.enabled) << c.id << " on selection " << c.sel;
  }
  // Only the desktop asked the document about its web site, and its answer counts.
  EXPECT_EQ(doc.webAsks, 1);
  doc.webManagement = true;
  SelectNodes(view, {"1000"});
  EXPECT_TRUE(Enabled(view, 33074));
  // Level 2 on server B: viewing, not creating; one server only.
  SelectNodes(Tab(0), {"7000"}, b);
  EXPECT_TRUE(Enabled(view, 32845));
  EXPECT_FALSE(Enabled(view, 33051));
  Select(view, {{Row(view, "1000"), NSC_DESCRIPTION}, {Row(view, "7000", b), NSC_DESCRIPTION}});
  EXPECT_TRUE(Enabled(view, 32844));  // several servers allowed
  EXPECT_FALSE(Enabled(view, 33123));
}

TEST_F(NodeStatusCommands, ContextMenus) {
  CNodeStatusView& view = Tab(0);
  a->ApplyDistributionStatus(
      Status("1000", 0, TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE | TEL_CREATE_NEW_CALL, 7,
             TEL_STATE_TALKING, "Bob"),
      true);
  window->DB().OnHint(&view, HINT_DISTRIBUTION_STATUS, a);
  const int node = Row(view, "1000");
  // A call row with its node's row: the node menu of the node alone, at the point.
  Select(view, {{node + 1, NSC_STATUS_TEXT}, {node, NSC_STATUS_TEXT}});
  view.ShowContextMenu(300, 200);
  ASSERT_EQ(doc.menus.size(), 1u);
  EXPECT_EQ(Keys(doc.menus[0].selection), std::vector<std::string>{"1000"});
  EXPECT_EQ(doc.menus[0].x, 300);
  // The call row alone: its call entry.
  Select(view, {{node + 1, NSC_STATUS_TEXT}});
  view.ShowContextMenu(300, 200);
  ASSERT_EQ(doc.menus.size(), 2u);
  EXPECT_EQ(doc.menus[1].selection.GetType(0), ITEM_CALL);
  // From the keyboard: at the last visited cell's bottom right corner.
  view.ShowContextMenu(-1, -1);
  ASSERT_EQ(doc.menus.size(), 3u);
  const QRect cell = view.Grid().visualRect(view.Model().index(node + 1, NSC_STATUS_TEXT - 1));
  const QPoint corner = view.Grid().viewport()->mapToGlobal(cell.bottomRight());
  EXPECT_EQ(std::make_pair(doc.menus[2].x, doc.menus[2].y), std::make_pair(corner.x(), corner.y()));

  // The row header (a frozen column): Remove from view for rows of nodes, nothing for calls.
  EXPECT_TRUE(tracker.shown.empty());
  view.ShowContextMenu(10, 10, 0);
  EXPECT_TRUE(tracker.shown.empty());
  Select(view, {{node, NSC_DESCRIPTION}});
  view.ShowContextMenu(10, 10, 0);
  ASSERT_EQ(tracker.shown.size(), 1u);
  ASSERT_EQ(tracker.shown[0].items.size(), 1u);
  EXPECT_EQ(tracker.shown[0].items[0].id, CNodeStatusView::ID_REMOVE_FROM_VIEW);
  EXPECT_EQ(tracker.shown[0].items[0].text, "&Remove from view");
  EXPECT_EQ(doc.menus.size(), 3u);
  // Nothing selected: no node menu.
  Select(view, {});
  view.ShowContextMenu(10, 10);
  EXPECT_EQ(doc.menus.size(), 3u);

  // The widgets' own events: a right click in the cells, one that a heading passed on to the
  // grid, and the row header's.
  Select(view, {{node, NSC_NUMBER}});
  const QPoint inCell = view.Grid().visualRect(view.Model().index(node, NSC_NUMBER - 1)).center();
  QContextMenuEvent click(QContextMenuEvent::Mouse, inCell,
                          view.Grid().viewport()->mapToGlobal(inCell));
  QCoreApplication::sendEvent(view.Grid().viewport(), &click);
  ASSERT_EQ(doc.menus.size(), 4u);
  EXPECT_EQ(Keys(doc.menus[3].selection), std::vector<std::string>{"1000"});
  EXPECT_EQ(doc.menus[3].x, view.Grid().viewport()->mapToGlobal(inCell).x());
  QContextMenuEvent passedOn(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
  QCoreApplication::sendEvent(&view.Grid(), &passedOn);
  EXPECT_EQ(doc.menus.size(), 4u);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), QPoint(5, 5));
  QCoreApplication::sendEvent(&view.Grid(), &key);
  ASSERT_EQ(doc.menus.size(), 5u);
  EXPECT_NE(std::make_pair(doc.menus[4].x, doc.menus[4].y), std::make_pair(5, 5));
  const int other = Row(view, "2000");
  QHeaderView* header = view.Grid().verticalHeader();
  emit header->customContextMenuRequested(
      QPoint(2, header->sectionViewportPosition(other) + header->sectionSize(other) / 2));
  ASSERT_EQ(tracker.shown.size(), 2u);
  EXPECT_EQ(tracker.shown[1].items[0].id, CNodeStatusView::ID_REMOVE_FROM_VIEW);
  // The row clicked became the selection.
  CNodeSelection selected;
  view.BuildSelection(selected, false);
  EXPECT_EQ(Keys(selected), std::vector<std::string>{"2000"});
}

TEST_F(NodeStatusCommands, RemoveFromViewDeletesTheMemberRowsOnly) {
  CNodeStatusView& view = Tab(0);
  // A node cell and the server cell of another row: the server names no member.
  Select(view, {{Row(view, "1000"), NSC_DESCRIPTION}, {Row(view, "2000"), NSC_SERVER_ADDRESS}});
  ASSERT_TRUE(Enabled(view, CNodeStatusView::ID_REMOVE_FROM_VIEW));
  view.OnCmdMsg(CNodeStatusView::ID_REMOVE_FROM_VIEW);
  EXPECT_EQ(MemberSets(DB_DELETE), std::vector<std::string>{"0:1000"});
  EXPECT_TRUE(doc.calls.empty());  // the tab's own, no document command
  // A held selection with a server entry (a Cut's) removes its nodes only too.
  sets.clear();
  CNodeSelection held;
  held.Add(ITEM_SERVER, std::string(), a);
  held.Add(ITEM_DESKTOP, "1000", a);
  EXPECT_TRUE(view.RemoveNodesFromTab(held, &Tab(0)));
  EXPECT_EQ(MemberSets(DB_DELETE), std::vector<std::string>{"0:1000"});
}

TEST_F(NodeStatusCommands, CutInOneTabAndPasteInAnotherMovesTheNodes) {
  CNodeStatusView& tab1 = Tab(0);
  CNodeStatusView& tab2 = Tab(1);
  CNodeStatusView& tab3 = Tab(2);
  SelectNodes(tab1, {"1000", "2000"});
  ASSERT_TRUE(Enabled(tab1, 57635));
  tab1.OnCmdMsg(57635);
  // The word on the clipboard, little-endian, in the document's own MIME type.
  EXPECT_EQ(CQtDocumentClipboard::MimeType(admin.GetClipboardFormatName()).toStdString(),
            "application/x-tnadmin-doc-" + admin.GetClipboardFormatName().substr(14));
  EXPECT_EQ(Word(), QByteArray("\x01\x00\x00\x80", 4));
  ASSERT_NE(admin.GetClipboardNodes(), nullptr);
  EXPECT_EQ(Keys(*admin.GetClipboardNodes()), (std::vector<std::string>{"1000", "2000"}));

  // Paste in tab 2: the nodes are added there and taken from tab 1.
  Select(tab2, {});
  ASSERT_TRUE(Enabled(tab2, 57637));
  tab2.OnCmdMsg(57637);
  EXPECT_EQ(MemberSets(DB_ADDNEW), (std::vector<std::string>{"1:1000", "1:2000"}));
  EXPECT_EQ(MemberSets(DB_DELETE), (std::vector<std::string>{"0:1000", "0:2000"}));
  EXPECT_EQ(Word(), QByteArray("\x01\x00\x00\x00", 4));

  // A second Paste in tab 3 only copies.
  sets.clear();
  tab3.OnCmdMsg(57637);
  EXPECT_EQ(MemberSets(DB_ADDNEW).size(), 2u);
  EXPECT_TRUE(MemberSets(DB_DELETE).empty());

  // Cut and Paste in the same tab: its members stay, nothing is sent.
  sets.clear();
  SelectNodes(tab1, {"3000"});
  tab1.OnCmdMsg(57635);
  tab1.OnCmdMsg(57637);
  EXPECT_TRUE(sets.empty());
  EXPECT_EQ(Word(), QByteArray("\x01\x00\x00\x00", 4));
}

TEST_F(NodeStatusCommands, CopyKeepsTheCellTextsAndNeverMoves) {
  CNodeStatusView& tab1 = Tab(0);
  SelectNodes(tab1, {"1000"});
  tab1.OnCmdMsg(57634);
  EXPECT_EQ(Word(), QByteArray("\x01\x00\x00\x00", 4));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Desk\n");
  Tab(1).OnCmdMsg(57637);
  EXPECT_EQ(MemberSets(DB_ADDNEW).size(), 1u);
  EXPECT_TRUE(MemberSets(DB_DELETE).empty());

  // The main tree's Copy (its nodes and the word 1): a Paste adds them.
  sets.clear();
  auto fromTree = std::make_unique<CNodeSelection>();
  fromTree->Add(ITEM_DESKTOP, "7000", b);
  admin.SetClipboardNodes(std::move(fromTree));
  admin.SetClipboardSelection(1);
  Tab(1).OnCmdMsg(57637);
  ASSERT_EQ(sets.size(), 2u);  // the tab made on server B first, then its member
  EXPECT_EQ(sets[0].table, kDistributionTabsTableId);
  EXPECT_EQ(sets[1].server, b);
  EXPECT_EQ(sets[1].members.size(), 1u);
}

// Any program may write the document's format: the word alone moves nothing.
TEST_F(NodeStatusCommands, TheClipboardWordIsOutsideInput) {
  CNodeStatusView& tab1 = Tab(0);
  CNodeStatusView& tab2 = Tab(1);
  SelectNodes(tab1, {"1000"});
  tab1.OnCmdMsg(57634);  // held nodes, word 1, no cut source

  // A cut word without a Cut in this window: Paste copies.
  WriteFromOutside(QByteArray("\x01\x00\x00\x80", 4));
  ASSERT_TRUE(Enabled(tab2, 57637));
  tab2.OnCmdMsg(57637);
  EXPECT_EQ(MemberSets(DB_ADDNEW).size(), 1u);
  EXPECT_TRUE(MemberSets(DB_DELETE).empty());

  // Values of other lengths, another document's format, or bit 0 clear: no Paste.
  const std::vector<std::pair<QByteArray, std::string>> refused = {
      {QByteArray("\x01\x00\x00\x80\x00\x00\x00\x00", 8), {}},
      {QByteArray("\x01\x00\x00", 3), {}},
      {QByteArray(), {}},
      {QByteArray("\x00\x00\x00\x80", 4), {}},
      {QByteArray("\x01\x00\x00\x80", 4), "XR_TNADMIN_DOC999999"},
  };
  for (const auto& [bytes, format] : refused) {
    WriteFromOutside(bytes, format);
    EXPECT_FALSE(Enabled(tab2, 57637)) << bytes.toHex().toStdString() << " " << format;
  }

  // A Cut whose tab was closed since: a Paste copies.
  sets.clear();
  SelectNodes(tab1, {"2000"});
  tab1.OnCmdMsg(57635);
  window->CloseTabAt(0, false);
  ASSERT_TRUE(Enabled(tab2, 57637));
  tab2.OnCmdMsg(57637);
  EXPECT_EQ(MemberSets(DB_ADDNEW).size(), 1u);
  EXPECT_TRUE(MemberSets(DB_DELETE).empty());

  // A cut used by its Paste, written again from outside, finds no source any more.
  CNodeStatusView& tab3 = Tab(1);
  SelectNodes(tab2, {"5000"});
  tab2.OnCmdMsg(57635);
  sets.clear();
  tab3.OnCmdMsg(57637);
  EXPECT_EQ(MemberSets(DB_DELETE), std::vector<std::string>{"1:5000"});
  sets.clear();
  WriteFromOutside(QByteArray("\x01\x00\x00\x80", 4));
  tab3.OnCmdMsg(57637);
  EXPECT_TRUE(MemberSets(DB_DELETE).empty());

  // No held nodes: a valid word enables nothing.
  admin.SetClipboardNodes(nullptr);
  WriteFromOutside(QByteArray("\x01\x00\x00\x00", 4));
  EXPECT_FALSE(Enabled(tab2, 57637));
}

}  // namespace
