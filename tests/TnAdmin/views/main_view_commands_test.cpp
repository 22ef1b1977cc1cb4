// The main view's commands: which commands each selection enables at each administrator
// level, what each handler hands to the document, and that menus, toolbar buttons, keys and
// context menus reach the commands exactly as their update handlers allow.

#include "CMainTreeModel.h"
#include "CMainView.h"
#include "DocumentHints.h"
#include "GoldenFixture.h"
#include "RecordingViewDocument.h"

#include "CCommandRouter.h"
#include "FakeUserInteraction.h"

#include <QItemSelectionModel>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace treetest;

constexpr int16_t kAdminTable = 3;

void SetLevel(CKernelData& server, int level) {
  CBaseData* admins = server.GetTable(kAdminTable);
  ASSERT_NE(admins, nullptr);
  for (int i = 0; i < admins->GetRecordCount(); ++i) {
    admins->SetCursor(i);
    admins->SetByte("AdminLevel", uint8_t(level));
  }
}

class MainViewCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadGoldenServer(m_a));
    ASSERT_TRUE(LoadGoldenServer(m_b));
    m_tree.servers = {&m_a, &m_b};
    m_doc.servers = {&m_a, &m_b};
    m_view.SetTreeDocument(&m_tree);
    m_view.SetCommandDocument(&m_doc);
    m_view.resize(800, 600);
    m_view.OnInitialUpdate();
  }
  CTreeItem* ServerItem(CKernelData& server) { return m_view.Tree().FindServerItem(&server); }
  // The first item of the Number (or of the type) on the server.
  CTreeItem* Item(const std::string& key, CKernelData* server = nullptr) {
    CKernelData& s = server ? *server : m_a;
    return m_view.Tree().FindItem(ServerItem(s), key.c_str(), 0, &s, -1, true);
  }
  CTreeItem* ItemOfType(ItemType type, CKernelData* server = nullptr) {
    CKernelData& s = server ? *server : m_a;
    return m_view.Tree().FindItem(ServerItem(s), nullptr, type, &s, -1, true);
  }
  // The item of the Number that sits directly under an administrative group.
  CTreeItem* InGroup(const std::string& key) {
    std::vector<CTreeItem*> all;
    m_view.Tree().FindItem(ServerItem(m_a), key.c_str(), 0, &m_a, -1, true, &all);
    for (CTreeItem* item : all)
      if (item->parent && item->parent->Type() == ITEM_GROUP) return item;
    return nullptr;
  }
  void Select(const std::vector<CTreeItem*>& items) {
    QItemSelectionModel* model = m_view.TreeView().selectionModel();
    model->clearSelection();
    for (CTreeItem* item : items) {
      ASSERT_NE(item, nullptr);
      model->select(m_view.Model().IndexOf(item, 0),
                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  bool Enabled(unsigned id) {
    CCommandRoute route;
    route.targets[0] = &m_view;
    CCmdUI ui(id);
    CCommandRouter::QueryCommand(route, ui);
    return ui.m_enabled.value_or(false);
  }
  // The enabled commands of the view's table and of the three submenu ranges' first ids.
  std::vector<unsigned> EnabledSet() {
    std::vector<unsigned> ids = CMainView::CommandIds();
    ids.insert(ids.end(), {34100u, 34400u, 34700u});
    std::vector<unsigned> out;
    for (unsigned id : ids)
      if (Enabled(id)) out.push_back(id);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs the command as the router does: only when its update handler enables it.
  bool Run(unsigned id) {
    if (!Enabled(id)) return false;
    return m_view.OnCmdMsg(id);
  }

  CKernelData m_a, m_b;
  CFakeDocument m_tree;
  CRecordingViewDocument m_doc;
  CMainView m_view;
};

std::string Names(const std::vector<unsigned>& ids) {
  std::string out;
  for (unsigned id : ids) out += std::to_string(id) + " ";
  return out;
}

std::vector<unsigned> Join(std::initializer_list<std::vector<unsigned>> lists) {
  std::vector<unsigned> out;
  for (const auto& list : lists) out.insert(out.end(), list.begin(), list.end());
  return out;
}

TEST_F(MainViewCommands, EnablingMatrix) {
  // Without an enabling rule of their own: the node-status view, the drop menu's entries,
  // printing and the three submenu ranges (the pins below level 3 aside).
  const std::vector<unsigned> always = {33032, 33033, 33155, 34100, 34400, 34700, 57607, 57609};
  // Views of the servers' tables (level 2, several servers allowed) and the web pages (one).
  const std::vector<unsigned> views = {32844, 32845, 33069, 33070, 33126, 33148};
  const std::vector<unsigned> web = {33093, 33097};
  // Every New-node command that a node of one server at level 3 allows.
  const std::vector<unsigned> newNodes = {32799, 32804, 32807, 33042, 33048, 33049, 33050,
                                          33051, 33062, 33066, 33080, 33081, 33084, 33088,
                                          33091, 33094, 33130, 33132, 33134, 33142, 33145};
  // One device: properties, refresh (the fixture's servers are logged in), the web site,
  // the call and routing test, ping and launch.
  const std::vector<unsigned> device = {32791, 32792, 33074, 33077, 33085, 33125, 33139, 33141};
  const std::vector<unsigned> login = {32791, 32792, 33085, 33139, 33141};
  struct Case {
    const char* name;
    std::function<std::vector<CTreeItem*>()> items;
    int level;
    std::vector<unsigned> more;  // enabled besides `always`
  };
  auto zone = [this] { return std::vector<CTreeItem*>{Item("6000")}; };
  auto quill = [this] { return std::vector<CTreeItem*>{Item("2400")}; };
  auto kt70 = [this] { return std::vector<CTreeItem*>{Item("2300")}; };
  auto request = [this] { return std::vector<CTreeItem*>{ItemOfType(ITEM_LOGIN_REQUEST)}; };
  const std::vector<Case> cases = {
      {"nothing", [] { return std::vector<CTreeItem*>{}; }, 3, {}},
      // A zone: its own three add commands, New Zone and the phone, never New Quill; none of
      // them below level 3.
      {"zone", zone, 1, device},
      {"zone", zone, 2, Join({device, views, web, {33087}})},
      {"zone", zone, 3,
       Join({device, views, web, {33087, 32798, 32811, 33048, 33049, 33050, 33081, 33094, 33123}})},
      {"Quill", quill, 1, device},
      {"Quill", quill, 3,
       Join({device, views, web, newNodes, {33087, 32798, 32811, 33082, 33083, 33123}})},
      {"KT 70", kt70, 2, Join({device, views, web, {33087}})},
      {"KT 70", kt70, 3,
       Join({device,
             views,
             web,
             newNodes,
             {33087, 32798, 32811, 33123, 33146, 33150, 33152, 33153}})},
      {"login request", request, 1, login},
      {"login request", request, 2, Join({login, views, web, {34001}})},
      {"login request", request, 3,
       Join({login, views, web, newNodes, {34001, 34002, 34010, 33123}})},
      // Under groups: Remove Group Node in place of Delete.
      {"nodes under a group",
       [this] {
         return std::vector<CTreeItem*>{InGroup("2000"), InGroup("2001")};
       },
       3, Join({views, web, newNodes, {32791, 32792, 33085, 32811, 33045, 33123}})},
      {"nodes under a group",
       [this] {
         return std::vector<CTreeItem*>{InGroup("2000"), InGroup("2001")};
       },
       1,
       {32791, 32792, 33085}},
      // Two servers: only what may span servers.
      {"nodes of two servers",
       [this] {
         return std::vector<CTreeItem*>{Item("3000"), Item("3000", &m_b)};
       },
       3, Join({views, {32791, 32792}})},
      {"a server", [this] { return std::vector<CTreeItem*>{ServerItem(m_a)}; }, 3,
       Join({views,
             web,
             newNodes,
             {32790, 32791, 32792, 32793, 33082, 33085, 33123, 33139, 33141}})},
      {"a server",
       [this] { return std::vector<CTreeItem*>{ServerItem(m_a)}; },
       1,
       {32790, 32791, 32792, 32793, 33085, 33139, 33141}},
  };
  for (const Case& c : cases) {
    SetLevel(m_a, c.level);
    SetLevel(m_b, c.level);
    Select(c.items());
    std::vector<unsigned> expected = Join({always, c.more});
    // Pinning into a bandwidth group writes the selected nodes: Super User only.
    if (c.level < 3 && !c.items().empty())
      expected.erase(std::find(expected.begin(), expected.end(), 34700u));
    // A point-to-point call is set up past the bandwidth limits: not at level 1.
    if (c.level < 2)
      expected.erase(std::remove(expected.begin(), expected.end(), 33085u), expected.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(EnabledSet()), Names(expected)) << c.name << " at level " << c.level;
    EXPECT_FALSE(Enabled(33022));
  }
}

TEST_F(MainViewCommands, PropertiesAndPagesReachTheDocument) {
  Select({Item("2000")});
  ASSERT_TRUE(Run(32792));
  ASSERT_EQ(m_doc.calls.size(), 1u);
  EXPECT_EQ(m_doc.calls[0].op, "ShowPropertySheet");
  EXPECT_EQ(m_doc.calls[0].args, (std::vector<int64_t>{1, 21, 1}));  // activate, category, refresh
  EXPECT_EQ(m_doc.calls[0].text, "");                                // no page class
  EXPECT_EQ(m_doc.calls[0].selection.GetKey(0), "2000");
  // Category row and page column of the numbered pages.
  const std::vector<std::pair<unsigned, std::vector<int64_t>>> pages = {
      {34400, {0, 0}}, {34400 + 20 * 3 + 7, {3, 7}}, {34699, {14, 19}}};
  for (const auto& [id, expected] : pages) {
    m_doc.calls.clear();
    ASSERT_TRUE(Run(id));
    ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"ShowPropertiesAtPage"});
    EXPECT_EQ(m_doc.calls[0].args, expected) << id;
  }
}

TEST_F(MainViewCommands, NewNodeCommandsPassTheirKindAndParent) {
  SetLevel(m_a, 3);
  // New KT70 of the KT 70 menu makes a KT 70.
  Select({Item("2300")});
  ASSERT_TRUE(Run(33142));
  ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"AddNode"});
  EXPECT_EQ(m_doc.calls[0].args, (std::vector<int64_t>{0x10000, 0}));
  EXPECT_FALSE(Enabled(33043));

  // New Administrative Group: inside the one selected group, else at the top.
  struct GroupCase {
    unsigned id;
    std::function<std::vector<CTreeItem*>()> items;
    const char* op;
    std::string parent;
  };
  const std::vector<GroupCase> groups = {
      {33042, [this] { return std::vector<CTreeItem*>{Item("8000")}; }, "AddAdministrativeGroup",
       "8000"},
      {33042, [this] { return std::vector<CTreeItem*>{ServerItem(m_a)}; }, "AddAdministrativeGroup",
       ""},
      {33042,
       [this] {
         return std::vector<CTreeItem*>{Item("8000"), Item("8001")};
       },
       "AddAdministrativeGroup", ""},
      {33042, [this] { return std::vector<CTreeItem*>{Item("2000")}; }, "AddAdministrativeGroup",
       ""},
      {32799, [this] { return std::vector<CTreeItem*>{Item("9500")}; }, "AddBandwidthGroup",
       "9500"},
      {32799, [this] { return std::vector<CTreeItem*>{Item("8000")}; }, "AddBandwidthGroup", ""},
  };
  for (const GroupCase& c : groups) {
    m_doc.calls.clear();
    Select(c.items());
    ASSERT_TRUE(Run(c.id)) << c.id << " " << c.parent;
    ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{c.op});
    EXPECT_EQ(m_doc.calls[0].text, c.parent);
  }
}

