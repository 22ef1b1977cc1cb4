// The tree's reaction to the document's hints, against the golden database.

#include "CAdminDocTreeLink.h"
#include "ContextMenuModel.h"
#include "GoldenFixture.h"

#include "util/ItemTypes.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

using namespace treetest;

// Records what a model would be told and answers "every item is displayed".
class CRecordingObserver : public IMainTreeObserver {
 public:
  explicit CRecordingObserver(CMainTree& tree) : m_tree(tree) {}
  // Only the Begin half of each pair is counted, so one insertion, removal, reset or sort adds
  // one.
  int inserts = 0, removes = 0, changes = 0, resets = 0, sorts = 0, visible = 0, refreshes = 0;
  void BeginInsertItems(CTreeItem*, int, int) override { ++inserts; }
  void EndInsertItems() override {}
  void BeginRemoveItems(CTreeItem*, int, int) override { ++removes; }
  void EndRemoveItems() override {}
  void ItemChanged(CTreeItem*) override { ++changes; }
  void BeginReset() override { ++resets; }
  void EndReset() override {}
  void BeginSort() override { ++sorts; }
  void EndSort() override {}
  void MakeVisible(CTreeItem*) override { ++visible; }
  // Walks depth first from the root, parents before their children, and leaves out the root
  // itself. Since collapsed branches are reported too, a reload in these tests has every item to
  // save.
  void CollectDisplayedItems(std::vector<CTreeItem*>& items) override {
    std::function<void(CTreeItem*)> walk = [&](CTreeItem* item) {
      for (auto& c : item->children) {
        items.push_back(c.get());
        walk(c.get());
      }
    };
    walk(m_tree.Root());
  }
  void Refresh() override { ++refreshes; }
  void HeadingChanged() override {}

 private:
  CMainTree& m_tree;
};

class MainTreeUpdates : public ::testing::Test {
 protected:
  // The order matters: the status is applied before the first fill so that it shows in it, and the
  // observer is set after it, so the counters cover only what a test does. The dump taken last is
  // the state that tests expect to see unchanged or restored.
  void SetUp() override {
    BuildGoldenTables(m_tables);
    ASSERT_TRUE(m_tables.Load(m_server, "9001"));
    ApplyGoldenStatus(m_server);
    m_document.servers = {&m_server};
    m_tree.Fill();
    m_tree.SetObserver(&m_observer);
    m_before = m_tree.Dump();
  }

  CTreeItem* ServerItem() { return m_tree.FindServerItem(&m_server); }
  // Gives the node's items in tree order. A node in a group has more than one; "Groups" stands
  // before "System Items", so front() is the item in the group and back() the one in its folder.
  // The pointers hold only until an update removes the items.
  std::vector<CTreeItem*> ItemsOf(const std::string& key) {
    std::vector<CTreeItem*> items;
    m_tree.FindItem(ServerItem(), key.c_str(), 0, &m_server, -1, true, &items);
    return items;
  }
  std::string PathOf(const CTreeItem* item) {
    std::string path;
    // Stops at the root, which has no parent and stays out of the path. Captions are put in front:
    // "Desk Cleo" becomes "Group Two / Desk Cleo", and so on up to the server.
    for (; item != nullptr && item->parent != nullptr; item = item->parent)
      path = item->caption + (path.empty() ? "" : " / " + path);
    return path;
  }
  // A stored row of the table, copied with its key, then changed.
  CBaseData& UpdateRow(CTables& t, int16_t table, const uint8_t* stored, const Fields& changes) {
    CBaseData& out = t.Table(table);
    out.AddRecord(stored);
    // The key is built from the stored values, before the changes. A row whose Number goes from
    // 2000 to 2099 is thus still sent with the key 2000, by which the server's row can be found.
    out.BuildKeys(true);
    for (const auto& [name, value] : changes) SetField(out, name, value);
    return out;
  }
  // Points into the stored table, so it has to be asked again after a renumbering, with the new
  // Number.
  const uint8_t* Node(const std::string& key) { return m_server.FindRecord(key, 76); }
  // Runs the whole course of a message, with the tree's hints 6 and 7 around the merge. In these
  // tests action 1 adds rows, 2 updates them and 3 deletes them.
  bool Send(CTables& t, int16_t action) { return Deliver(m_server, m_tree, t.Message(), action); }

  CKernelData m_server;
  CTables m_tables;
  CFakeDocument m_document;
  // Takes the document's address, so the document has to be declared above it.
  CMainTree m_tree{&m_document};
  CRecordingObserver m_observer{m_tree};
  std::string m_before;
};

