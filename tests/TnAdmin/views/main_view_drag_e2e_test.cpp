// The main view's keys, drags and clipboard against two stand-in servers on 127.0.0.2 (two
// ports), driven by QTest's mouse and key events on the tree: what each gesture sends is read
// from the stand-ins' records of change sets. The window under the cursor is injected.

#include "AdminDocFixture.h"
#include "CCommandRouter.h"
#include "CMainTreeDelegate.h"
#include "CMainTreeModel.h"
#include "CMainView.h"
#include "IFilterCombo.h"
#include "ServerTables.h"
#include "MainTreeDrag.h"
#include "WindowMessageEvent.h"

#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace admindoc;
using Strings = std::vector<std::string>;

// The stand-in's record since its last clear, entries split.
Strings Recorded(zlmtest::RunningServer& server, const std::string& prefix = "change") {
  // The control channel answers with one string in which each entry stands in square brackets. The
  // loop cuts out the text between a '[' and the next ']' and goes on from the following '['; for
  // "[change tables 4:2][other]" the default prefix keeps just "change tables 4:2". An answer
  // without brackets gives an empty list.
  const std::string all = server.Control("recorded");
  Strings out;
  for (size_t at = all.find('['); at != std::string::npos; at = all.find('[', at + 1)) {
    const std::string entry = all.substr(at + 1, all.find(']', at) - at - 1);
    // rfind with position 0 tests the start of the entry only, so a prefix found further inside
    // does not count. A longer prefix such as "change keys" narrows the result to one kind of
    // line.
    if (entry.rfind(prefix, 0) == 0) out.push_back(entry);
  }
  return out;
}

// An in-memory filter combo: the document fills it through the interface, and the test reads
// entries and sets current directly. An index is a position in entries and is not checked, so
// GetItemData and GetLBText need one between 0 and GetCount() - 1.
class ListCombo : public IFilterCombo {
 public:
  bool IsInMainTreeFrame() const override { return true; }
  int GetCount() const override { return int(entries.size()); }
  void ResetContent() override { entries.clear(); }
  int AddString(const std::string& text, uint32_t data) override {
    entries.emplace_back(text, data);
    return int(entries.size()) - 1;
  }
  int GetCurSel() const override { return current; }
  void SetCurSel(int index) override { current = index; }
  uint32_t GetItemData(int index) const override { return entries[size_t(index)].second; }
  std::string GetLBText(int index) const override { return entries[size_t(index)].first; }
  bool GetDroppedState() const override { return false; }
  void SetRedraw(bool) override {}
  std::vector<std::pair<std::string, uint32_t>> entries;
  // -1 stands for no selection. ResetContent leaves this value alone, so whoever refills the list
  // must select again.
  int current = -1;
};