TEST_F(MainViewCommands, NewServiceGoesUnderTheOneSelectedParent) {
  SetLevel(m_a, 3);
  // A conferencing bridge, and an MCU in a zone (the document keeps the services of an MCU
  // at the top itself).
  CTables bridge;
  bridge.Node("7300", "Bridge", 0x8000, {{"UniqueID", "730"}, {"StrIPAddress", "10.0.7.30"}});
  bridge.Node("6003", "MCU East", 0x40000000,
              {{"UniqueID", "603"}, {"ParentUniqueID", "600"}, {"StrIPAddress", "10.0.6.3"}});
  bridge.Node("TnBService", "Template", 1ull << 47);
  ASSERT_TRUE(Deliver(m_a, m_view.Tree(), bridge.Message(), 1));
  struct ServiceCase {
    const char* number;
    unsigned enabled;   // the command the parent takes
    unsigned disabled;  // the other one
    std::vector<int64_t> kind;
  };
  const std::vector<ServiceCase> cases = {
      {"7000", 33043, 33044, {0x20000000, 0}},  // gateway
      {"7100", 33043, 33044, {0x20000000, 0}},  // Accord gateway
      {"6003", 33044, 33043, {0x100, 0}},       // MCU
      {"7300", 33044, 33043, {0x100, 0}},       // bridge: the document makes its own service
  };
  for (const ServiceCase& c : cases) {
    m_doc.calls.clear();
    Select({Item(c.number)});
    EXPECT_FALSE(Enabled(c.disabled)) << c.number;
    ASSERT_TRUE(Run(c.enabled)) << c.number;
    ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"AddChildNode"});
    EXPECT_EQ(m_doc.calls[0].text, c.number);
    EXPECT_EQ(m_doc.calls[0].args, c.kind);
  }
  // Two parents: neither.
  Select({Item("7000"), Item("7200")});
  EXPECT_FALSE(Enabled(33043));
  EXPECT_FALSE(Enabled(33044));
}