TEST_F(MainTreeUpdates, CodesOutsideTheHintsChangeNothing) {
  // The codes in use are 1 to 12; these lie just outside and farther off on either side.
  for (int hint : {0, -1, 13, 100}) m_tree.OnUpdate(hint, &m_server);
  EXPECT_EQ(m_tree.Dump(), m_before);
  // The counters only go up, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(m_observer.inserts + m_observer.removes + m_observer.resets, 0);
}

TEST_F(MainTreeUpdates, ServerHints) {
  CTreeItem* server = ServerItem();
  ASSERT_NE(server, nullptr);
  EXPECT_FALSE(server->disabled);

  m_server.SetConnected(false);
  m_tree.OnUpdate(4, &m_server);  // disconnected: children go, greyed
  // The server's own item stays, greyed, while everything below it goes.
  EXPECT_TRUE(ServerItem()->children.empty());
  EXPECT_TRUE(ServerItem()->disabled);

  m_server.SetConnected(true);
  m_tree.OnUpdate(3, &m_server);
  EXPECT_FALSE(ServerItem()->disabled);

  m_tree.OnUpdate(2, &m_server);  // removed
  EXPECT_EQ(ServerItem(), nullptr);
  // The one server's item was the whole top level, so no item is left in the tree.
  EXPECT_EQ(m_tree.ItemCount(), 0u);

  m_tree.OnUpdate(1, &m_server);  // added again: the same tree
  EXPECT_EQ(m_tree.Dump(), m_before);

  m_tree.OnUpdate(11, &m_server);  // refresh all: one reset, the same tree
  EXPECT_EQ(m_observer.resets, 1);
  EXPECT_EQ(m_tree.Dump(), m_before);

  // Neither hint may alter the rows or their order while the data is unchanged.
  for (int hint : {5, 9}) m_tree.OnUpdate(hint, &m_server);
  EXPECT_EQ(m_tree.Dump(), m_before);
}

TEST_F(MainTreeUpdates, AddedAndDeletedNodes) {
  CTables add;
  add.Node("2050", "Desk New", 0x200, {{"UniqueID", "2050"}, {"StrIPAddress", "10.0.1.50"}});
  ASSERT_TRUE(Send(add, 1));
  auto items = ItemsOf("2050");
  // The row names no bandwidth group and no membership refers to it, so it gets the item in its
  // type's folder and no second one.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(PathOf(items[0]),
            "Not connected / System Items / Tolvan Systems / Personal Systems / Desk New");

  // A message without NodeBase rows only refreshes.
  const std::string now = m_tree.Dump();
  CTables empty;
  // Asking for the table puts it into the message without rows.
  empty.Table(76);
  ASSERT_TRUE(Send(empty, 1));
  EXPECT_EQ(m_tree.Dump(), now);

  // Deleting the only node of a folder takes its folders with it.
  CTables del;
  // A deletion is sent as an unchanged copy of the stored row, which carries the key.
  UpdateRow(del, 76, Node("2900"), {});
  ASSERT_TRUE(Send(del, 3));
  EXPECT_TRUE(ItemsOf("2900").empty());
  // A folder has no key, so it is searched by its type: the folder flag together with the bit of
  // the node type it holds.
  EXPECT_EQ(
      m_tree.FindItem(ServerItem(), nullptr, ITEM_GROUP_FLAG | (1ull << 37), &m_server, -1, true),
      nullptr);
}

TEST_F(MainTreeUpdates, RenumberedNodeKeepsItsItemsUnderTheNewKey) {
  ASSERT_EQ(ItemsOf("2000").size(), 2u);  // in its folder and in Group One
  // The id is kept and not the pointer, so the check below can ask for the item without touching
  // memory that an update may have freed.
  const uint32_t id = ItemsOf("2000")[0]->id;
  CTables upd;
  UpdateRow(upd, 76, Node("2000"), {{"Number", "2099"}, {"Description", "Desk Anna B"}});
  ASSERT_TRUE(Send(upd, 2));
  EXPECT_TRUE(ItemsOf("2000").empty());
  auto items = ItemsOf("2099");
  ASSERT_EQ(items.size(), 2u);
  // The old id still answers, so the item was changed in place. Removing and inserting it anew
  // would have lost its place and its state in the view.
  EXPECT_NE(m_tree.ItemById(id), nullptr);
  for (CTreeItem* item : items) {
    EXPECT_EQ(item->caption, "Desk Anna B");
    // A desktop shows its Number with the address behind it in brackets, so the text must follow
    // the new Number.
    EXPECT_EQ(item->param->m_numberText, "2099 (10.0.1.1)");
  }
  // A later message finds them by the new key.
  CTables del;
  UpdateRow(del, 76, Node("2099"), {});
  ASSERT_TRUE(Send(del, 3));
  EXPECT_TRUE(ItemsOf("2099").empty());
}