class MainViewStandIns : public AdminDocServerTest {
 protected:
  void SetUp() override {
    AdminDocServerTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function only; without this check the
    // lines below would run on a half-built fixture.
    if (HasFatalFailure()) return;
    // Server A's ISDN gateway stands outside any zone, so that it may be copied into one.
    ASSERT_EQ(zlm->Control("update NodeBase 7100 ParentUniqueID=-1"), "OK");
    ZlmServerOptions options;
    options.address = address;
    options.port = 0;
    options.nodes = 12;
    options.sysName = "ZLM Far";
    far = std::make_unique<zlmtest::RunningServer>(options);
    ASSERT_TRUE(far->started) << far->error;

    doc = &NewDoc();
    // The view is attached and shown before the logins, so it is there when the servers' data
    // arrives, and the mouse events later find real row positions.
    doc->AddView(&view);
    view.resize(900, 1400);
    view.OnInitialUpdate();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The answer has to be queued before the command that asks for it. The two logins differ only
    // in the port.
    prompt.Answer(Login());
    doc->OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CLoginPromptResult second = Login();
    second.port = far->Port();
    prompt.Answer(second);
    doc->OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    ASSERT_EQ(doc->GetServerCount(), 2);
    // The order of the logins decides which is which: the first server is zlm's, the second far's.
    // Every later check of a record relies on this pairing.
    a = doc->GetServers()[0];
    b = doc->GetServers()[1];
    ASSERT_TRUE(PumpUntil([&] { return LoggedIn(a) && LoggedIn(b); }));
    // Being logged in does not yet mean that the tree is filled, so the items which the tests use
    // are awaited as well.
    ASSERT_TRUE(PumpUntil([&] { return Item(a, "7100") && Item(b, "8200"); }));
    // The demo's administrative group 6200 gets its directory row, so the tree shows it.
    CDatabaseMsg directory;
    CHuntingGroupsDirData rows;
    rows.AddRecord();
    rows.SetText("HuntingGroupNumber", "6200");
    rows.SetByte("HuntingGroupType", 3);
    // The keys are built once the fields are set, and before the table is copied into the message.
    rows.BuildKeys(true);
    directory.AddTableCopy(&rows);
    ASSERT_TRUE(a->SendDBMessage(directory, DB_ADDNEW, 1041));
    // The row has to come back from the server into a's records before the tree is filled again,
    // or group 6200 would still be missing from it.
    ASSERT_TRUE(PumpUntil([&] { return a->FindRecord("6200", 59) != nullptr; }));
    view.Tree().Fill();
    ASSERT_NE(Item(a, "6200", ITEM_GROUP), nullptr) << view.Tree().Dump();
    // Fill rebuilds the items, so the branches are opened after it. The keypad test counts on
    // every branch being open at the start.
    view.TreeView().expandAll();
    // The drag gets a lambda that calls the member, not the member's present value, so a test can
    // assign another windowAt later without installing it again.
    view.Drag().SetWindowAt([this](const QPoint& global) { return windowAt(global); });
    windowAt = [this](const QPoint&) -> QWidget* { return view.TreeView().viewport(); };
    // The directory row sent above is a change set too; cleared last, the records hold only what a
    // test itself causes.
    zlm->Control("clear");
    far->Control("clear");
  }
  void TearDown() override {
    // The view is detached while the document still exists, and far goes only after the base has
    // taken down its part.
    doc->RemoveView(&view);
    AdminDocServerTest::TearDown();
    far.reset();
  }

  CTreeItem* Item(CKernelData* server, const char* key, ItemType type = 0) {
    // The search starts at the server's own item, which keeps the same key on the other server
    // out. The pointer belongs to the tree: after Fill or RemoveItem it must be looked up again.
    return view.Tree().FindItem(view.Tree().FindServerItem(server), key, type, server, -1, true);
  }
  QModelIndex Index(CTreeItem* item) { return view.Model().IndexOf(item, 0); }
  QPoint Center(CTreeItem* item) {
    // The point is in viewport coordinates and holds only until the next scroll. Since this call
    // may scroll, callers ask for a point just before they use it.
    view.TreeView().scrollTo(Index(item));
    return view.TreeView().visualRect(Index(item)).center();
  }
  void Select(const std::vector<CTreeItem*>& items) {
    QItemSelectionModel* model = view.TreeView().selectionModel();
    model->clearSelection();
    for (CTreeItem* item : items)
      model->select(Index(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The first item becomes the focused one, which the key commands act on. NoUpdate keeps the
    // selection made above; setting the current index any other way could reduce it to one row.
    if (!items.empty()) model->setCurrentIndex(Index(items.front()), QItemSelectionModel::NoUpdate);
  }
  QWidget* Viewport() { return view.TreeView().viewport(); }
  // Presses on `from`, moves past the drag distance and over `to`.
  void DragOver(CTreeItem* from, CTreeItem* to) {
    // The start point is taken before Center(to) can scroll the tree. The left button stays down
    // at the end, so the caller has to release it or cancel the drag.
    const QPoint start = Center(from);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, start);
    QTest::mouseMove(Viewport(), start + QPoint(0, 12));
    QTest::mouseMove(Viewport(), Center(to));
  }
  void Drop(CTreeItem* from, CTreeItem* to) {
    DragOver(from, to);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Center(to));
  }
  // The server's change sets: "change <action> <admin>", "change tables ...", "change keys ...".
  bool PumpUntilRecorded(zlmtest::RunningServer& server, size_t count) {
    // The count is of entries, not of change sets: one set writes separate lines for its action,
    // its tables and its keys. Waiting for 3 therefore waits for one whole set.
    return PumpUntil([&] { return Recorded(server).size() >= count; }, std::chrono::seconds(30));
  }