TEST_F(MainViewCommands, HangUpExpandsTheSelection) {
  SetLevel(m_a, 3);
  CTreeItem* gateways = m_view.Tree().FindItem(ServerItem(m_a), nullptr,
                                               ITEM_GATEWAY | ITEM_GROUP_FLAG, &m_a, -1, true);
  ASSERT_NE(gateways, nullptr);
  struct HangCase {
    const char* name;
    std::vector<CTreeItem*> items;
    std::vector<std::string> keys;
    std::vector<ItemType> types;
  };
  const std::vector<HangCase> cases = {
      // A server among the items: the whole server, whatever else is selected.
      {"server", {Item("2001"), ServerItem(m_a), Item("2400")}, {""}, {ITEM_SERVER}},
      // A folder: its keyed descendants, after the nodes selected before it.
      {"folder", {Item("2001"), gateways}, {"2001", "7000"}, {ITEM_DESKTOP, ITEM_GATEWAY}},
  };
  for (const HangCase& c : cases) {
    m_doc.calls.clear();
    Select(c.items);
    ASSERT_TRUE(Run(33082)) << c.name;
    ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"HangUpCalls"});
    const CNodeSelection& s = m_doc.calls[0].selection;
    EXPECT_EQ(s.Keys(), c.keys) << c.name;
    EXPECT_EQ(s.Types(), c.types) << c.name;
    EXPECT_EQ(m_doc.calls[0].args, std::vector<int64_t>{1});  // confirm
  }
  // Level 1: the command stays disabled and nothing is asked.
  SetLevel(m_a, 1);
  m_doc.calls.clear();
  Select({ServerItem(m_a)});
  EXPECT_FALSE(Run(33082));
  EXPECT_TRUE(m_doc.calls.empty());
}