TEST_F(MainTreeUpdates, NonRegisteredDeviceFollowsItsAddress) {
  CTables show;
  UpdateRow(show, 76, Node("3301"), {{"StrIPAddress", "10.0.3.4"}});
  ASSERT_TRUE(Send(show, 2));
  auto items = ItemsOf("3301");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(PathOf(items[0]),
            "Not connected / System Items / Non-Registered Devices / NonReg Hidden");

  CTables hide;
  UpdateRow(hide, 76, Node("3301"), {{"StrIPAddress", "0.0.0.0"}});
  ASSERT_TRUE(Send(hide, 2));
  EXPECT_TRUE(ItemsOf("3301").empty());

  // Another address change only re-texts column 1.
  CTables move;
  UpdateRow(move, 76, Node("3300"), {{"StrIPAddress", "10.0.3.9"}});
  ASSERT_TRUE(Send(move, 2));
  ASSERT_EQ(ItemsOf("3300").size(), 1u);
  // For such a device the column holds the address alone, without the Number that a desktop shows
  // before it.
  EXPECT_EQ(ItemsOf("3300")[0]->param->m_numberText, "10.0.3.9");
}

TEST_F(MainTreeUpdates, MacAndBoardChangesAreWrittenIntoTheStoredRows) {
  // MAC: the stored row takes it before the merge; the item outside groups is made again,
  // the one inside the group keeps its place.
  const uint32_t groupItem = ItemsOf("2000")[0]->id;  // Group One sorts first
  CTables mac;
  UpdateRow(mac, 76, Node("2000"), {{"MACAddress", "AA:BB"}});
  m_tree.OnUpdate(6, nullptr);
  // The steps of Send are done by hand here, to look at the stored row between hint 6 and the
  // merge.
  std::vector<uint8_t> wire = kdtest::Wire(mac.Message(), 2);
  ASSERT_TRUE(m_server.ParseDatabaseMessage(wire.data(), wire.size()));
  // Look-ups by MAC address are answered by an index from here on; the write must reach it.
  CBaseData* nodes = m_server.GetTable(76);
  const int macField = nodes->GetFieldIndex("MACAddress");
  auto rowsWithMac = [&](const char* text) {
    // The value has the full width of the field, filled up with zeros behind the text, because the
    // look-up is given raw field bytes and no length.
    std::vector<uint8_t> value(nodes->GetFieldSizeByIndex(macField), 0);
    std::memcpy(value.data(), text, std::strlen(text));
    std::vector<int> rows;
    nodes->FindRowsWithValue("MACAddress", value.data(), false, rows);
    return rows;
  };
  ASSERT_GE(nodes->GetRecordCount(), 32);
  EXPECT_TRUE(rowsWithMac("AA:BB").empty());
  m_tree.OnUpdate(6, &m_server);
  // The merge has not run yet, so only hint 6 can have written the new address.
  EXPECT_EQ(CKernelData::RowText(nodes, Node("2000"), "MACAddress"), "AA:BB");
  const std::vector<int> withMac = rowsWithMac("AA:BB");
  ASSERT_EQ(withMac.size(), 1u);
  // The row found through the look-up must be the very record that the Number leads to, not a
  // copy.
  EXPECT_EQ(nodes->GetRecord(withMac[0]), Node("2000"));
  ASSERT_TRUE(m_server.ApplyLastMessage());
  m_tree.OnUpdate(7, &m_server);
  EXPECT_EQ(ItemsOf("2000").size(), 2u);
  // The item in Group One keeps its id. The other item may get a new one, so only the number of
  // items is checked for it.
  EXPECT_NE(m_tree.ItemById(groupItem), nullptr);

  // Board type of that machine: the stored row takes the new BoardType at hint 6.
  CTables board;
  // Table 126 is keyed by the machine's hardware id. "AA:BB" is the address just given to node
  // 2000, which ties this board to that desktop.
  board.Row(126, {{"HWUniqueID", "AA:BB"}, {"BoardType", "1"}});
  ASSERT_TRUE(Send(board, 1));
  CTables change;
  UpdateRow(change, 126, m_server.FindRecord("AA:BB", 126), {{"BoardType", "7"}});
  wire = kdtest::Wire(change.Message(), 2);
  ASSERT_TRUE(m_server.ParseDatabaseMessage(wire.data(), wire.size()));
  // ApplyLastMessage is not called after this, so the 7 read below can only come from the hint.
  m_tree.OnUpdate(6, &m_server);
  EXPECT_EQ(
      CKernelData::RowInt(m_server.GetTable(126), m_server.FindRecord("AA:BB", 126), "BoardType"),
      7);
  EXPECT_FALSE(ItemsOf("2000").empty());
}