  std::unique_ptr<zlmtest::RunningServer> far;
  CAdminDoc* doc = nullptr;
  CKernelData* a = nullptr;
  CKernelData* b = nullptr;
  CMainView view;
  std::function<QWidget*(const QPoint&)> windowAt;
  zlmtest::FakeUserInteraction user;
};

TEST_F(MainViewStandIns, DeleteKeyRemovesOnlyMembershipsUnderAGroupAndNothingForMixedItems) {
  // A server and a node together: neither removed nor deleted, nothing asked.
  Select({view.Tree().FindServerItem(a), Item(a, "2000")});
  QTest::keyClick(&view.TreeView(), Qt::Key_Delete);
  // That nothing is sent cannot be awaited as a condition, so the event loop runs for a while to
  // give an unwanted change time to reach the record.
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(Recorded(*zlm).empty()) << zlm->Control("recorded");
  EXPECT_EQ(doc->GetServerCount(), 2);

  // Two members of administrative group 6200: their memberships go, the nodes stay.
  CTreeItem* group = Item(a, "6200", ITEM_GROUP);
  ASSERT_NE(group, nullptr) << view.Tree().Dump();
  ASSERT_GE(group->children.size(), 2u);
  Select({group->children[0].get(), group->children[1].get()});
  QTest::keyClick(&view.TreeView(), Qt::Key_Delete);
  ASSERT_TRUE(PumpUntilRecorded(*zlm, 3)) << zlm->Control("recorded");
  const Strings changes = Recorded(*zlm);
  EXPECT_EQ(changes[0], "change " + std::to_string(DB_DELETE) + " 9001");
  // Table 4 with two rows, one for each selected member.
  EXPECT_EQ(changes[1], "change tables 4:2");
  // Table 76 is the one keyed by node numbers, as in "change keys 76:2000" further down. The
  // leading space and the colon keep other numbers that contain 76 from matching.
  for (const std::string& c : changes) EXPECT_EQ(c.find(" 76:"), std::string::npos) << c;
}

TEST_F(MainViewStandIns, DoubleClickOnADisconnectedServerConnectsIt) {
  CNodeSelection selection;
  selection.Add(ITEM_SERVER, "", a);
  doc->DisconnectServers(selection);
  // The disconnect is complete for the view once the server's item has no children; only then is
  // the record cleared and the double click tried.
  ASSERT_TRUE(PumpUntil([&] { return view.Tree().FindServerItem(a)->children.empty(); }));
  zlm->Control("clear");
  // The connection object may be absent altogether, so it is tested before it is asked.
  auto connected = [&] { return a->GetConnection() && a->GetConnection()->IsConnected(); };
  ASSERT_FALSE(connected());
  // Asked again only when the first login's answer was not kept.
  prompt.Answer(Login());
  // QTest's double click comes without its first press: the press is clicked first.
  const QPoint server = Center(view.Tree().FindServerItem(a));
  QTest::mouseClick(Viewport(), Qt::LeftButton, {}, server);
  QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, server);
  // The connection, the login and the refilled tree follow one another, and the test waits for all
  // three.
  ASSERT_TRUE(PumpUntil([&] { return connected() && LoggedIn(a) && Item(a, "2000") != nullptr; }));
}