TEST_F(MainViewCommands, LoginRequestsAreShownGrantedAndDeletedByTheirKeys) {
  SetLevel(m_a, 3);
  SetLevel(m_b, 3);
  std::vector<CTreeItem*> ofA, ofB;
  m_view.Tree().FindItem(ServerItem(m_a), nullptr, ITEM_LOGIN_REQUEST, &m_a, -1, true, &ofA);
  m_view.Tree().FindItem(ServerItem(m_b), nullptr, ITEM_LOGIN_REQUEST, &m_b, -1, true, &ofB);
  ASSERT_EQ(ofA.size(), 2u);  // the handled one is not shown
  ASSERT_EQ(ofB.size(), 2u);
  const CBaseData* logins = m_a.GetTable(71);
  auto keyOf = [&](const uint8_t* row) {
    for (int i = 0; i < logins->GetRecordCount(); ++i)
      if (logins->GetRecord(i) == row)
        return std::string(reinterpret_cast<const char*>(logins->GetKey(i)),
                           logins->GetKeyLength());
    return std::string();
  };

  // Show: the first item's row key.
  Select({ofA[0]});
  ASSERT_TRUE(Run(34001));
  ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"ShowLoginRequest"});
  const uint8_t* shown = logins->FindByKey(m_doc.calls[0].text.data());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(keyOf(shown), m_doc.calls[0].text);

  // Grant: each item's own row.
  m_doc.calls.clear();
  Select({ofA[0], ofA[1]});
  ASSERT_TRUE(Run(34002));
  ASSERT_EQ(m_doc.grants.size(), 2u);
  EXPECT_EQ(m_doc.grants[0].first, &m_a);
  EXPECT_NE(m_doc.grants[0].second, nullptr);
  EXPECT_NE(m_doc.grants[1].second, nullptr);
  EXPECT_NE(m_doc.grants[0].second, m_doc.grants[1].second);

  // Delete, asked first: No sends nothing; Yes sends one deletion of the first server's rows.
  zlmtest::FakeUserInteraction ui;
  ui.ScriptAnswers({IDNO, IDYES});
  m_doc.calls.clear();
  Select({ofA[0], ofB[0], ofA[1]});
  ASSERT_TRUE(Run(34010));
  EXPECT_TRUE(m_doc.sent.empty());
  ASSERT_TRUE(Run(34010));
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[0].text, "Are you sure you want to delete the selected login request(s)?");
  ASSERT_EQ(m_doc.sent.size(), 1u);
  EXPECT_EQ(m_doc.sent[0].server, &m_a);
  EXPECT_EQ(m_doc.sent[0].action, DB_DELETE);
  EXPECT_EQ(m_doc.sent[0].msgId, 1050u);
  ASSERT_EQ(m_doc.sent[0].changes->GetTableCount(), 1);
  const CBaseData* deleted = m_doc.sent[0].changes->FindTableById(71);
  ASSERT_NE(deleted, nullptr);
  ASSERT_EQ(deleted->GetRecordCount(), 2);
  std::set<std::string> names;
  for (int i = 0; i < 2; ++i)
    names.insert(CKernelData::RowText(deleted, deleted->GetRecord(i), "StrMACAddress"));
  EXPECT_EQ(names, (std::set<std::string>{"00:11", "00:12"}));
}