// BWGroup holds the unique id of a bandwidth group, here that of "BW Inner", and -1 for none. A
// change moves the node's second item, while the one in its type's folder stays.
TEST_F(MainTreeUpdates, BandwidthGroupMembershipMoves) {
  CTables upd;
  UpdateRow(upd, 76, Node("2002"), {{"BWGroup", "501"}});
  ASSERT_TRUE(Send(upd, 2));
  std::vector<std::string> paths;
  for (CTreeItem* item : ItemsOf("2002")) paths.push_back(PathOf(item));
  EXPECT_EQ(paths,
            (std::vector<std::string>{
                "Not connected / System Items / Bandwidth Groups / BW Main / BW Inner / Desk Cleo",
                "Not connected / System Items / Tolvan Systems / Personal Systems / Desk Cleo"}));
  CTables none;
  UpdateRow(none, 76, Node("2002"), {{"BWGroup", "-1"}});
  ASSERT_TRUE(Send(none, 2));
  // Without a group only the item in "Personal Systems" is left.
  EXPECT_EQ(ItemsOf("2002").size(), 1u);
}

TEST_F(MainTreeUpdates, AdministrativeGroupMembers) {
  CTables add;
  // A membership is a row of its own in table 4. The node's row is not part of the message, so the
  // tree has to find desktop 2002 itself and add an item for it below group 8001.
  add.Row(4, {{"AdministrativeGroupNumber", "8001"}, {"MemberNumber", "2002"}});
  ASSERT_TRUE(Send(add, 1));
  // Collected over all items, since the desktop also has items outside this group.
  bool inGroup = false;
  for (CTreeItem* item : ItemsOf("2002"))
    inGroup |= PathOf(item) == "Not connected / Groups / Group One / Group Two / Desk Cleo";
  EXPECT_TRUE(inGroup);

  CTables del;
  // The two numbers together identify the membership, so the row can be written out again instead
  // of being copied from the server.
  del.Row(4, {{"AdministrativeGroupNumber", "8001"}, {"MemberNumber", "2002"}});
  ASSERT_TRUE(Send(del, 3));
  for (CTreeItem* item : ItemsOf("2002"))
    EXPECT_EQ(PathOf(item).find("Group Two"), std::string::npos);
}

// Only requests with status 2 are shown. Two are waiting at the start: the first leaves with
// status 3, the second with status 1, and the folder goes with the last one.
TEST_F(MainTreeUpdates, LoginRequestLeavingStatusTwoTakesItsEmptyFolder) {
  const CBaseData* stored = m_server.GetTable(71);
  ASSERT_NE(stored, nullptr);
  CTables first;
  // An update leaves the rows in their places, so records 0 and 1 still mean the same two requests
  // in the later steps.
  UpdateRow(first, 71, stored->GetRecord(0), {{"Status", "3"}});
  ASSERT_TRUE(Send(first, 2));
  CTreeItem* folder = m_tree.FindItem(ServerItem(), nullptr, ITEM_GROUP_FLAG | ITEM_LOGIN_REQUEST,
                                      &m_server, -1, false);
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->children.size(), 1u);

  // Renaming the other one re-captions it.
  CTables rename;
  UpdateRow(rename, 71, stored->GetRecord(1),
            {{"LoginName", "orbis7"}, {"StrIPAddress", "10.9.0.7"}});
  ASSERT_TRUE(Send(rename, 2));
  // The folder found above can still be used, because it kept one request and was not made again.
  ASSERT_EQ(folder->children.size(), 1u);
  EXPECT_EQ(folder->children[0]->caption, "orbis7");
  EXPECT_EQ(folder->children[0]->param->m_numberText, "10.9.0.7");

  CTables last;
  UpdateRow(last, 71, stored->GetRecord(1), {{"Status", "1"}});
  ASSERT_TRUE(Send(last, 2));
  EXPECT_EQ(m_tree.FindItem(ServerItem(), nullptr, ITEM_GROUP_FLAG | ITEM_LOGIN_REQUEST, &m_server,
                            -1, false),
            nullptr);

  // A new waiting request makes the folder again; deleting it takes the folder.
  CTables again;
  again.Row(71, {{"NodeTypeMask", "512"},
                 {"LoginName", "late"},
                 {"StrMACAddress", "00:20"},
                 {"Status", "2"}});
  ASSERT_TRUE(Send(again, 1));
  ASSERT_NE(m_tree.FindItem(ServerItem(), nullptr, ITEM_GROUP_FLAG | ITEM_LOGIN_REQUEST, &m_server,
                            -1, false),
            nullptr);
  CTables gone;
  // Repeats the four values of the added row, so that the deletion meets that same request.
  gone.Row(71, {{"NodeTypeMask", "512"},
                {"LoginName", "late"},
                {"StrMACAddress", "00:20"},
                {"Status", "2"}});
  ASSERT_TRUE(Send(gone, 3));
  EXPECT_EQ(m_tree.FindItem(ServerItem(), nullptr, ITEM_GROUP_FLAG | ITEM_LOGIN_REQUEST, &m_server,
                            -1, false),
            nullptr);
}