TEST_F(MainViewStandIns, FilterMessageHeadsTheTreeWithTheActiveFilter) {
  ListCombo combo;
  // The hook hands the filter message to the document, as the view alone has no access to the
  // combo's meaning. Returning false leaves any other message to the view.
  view.SetMessageHook(
      [this](unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result) {
        if (message != WM_VIEW_FILTER) return false;
        result = doc->OnFilterComboChange(*reinterpret_cast<IFilterCombo*>(lParam), wParam == 1);
        return true;
      });
  // With wParam 0 the document only fills the combo; with 1, below, it takes the selected entry as
  // the new filter. The combo lives on the stack, which works because the send returns after the
  // message is handled.
  SendWindowMessage(&view, WM_VIEW_FILTER, 0, reinterpret_cast<intptr_t>(&combo));
  const auto inCall = std::find_if(combo.entries.begin(), combo.entries.end(),
                                   [](const auto& e) { return e.first == "Systems In Call"; });
  ASSERT_NE(inCall, combo.entries.end());
  combo.current = int(inCall - combo.entries.begin());
  EXPECT_EQ(SendWindowMessage(&view, WM_VIEW_FILTER, 1, reinterpret_cast<intptr_t>(&combo)), 1);
  EXPECT_EQ(view.Model().headerData(0, Qt::Horizontal).toString(),
            "Systems In Call (filter is active)");
  EXPECT_TRUE(view.TreeView().header()->font().bold());
}

TEST_F(MainViewStandIns, KeypadSlashCollapsesBelowTheFocusedItemOnly) {
  CTreeItem* serverA = view.Tree().FindServerItem(a);
  CTreeItem* zone = Item(b, "8100");
  ASSERT_TRUE(view.TreeView().isExpanded(Index(zone)));
  Select({serverA});
  QTest::keyClick(&view.TreeView(), Qt::Key_Slash, Qt::KeypadModifier);
  EXPECT_FALSE(view.TreeView().isExpanded(Index(serverA)));
  // The zone inside the collapsed server must be closed itself, not just hidden by its parent;
  // server b's zone below shows that the other branch is untouched.
  EXPECT_FALSE(view.TreeView().isExpanded(Index(Item(a, "8100"))));
  EXPECT_TRUE(view.TreeView().isExpanded(Index(zone)));
  // Expand All brings back everything below the focused item.
  EXPECT_TRUE(view.OnCmdMsg(CMainView::ID_EXPAND_ALL));
  EXPECT_TRUE(view.TreeView().isExpanded(Index(Item(a, "8100"))));
}

TEST_F(MainViewStandIns, GatewayDroppedOnTheOtherServersZoneIsCopiedThere) {
  CTreeItem* gateway = Item(a, "7100");
  ASSERT_NE(gateway, nullptr);
  Select({gateway});
  ASSERT_TRUE(view.GetDragFlags() & maindrop::kDragZone);

  // Its own server's zone: the drag runs, the cursor refuses, nothing is sent.
  DragOver(gateway, Item(a, "8200"));
  ASSERT_TRUE(view.Drag().Running());
  EXPECT_EQ(view.Drag().CursorId(), maindrop::IDC_DROP_REFUSED);
  ASSERT_NE(view.Drag().Image(), nullptr);
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Center(Item(a, "8200")));
  EXPECT_FALSE(view.Drag().Running());
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(Recorded(*zlm).empty());
  EXPECT_TRUE(Recorded(*far).empty());

  // The other server's zone: allowed there, and the gateway is created on that server.
  Select({gateway});
  DragOver(gateway, Item(b, "8200"));
  EXPECT_EQ(view.Drag().CursorId(), maindrop::IDC_DROP_ALLOWED);
  EXPECT_EQ(view.Drag().DropTarget(), Item(b, "8200"));
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Center(Item(b, "8200")));
  ASSERT_TRUE(PumpUntilRecorded(*far, 1)) << far->Control("recorded");
  EXPECT_EQ(Recorded(*far)[0], "change " + std::to_string(DB_CREATENEW) + " 9001");
  // The drop copies: the gateway's own server receives no change.
  EXPECT_TRUE(Recorded(*zlm).empty());
  EXPECT_EQ(view.Drag().CursorId(), 0);
  EXPECT_EQ(view.Drag().Image(), nullptr);
}