TEST_F(MainViewCommands, PinIntoBandwidthGroupByMenuIndex) {
  SetLevel(m_a, 3);
  Select({Item("2000"), Item("2600")});
  const std::vector<std::pair<unsigned, int64_t>> cases = {
      {34700, -1},   // unpinned
      {34701, 501},  // the groups counted from the table's end, as the context menu lists them
      {34702, 500},
  };
  for (const auto& [id, uid] : cases) {
    m_doc.calls.clear();
    ASSERT_TRUE(Run(id));
    ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"PinIntoBandwidthGroup"}) << id;
    EXPECT_EQ(m_doc.calls[0].args, std::vector<int64_t>{uid});
    EXPECT_EQ(m_doc.calls[0].selection.Keys(), (std::vector<std::string>{"2000", "2600"}));
  }
  // An index beyond the groups, or nothing selected: nothing.
  m_doc.calls.clear();
  ASSERT_TRUE(Run(34703));
  Select({});
  ASSERT_TRUE(Run(34700));
  EXPECT_TRUE(m_doc.calls.empty());
  // Pinning writes the nodes: below Super User no entry runs, as no drag pins.
  SetLevel(m_a, 2);
  Select({Item("2000"), Item("2600")});
  for (unsigned id : {34700u, 34701u}) EXPECT_FALSE(Run(id)) << id;
  EXPECT_TRUE(m_doc.calls.empty());
}

TEST_F(MainViewCommands, ImportUsersTakesTheFirstItemsServerOnly) {
  Select({Item("2000", &m_b), Item("2000")});
  ASSERT_TRUE(m_view.OnCmdMsg(33154));
  ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"ImportUsersFile"});
  const CNodeSelection& s = m_doc.calls[0].selection;
  ASSERT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.GetType(0), ITEM_SERVER);
  EXPECT_EQ(s.GetKey(0), "");
  EXPECT_EQ(s.GetServer(0), &m_b);
  // Without a connection it stays disabled.
  EXPECT_FALSE(Enabled(33154));
}

TEST_F(MainViewCommands, BackupStaysDisabledAndGoesOncePerServer) {
  Select({Item("2000"), Item("2000", &m_b), Item("6000")});
  EXPECT_FALSE(Run(33022));
  EXPECT_TRUE(m_doc.calls.empty());
  // Sent to the view as it is, the command asks each server once, with MoreInfo 8.
  ASSERT_TRUE(m_view.OnCmdMsg(33022));
  ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"BackupServerDatabases"});
  const CNodeSelection& s = m_doc.calls[0].selection;
  EXPECT_EQ(s.Servers(), (std::vector<CKernelData*>{&m_a, &m_b}));
  EXPECT_EQ(m_doc.calls[0].args, std::vector<int64_t>{8});
}