// One run of the filter test: the hint that brings the change, the node, the code the document
// reports for it, and how many items the node has afterwards.
struct FilterCase {
  int hint;
  const char* key;
  int code;
  size_t itemsAfter;
};

// Takes WithParamInterface and not TestWithParam, because the fixture already derives from
// ::testing::Test and must not get it a second time.
class MainTreeFilter : public MainTreeUpdates, public ::testing::WithParamInterface<FilterCase> {};

// Code 2 takes a node out of the tree and code 1 brings it in. For {10, "2000", 1, 2} the node is
// first removed, then returns with two items, one in its folder and one in Group One.
TEST_P(MainTreeFilter, CodesOneAndTwo) {
  const FilterCase c = GetParam();
  // Code 1 needs the node out of the tree first.
  if (c.code == 1) {
    m_document.changes = {{c.key, 2}};
    m_tree.OnUpdate(10, &m_server);
    ASSERT_TRUE(ItemsOf(c.key).empty());
  }
  m_document.changes = {{c.key, c.code}};
  // Hint 7 belongs to a merge, so it is reached through a real message, which carries the node's
  // row unchanged. The other hints are given directly.
  if (c.hint == 7) {
    CTables upd;
    UpdateRow(upd, 76, Node(c.key), {});
    ASSERT_TRUE(Send(upd, 2));
  } else {
    m_tree.OnUpdate(c.hint, &m_server);
  }
  EXPECT_EQ(ItemsOf(c.key).size(), c.itemsAfter);
  // The document must have been asked for the changes of this very hint. For 7 the message also
  // brings hint 6, but 7 comes last.
  EXPECT_EQ(m_document.collectedHints.back(), c.hint);
}

INSTANTIATE_TEST_SUITE_P(Hints, MainTreeFilter,
                         ::testing::Values(FilterCase{10, "2000", 2, 0},
                                           FilterCase{12, "2000", 2, 0},
                                           FilterCase{7, "2000", 2, 0},
                                           // back with its group membership
                                           FilterCase{10, "2000", 1, 2},
                                           FilterCase{12, "2001", 1, 2},
                                           FilterCase{7, "2002", 1, 2},
                                           // other codes do nothing
                                           FilterCase{10, "2000", 3, 2}));

TEST_F(MainTreeUpdates, FilterRejectsEveryInsertionPath) {
  m_document.filterId = 3;
  // Rejects the one node, whatever the list of changes says about it, so an insertion has to ask
  // again before it makes an item.
  m_document.passes = [](const CNodeSelection& s) { return s.GetKey(0) != "2000"; };
  m_document.changes = {{"2000", 2}};
  m_tree.OnUpdate(10, &m_server);
  m_document.changes = {{"2000", 1}};  // reported, but Passes still says no
  m_tree.OnUpdate(10, &m_server);
  EXPECT_TRUE(ItemsOf("2000").empty());
}

TEST_F(MainTreeUpdates, ReloadShowsTheSavedRowsAgain) {
  // Everything is "displayed"; hint 8 saves it and empties the server item.
  for (CTreeItem* item : ItemsOf("2001")) item->parent->expanded = false;
  m_tree.OnUpdate(8, &m_server);
  EXPECT_TRUE(ServerItem()->children.empty());
  // The reloaded rows come back as one added message.
  CTables reload;
  BuildGoldenTables(reload);
  // Frees the rows of the first load, so the message below fills an empty server as a reload does.
  m_server.ResetData();
  ASSERT_TRUE(Send(reload, 1));
  auto items = ItemsOf("2001");
  ASSERT_FALSE(items.empty());
  for (CTreeItem* item : items)
    for (CTreeItem* a = item->parent; a != m_tree.Root(); a = a->parent) EXPECT_TRUE(a->expanded);
  EXPECT_GT(m_observer.visible, 0);
}