TEST_F(MainViewStandIns, RightClickCancelsTheDragAndReachesNothingElse) {
  // A drag switches both display settings off and has to put back what it found. Running with on
  // and off tells a true restore from one that simply sets a fixed value.
  for (const bool highlight : {true, false}) {
    SCOPED_TRACE(highlight ? "row highlight on" : "row highlight off");
    view.Delegate().SetRowHighlight(highlight);
    view.TreeView().setAllColumnsShowFocus(highlight);
    CTreeItem* node = Item(a, "2000");
    Select({node});
    DragOver(node, Item(a, "6300", ITEM_BANDWIDTH_GROUP));
    ASSERT_TRUE(view.Drag().Running());
    EXPECT_FALSE(view.Delegate().RowHighlight());
    EXPECT_FALSE(view.TreeView().allColumnsShowFocus());
    const size_t selected = view.Tree().Selection().size();
    QTest::mousePress(Viewport(), Qt::RightButton, {},
                      Center(Item(a, "6300", ITEM_BANDWIDTH_GROUP)));
    EXPECT_FALSE(view.Drag().Running());
    EXPECT_EQ(view.Delegate().RowHighlight(), highlight);
    EXPECT_EQ(view.TreeView().allColumnsShowFocus(), highlight);
    // The right button neither selected the row under it nor opened a menu.
    EXPECT_EQ(view.Tree().Selection().size(), selected);
    EXPECT_EQ(view.Tree().Selection().front(), node);
    EXPECT_EQ(view.EmptySelectionMenu(), nullptr);
    // Both buttons are still down after the cancel. Releasing the left one over a valid group also
    // proves that the cancelled drag no longer drops.
    QTest::mouseRelease(Viewport(), Qt::RightButton, {},
                        Center(Item(a, "6300", ITEM_BANDWIDTH_GROUP)));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {},
                        Center(Item(a, "6300", ITEM_BANDWIDTH_GROUP)));
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(Recorded(*zlm).empty()) << zlm->Control("recorded");
  }
  // Escape ends a drag as well.
  CTreeItem* node = Item(a, "2000");
  Select({node});
  DragOver(node, Item(a, "8100"));
  ASSERT_TRUE(view.Drag().Running());
  QTest::keyClick(&view.TreeView(), Qt::Key_Escape);
  EXPECT_FALSE(view.Drag().Running());
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, Center(Item(a, "8100")));
}

TEST_F(MainViewStandIns, ATreeRebuiltDuringADragDropsNothing) {
  CTreeItem* node = Item(a, "2000");
  CTreeItem* bandwidth = Item(a, "6300", ITEM_BANDWIDTH_GROUP);
  ASSERT_TRUE(node && bandwidth);
  Select({node});
  // The drop point is computed before the rebuild, because the bandwidth pointer is no longer
  // valid after Fill.
  const QPoint drop = Center(bandwidth);
  DragOver(node, bandwidth);
  ASSERT_EQ(view.Drag().CursorId(), maindrop::IDC_DROP_ALLOWED);
  // The items under the drag go; the target is looked up again at the drop and is gone.
  view.Tree().Fill();
  QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, drop);
  EXPECT_FALSE(view.Drag().Running());
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(Recorded(*zlm).empty()) << zlm->Control("recorded");
}