TEST_F(MainViewCommands, ImportUsersKeepsOneSelectedZone) {
  Select({Item("6000")});
  ASSERT_TRUE(m_view.OnCmdMsg(33154));
  ASSERT_EQ(m_doc.Ops(), std::vector<std::string>{"ImportUsersFile"});
  const CNodeSelection& s = m_doc.calls[0].selection;
  ASSERT_EQ(s.GetCount(), 1);
  EXPECT_EQ(s.GetType(0), ITEM_ZONE);
  EXPECT_EQ(s.GetKey(0), "6000");
  EXPECT_EQ(s.GetServer(0), &m_a);
}

// The rules that read the selected rows' names (Delete, Change Numbers) follow a change of a
// row's Description once the document's update reaches the view, on the server of the
// selected item only.
TEST_F(MainViewCommands, DeleteAndChangeNumbersFollowARenamedRow) {
  SetLevel(m_a, 3);
  SetLevel(m_b, 3);
  auto rename = [](CKernelData& server, const std::string& number, const std::string& name) {
    CBaseData* nodes = server.GetTable(76);
    ASSERT_NE(nodes, nullptr);
    for (int i = 0; i < nodes->GetRecordCount(); ++i)
      if (CKernelData::RowText(nodes, nodes->GetRecord(i), "Number") == number) {
        nodes->SetCursor(i);
        nodes->SetText("Description", name);
        return;
      }
    FAIL() << number;
  };
  const std::string original =
      CKernelData::RowText(m_a.GetTable(76), m_a.FindRecord("2002", 76), "Description");
  struct Step {
    const char* name;
    bool deleteOn, renumberOn;
  };
  for (CKernelData* selected : {&m_a, &m_b}) {
    Select({Item("2002", selected)});
    for (const Step& step : {Step{"No Group", false, false}, Step{"Attendant", false, true},
                             Step{original.c_str(), true, true}}) {
      rename(m_a, "2002", step.name);
      m_view.OnUpdate(nullptr, HINT_DB_AFTER, &m_a);
      const bool onA = selected == &m_a;
      EXPECT_EQ(Enabled(32798), onA ? step.deleteOn : true) << step.name;
      EXPECT_EQ(Enabled(32811), onA ? step.renumberOn : true) << step.name;
    }
  }
}

TEST_F(MainViewCommands, DeleteAndRemoveGroupNodeFollowTheGroupIndication) {
  SetLevel(m_a, 3);
  Select({Item("2002")});
  EXPECT_TRUE(Enabled(32798));
  EXPECT_FALSE(Enabled(33045));
  // One node under a group is enough to turn Delete off; all of them turn Remove on.
  Select({Item("2002"), InGroup("2000")});
  EXPECT_FALSE(Enabled(32798));
  EXPECT_FALSE(Enabled(33045));
  Select({InGroup("2000"), InGroup("2001")});
  EXPECT_FALSE(Enabled(32798));
  ASSERT_TRUE(Run(33045));
  EXPECT_EQ(m_doc.Ops(), std::vector<std::string>{"RemoveFromGroups"});
}

}  // namespace

#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

namespace {

TEST_F(MainViewCommands, PrintAndPreviewTheTree) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  m_view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));

  // Print: the dialog, then every item on as many pages as it takes.
  ASSERT_TRUE(Run(57607));
  auto* dialog = m_view.findChild<QPrintDialog*>(QStringLiteral("printDialog"));
  ASSERT_NE(dialog, nullptr);
  const QString path = dir.filePath(QStringLiteral("tree.pdf"));
  dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
  dialog->printer()->setOutputFileName(path);
  dialog->done(QDialog::Accepted);  // as OK, keeping the file set above
  QFile pdf(path);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // Two servers of about a hundred items each do not fit one page.
  EXPECT_GE(
      bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);

  // Preview: the same pages in the preview window.
  ASSERT_TRUE(Run(57609));
  auto* preview = m_view.findChild<QPrintPreviewDialog*>(QStringLiteral("printPreview"));
  ASSERT_NE(preview, nullptr);
  auto* widget = preview->findChild<QPrintPreviewWidget*>();
  ASSERT_NE(widget, nullptr);
  for (int i = 0; i < 200 && widget->pageCount() == 0; ++i) QTest::qWait(20);
  EXPECT_GE(widget->pageCount(), 2);
  preview->close();
}

}  // namespace