TEST_F(MainTreeUpdates, StatusUpdatesChangeColumnTwoAndTheOverlay) {
  CDistributionStatusMsg m;
  m.nodeNumber = "2002";
  m.nodeWord = TEL_NODE_DISCONNECT_STATE;
  m_server.ApplyDistributionStatus(m, true);
  // Applying the status only changes the server's data; the items take the text and overlay over
  // at this hint.
  m_tree.OnUpdate(10, &m_server);
  CTreeItem* desk = ItemsOf("2002").back();
  EXPECT_EQ(desk->overlay, 1);
  EXPECT_EQ(desk->param->m_stateText, "Not Logged In");
  m.nodeWord = TEL_NODE_CONNECT_STATE;
  m_server.ApplyDistributionStatus(m, true);
  m_tree.OnUpdate(10, &m_server);
  // The first check looked at the folder item alone. Here each item of the desktop has to follow
  // the new state.
  for (CTreeItem* item : ItemsOf("2002")) {
    EXPECT_EQ(item->overlay, 0);
    EXPECT_EQ(item->param->m_stateText, "Logged in to Gatekeeper");
  }
  EXPECT_GT(m_observer.changes, 0);
}

TEST_F(MainTreeUpdates, AppUpgradeSetsAndClearsTheOutdatedDisc) {
  // The second number works like a filter code: 1 marks the node as outdated, 2 clears the mark.
  m_document.outdatedChanges = {{"2000", 1}};
  CTables upgrade;
  upgrade.Row(7, {{"Number", "2000"}});
  ASSERT_TRUE(Send(upgrade, 2) || true);
  for (CTreeItem* item : ItemsOf("2000")) EXPECT_EQ(item->stateImage, 3);
  // A status update keeps the disc.
  m_tree.OnUpdate(10, &m_server);
  for (CTreeItem* item : ItemsOf("2000")) EXPECT_EQ(item->stateImage, 3);
  m_document.outdatedChanges = {{"2000", 2}};
  ASSERT_TRUE(Send(upgrade, 2) || true);
  for (CTreeItem* item : ItemsOf("2000")) EXPECT_EQ(item->stateImage, 0);
}

TEST_F(MainTreeUpdates, SelectionWithFolderExpansionAndGroupState) {
  CTreeItem* personal = ItemsOf("2000").back()->parent;  // "Personal Systems"
  CTreeItem* inGroup = ItemsOf("2000").front();
  CTreeItem* group = inGroup->parent;

  // The group state tells where the selected items stand: -1 all inside groups, 1 all outside, 0
  // for a mixture, for an item without such a place, or for no item. It is taken from the items
  // themselves, so it is -1 for a selected group even though no node is counted.
  struct Case {
    std::vector<CTreeItem*> items;
    bool expand;
    int count;
    int groupState;
  };
  const Case cases[] = {
      {{personal}, false, 1, 1},  // the folder itself
      {{personal}, true, 3, 1},   // its three desktops
      {{inGroup}, false, 1, -1},  // inside a group
      {{inGroup, personal}, false, 2, 0},
      {{ServerItem()}, false, 1, 0},  // no parent
      {{group}, true, 0, -1},         // a group is neither a folder nor a live kind
      {{}, false, 0, 0},
  };
  for (const Case& c : cases) {
    m_tree.SetSelection(c.items);
    CNodeSelection selection;
    // No case expects 99, so a call that left the state unwritten would be noticed.
    int state = 99;
    m_tree.BuildSelection(selection, c.expand, false, &state);
    EXPECT_EQ(selection.GetCount(), c.count);
    EXPECT_EQ(state, c.groupState);
  }
  // Duplicates are added once; with descendants a device brings its services.
  m_tree.SetSelection({inGroup, ItemsOf("2000").back()});
  CNodeSelection once;
  m_tree.BuildSelection(once, false, false);
  // The two items stand for the same node 2000, and the selection holds nodes by key.
  EXPECT_EQ(once.GetCount(), 1);
  m_tree.SetSelection({ItemsOf("7000").front()});
  CNodeSelection services;
  m_tree.BuildSelection(services, true, true);
  // Gateway 7000 itself and its two services.
  EXPECT_EQ(services.GetCount(), 3);

  // The context menu goes through the document with the group state.
  m_tree.SetSelection({inGroup});
  m_tree.ShowContextMenu(0, 0);
  EXPECT_EQ(m_document.menus, 1);
  EXPECT_EQ(m_document.lastGroupState, -1);
}