TEST_F(MainViewStandIns, CopyAndPasteEnabling) {
  // The route has the view as its sole target, so the answer is the view's own. A command that
  // nobody answers counts as disabled.
  auto enabled = [&](unsigned id) {
    CCommandRoute route;
    route.targets[0] = &view;
    CCmdUI ui(id);
    CCommandRouter::QueryCommand(route, ui);
    return ui.m_enabled.value_or(false);
  };
  CTreeItem* gateway = Item(a, "7100");
  CTreeItem* node = Item(a, "2000");
  CTreeItem* zoneA = Item(a, "8100");
  CTreeItem* zoneB = Item(b, "8200");
  CTreeItem* groupA = Item(a, "6200", ITEM_GROUP);
  CTreeItem* bandwidthA = Item(a, "6300", ITEM_BANDWIDTH_GROUP);
  CTreeItem* bandwidthB = Item(b, "6300", ITEM_BANDWIDTH_GROUP);
  ASSERT_TRUE(gateway && node && zoneA && zoneB && groupA && bandwidthA && bandwidthB);

  Select({});
  EXPECT_FALSE(enabled(CMainView::ID_EDIT_COPY));
  Select({view.Tree().FindServerItem(a)});
  EXPECT_FALSE(enabled(CMainView::ID_EDIT_COPY));
  // Nothing copied yet: no Paste anywhere.
  Select({zoneB});
  EXPECT_FALSE(enabled(CMainView::ID_EDIT_PASTE));

  const struct {
    const char* name;
    CTreeItem* copied;
    CTreeItem* target;
    bool paste;
  } cases[] = {
      {"a gateway onto the other server's zone", gateway, zoneB, true},
      {"a gateway onto its own server's zone", gateway, zoneA, false},
      {"a gateway onto its own server's group", gateway, groupA, true},
      {"a gateway onto the other server's group", gateway, bandwidthB, false},
      {"a node onto its own bandwidth group", node, bandwidthA, true},
      {"a node onto the other server's bandwidth group", node, bandwidthB, false},
      {"a node onto the other server's zone", node, zoneB, false},
      {"a node onto a node", node, gateway, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Select({c.copied});
    ASSERT_TRUE(enabled(CMainView::ID_EDIT_COPY));
    EXPECT_TRUE(view.OnCmdMsg(CMainView::ID_EDIT_COPY));
    Select({c.target});
    EXPECT_EQ(enabled(CMainView::ID_EDIT_PASTE), c.paste);
    // Two targets at once take nothing.
    Select({c.target, zoneB == c.target ? zoneA : zoneB});
    EXPECT_FALSE(enabled(CMainView::ID_EDIT_PASTE));
  }
}

TEST_F(MainViewStandIns, PastedNodesArePinnedExactlyAndItemsGoneAreSkipped) {
  CTreeItem* bandwidth = Item(a, "6310", ITEM_BANDWIDTH_GROUP);
  ASSERT_NE(bandwidth, nullptr) << view.Tree().Dump();
  Select({Item(a, "2000"), Item(a, "2003")});
  ASSERT_TRUE(view.OnCmdMsg(CMainView::ID_EDIT_COPY));
  // A later copy that may only go to a bandwidth group or the status view (items of two
  // servers) replaces them all the same.
  Select({Item(a, "2001"), Item(b, "2002")});
  ASSERT_EQ(view.GetDragFlags(), maindrop::kDragBandwidth);
  ASSERT_TRUE(view.OnCmdMsg(CMainView::ID_EDIT_COPY));
  Select({bandwidth});
  ASSERT_TRUE(view.OnCmdMsg(CMainView::ID_EDIT_PASTE));
  ASSERT_TRUE(PumpUntilRecorded(*zlm, 3)) << zlm->Control("recorded");
  // The whole line is compared, so 2000 or 2003 left over from the first copy would fail it, as
  // would 2002, which belongs to the other server.
  EXPECT_EQ(Recorded(*zlm, "change keys")[0], "change keys 76:2001");

  // The copied items go with a rebuild of the tree; the one made again is another item.
  zlm->Control("clear");
  Select({Item(a, "2000"), Item(a, "2003")});
  ASSERT_TRUE(view.OnCmdMsg(CMainView::ID_EDIT_COPY));
  // Just one of the two copied items is taken from the tree; the paste must go on with 2000 alone.
  view.Tree().RemoveItem(Item(a, "2003"), false);
  Select({bandwidth});
  ASSERT_TRUE(view.OnCmdMsg(CMainView::ID_EDIT_PASTE));
  ASSERT_TRUE(PumpUntilRecorded(*zlm, 3)) << zlm->Control("recorded");
  EXPECT_EQ(Recorded(*zlm, "change keys")[0], "change keys 76:2000");

  zlm->Control("clear");
  Select({Item(a, "2000")});
  ASSERT_TRUE(view.OnCmdMsg(CMainView::ID_EDIT_COPY));
  view.Tree().Fill();
  view.TreeView().expandAll();
  // The group is looked up again, since the earlier pointer went with the rebuild. Node 2000 is
  // back in the tree too, but as a new item, so the copied one no longer counts.
  Select({Item(a, "6310", ITEM_BANDWIDTH_GROUP)});
  // The result is left unchecked on purpose: whether the command is refused or does nothing, only
  // an empty record matters.
  view.OnCmdMsg(CMainView::ID_EDIT_PASTE);
  PumpFor(std::chrono::milliseconds(200));
  EXPECT_TRUE(Recorded(*zlm).empty()) << zlm->Control("recorded");
}

}  // namespace