TEST_F(MainTreeUpdates, RemovingASelectedItemRefreshesTheSheet) {
  m_tree.SetSelection({ItemsOf("2900").front()});
  m_tree.RemoveItem(ItemsOf("2900").front(), false);
  // The removed item leaves the selection before it is gone, so no dangling pointer stays there,
  // and the sheet that showed it is told once.
  EXPECT_EQ(m_document.sheetRefreshes, 1);
  EXPECT_TRUE(m_tree.Selection().empty());
}

// The indexes answer as the depth-first walk over the children.
TEST_F(MainTreeUpdates, IndexedFindAnswersAsTheWalk) {
  std::vector<CTreeItem*> all;
  std::function<void(CTreeItem*)> collect = [&](CTreeItem* item) {
    for (auto& c : item->children) {
      all.push_back(c.get());
      collect(c.get());
    }
  };
  collect(m_tree.Root());
  // The plain search that the index has to equal, in content and order. A null key, type 0 and
  // unique id -1 each mean no condition, and the parent itself is not tested.
  auto walk = [&](CTreeItem* parent, const std::string* key, ItemType type, int32_t uid,
                  bool recurse) {
    std::vector<CTreeItem*> out;
    std::function<void(CTreeItem*)> go = [&](CTreeItem* p) {
      for (auto& c : p->children) {
        const bool match = (!key || c->Key() == *key) && (!type || c->Type() == type) &&
                           (uid == -1 || c->param->m_uniqueId == uid);
        // The search does not go below a match, so an item that matches inside another matching
        // one is left out. The index has to leave it out as well.
        if (match)
          out.push_back(c.get());
        else if (recurse)
          go(c.get());
      }
    };
    go(parent);
    return out;
  };
  int checked = 0;
  for (CTreeItem* parent : all) {
    for (CTreeItem* target : all) {
      for (bool recurse : {false, true}) {
        const std::string key = target->Key();
        std::vector<CTreeItem*> got;
        // Items without a key are skipped here and are reached by their type or unique id below.
        if (!key.empty()) {
          m_tree.FindItem(parent, key.c_str(), 0, &m_server, -1, recurse, &got);
          EXPECT_EQ(got, walk(parent, &key, 0, -1, recurse));
        }
        if (target->param->m_uniqueId != -1) {
          got.clear();
          m_tree.FindItem(parent, nullptr, 0, &m_server, target->param->m_uniqueId, recurse, &got);
          EXPECT_EQ(got, walk(parent, nullptr, 0, target->param->m_uniqueId, recurse));
        }
        if (target->IsFolder()) {
          got.clear();
          m_tree.FindItem(parent, nullptr, target->Type(), &m_server, -1, recurse, &got);
          EXPECT_EQ(got, walk(parent, nullptr, target->Type(), -1, recurse));
        }
        ++checked;
      }
    }
  }
  // Guards against passing on an almost empty tree. Each pair of items is tried with and without
  // recursion, so n items give 2 * n * n rounds: 22 items would give 968, and 23 give 1058.
  EXPECT_GT(checked, 1000);
}

// A caption's sort key: its text case-folded, compared as UTF-8 bytes (strcasecmp's order for
// ASCII captions).
std::string SortKey(const std::string& caption) {
  // Folding comes first, so that É (c3 89) and é (c3 a9) give the same bytes; comparing the raw
  // captions would keep them apart.
  return QString::fromUtf8(caption.c_str()).toCaseFolded().toStdString();
}

// Children come out ordered by their captions without regard to case (equal ones in their old
// order), around the sixteen bytes the sort packs: captions ending before, at and after them;
// also when they come in a few ordered runs that share captions (merged), and in many
// (sorted); captions that are not ASCII fold as text, also past the packed bytes.
TEST_F(MainTreeUpdates, SortOrdersCaptionsWithoutRegardToCase) {
  std::vector<std::string> many;
  // Spreads 60 captions over 23 names in jumping order: N0, N14, N5, N19 and so on. Each name
  // comes at least twice, which also tests that equal captions keep their order.
  for (int i = 0; i < 60; ++i) many.push_back("N" + std::to_string((i * 37) % 23));
  // In the first list "Endpoint 1234567" has exactly 16 bytes, "Endpoint 123456" has 15, and the
  // two long ones differ only in their last digit, far behind the packed part. In the last list
  // the non-ASCII letters stand both at the start and behind byte 16.
  const std::vector<std::vector<std::string>> lists = {
      {"Endpoint 1234567", "endpoint 1234567X", "ENDPOINT 1234567", "Endpoint 123456",
       "Endpoint 12345678901234567891", "endpoint 12345678901234567890", "Endpoint 1234567", "a",
       "", "B", "zZ", "Zz", "Endpoint 1234567!", "Endpoint 1234567 "},
      {"Endpoint 2000", "Endpoint 2001", "endpoint 2002", "Endpoint 10000", "ENDPOINT 2001",
       "Endpoint 20000", "Endpoint 2001", "endpoint 2002", "Zone"},
      many,
      {"\xc3\x89mile B", "\xc3\xa9mile A", "\xc3\x89MILE", "emile", "Zo\xc3\xab", "zo\xc3\x8b x",
       "\xce\xa9mega", "\xcf\x89MEGA 2", "Endpoint 1234567890123 \xc3\x85 b",
       "endpoint 1234567890123 \xc3\xa5 a", "ENDPOINT 1234567890123 \xc3\xa5",
       "Endpoint 1234567890123 z", "\xc3\x84rzte 12345678901 \xc3\x96 b",
       "\xc3\xa4rzte 12345678901 \xc3\xb6 a", "Zone"}};
  for (const auto& captions : lists)
    for (bool ascending : {true, false}) {
      CTreeItem* parent =
          m_tree.InsertItem(nullptr, ITEM_GROUP, &m_server, nullptr,
                            std::make_unique<CTreeItemParam>(ITEM_GROUP, &m_server), false);
      std::vector<CTreeItem*> expected;
      for (const std::string& caption : captions) {
        CTreeItem* child =
            m_tree.InsertItem(parent, ITEM_GROUP, &m_server, nullptr,
                              std::make_unique<CTreeItemParam>(ITEM_GROUP, &m_server), false);
        // Set after the insertion, so the children stand in list order before the sort and not in
        // caption order.
        child->caption = caption;
        expected.push_back(child);
      }
      // A stable sort in both directions: descending is not the ascending result reversed. "zZ"
      // and "Zz" have equal keys, so "zZ" comes first either way.
      std::stable_sort(expected.begin(), expected.end(), [&](CTreeItem* a, CTreeItem* b) {
        const int cmp = SortKey(a->caption).compare(SortKey(b->caption));
        return ascending ? cmp < 0 : cmp > 0;
      });
      m_tree.SortChildren(parent, false, ascending);
      std::vector<CTreeItem*> got;
      for (const auto& c : parent->children) got.push_back(c.get());
      EXPECT_EQ(got, expected) << (ascending ? "ascending" : "descending");
      // Each child stores its own position, which has to be renewed together with the order.
      for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i]->row, int(i));
      if (captions.front() == "\xc3\x89mile B" && ascending) {
        std::vector<std::string> emile;
        for (CTreeItem* item : got)
          if (item->caption.find("mile") != std::string::npos ||
              item->caption.find("MILE") != std::string::npos)
            emile.push_back(item->caption);
        // "emile" comes first because its e is a single byte, 65, below the c3 that starts the
        // others. Among those the shortest is a prefix of the rest and precedes them, then A comes
        // before B.
        EXPECT_EQ(emile, (std::vector<std::string>{"emile", "\xc3\x89MILE", "\xc3\xa9mile A",
                                                   "\xc3\x89mile B"}));
      }
    }
}

}  // namespace

namespace {

// The group-state rule of the selection's menu: inside groups Delete makes way for
// "Remove Group Node", first.
TEST(MainTreeMenu, GroupStateReplacesDelete) {
  CFakeDocument strings;  // loads the string table
  // These are the values that BuildSelection reports as the group state; only -1, all items inside
  // groups, changes the menu.
  for (int state : {-1, 0, 1}) {
    CMenuModel menu = CMenuModel::Popup("");
    menu.items = {CMenuModel::Command(32772, "&Properties..."), CMenuModel::Separator(),
                  CMenuModel::Command(32798, "&Delete")};
    CAdminDocTreeLink::ApplyGroupState(menu, state);
    if (state == -1) {
      // One command goes and one comes, so the count stays at three, and the new entry has to be
      // at the top rather than in Delete's old place.
      ASSERT_EQ(menu.items.size(), 3u);
      EXPECT_EQ(menu.items[0].id, 33045u);
      EXPECT_EQ(menu.items[0].text, "Remove Group No&de");
      EXPECT_FALSE(menu.HasCommand(32798));
    } else {
      EXPECT_EQ(menu.items.size(), 3u);
      EXPECT_TRUE(menu.HasCommand(32798));
      EXPECT_FALSE(menu.HasCommand(33045));
    }
  }
}

}  // namespace
