// The main view offscreen: the model under QAbstractItemModelTester through the tree's
// updates, the delegate's pixels, greyed server items that stay selectable, and the
// context menu's group state.

#include "CMainTreeDelegate.h"
#include "CMainTreeModel.h"
#include "CMainView.h"
#include "GoldenFixture.h"
#include "DocumentHints.h"
#include "MainTreeImages.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMenu>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using namespace treetest;

class MainView : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildGoldenTables(m_tables);
    ASSERT_TRUE(m_tables.Load(m_server, "9001"));
    ApplyGoldenStatus(m_server);
    m_document.servers = {&m_server};
    m_view.SetTreeDocument(&m_document);
    m_view.resize(800, 600);
    m_view.OnInitialUpdate();
  }
  CTreeItem* ServerItem() { return m_view.Tree().FindServerItem(&m_server); }
  CTreeItem* First(const std::string& key) {
    return m_view.Tree().FindItem(ServerItem(), key.c_str(), 0, &m_server, -1, true);
  }
  QModelIndex IndexOf(CTreeItem* item, int column = 0) {
    return m_view.Model().IndexOf(item, column);
  }
  CBaseData& UpdateRow(CTables& t, int16_t table, const uint8_t* stored, const Fields& changes) {
    CBaseData& out = t.Table(table);
    out.AddRecord(stored);
    out.BuildKeys(true);
    for (const auto& [name, value] : changes) SetField(out, name, value);
    return out;
  }
  bool Send(CTables& t, int16_t action) {
    return Deliver(m_server, m_view.Tree(), t.Message(), action);
  }
  // Paints one cell with the view's delegate.
  QImage Paint(const QModelIndex& index, bool selected = false) {
    QImage image(300, 24, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 24);
    option.font = m_view.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.palette = m_view.palette();
    option.widget = &m_view.TreeView();
    if (selected) option.state |= QStyle::State_Selected;
    m_view.Delegate().paint(&painter, option, index);
    return image;
  }

  CKernelData m_server;
  CTables m_tables;
  CFakeDocument m_document;
  CMainView m_view;
};

TEST_F(MainView, ModelStaysConsistentThroughUpdates) {
  QAbstractItemModelTester tester(&m_view.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  int resets = 0, inserts = 0, removes = 0, changes = 0;
  QObject::connect(&m_view.Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&m_view.Model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
  QObject::connect(&m_view.Model(), &QAbstractItemModel::rowsRemoved, [&] { ++removes; });
  QObject::connect(&m_view.Model(), &QAbstractItemModel::dataChanged, [&] { ++changes; });
  m_view.TreeView().expandAll();

  CTables add;
  add.Node("2050", "Desk New", 0x200, {{"StrIPAddress", "10.0.1.50"}});
  ASSERT_TRUE(Send(add, 1));
  CTables rename;
  UpdateRow(rename, 76, m_server.FindRecord("2000", 76), {{"Number", "2099"}});
  ASSERT_TRUE(Send(rename, 2));
  CTables del;
  UpdateRow(del, 76, m_server.FindRecord("2900", 76), {});
  ASSERT_TRUE(Send(del, 3));
  CTables login;
  UpdateRow(login, 71, m_server.GetTable(71)->GetRecord(0), {{"Status", "3"}});
  ASSERT_TRUE(Send(login, 2));
  m_document.changes = {{"2001", 2}};
  m_view.OnUpdate(nullptr, 10, &m_server);
  m_document.changes = {{"2001", 1}};
  m_view.OnUpdate(nullptr, 12, &m_server);
  m_view.OnUpdate(nullptr, 8, &m_server);
  CTables reload;
  BuildGoldenTables(reload);
  m_server.ResetData();
  ASSERT_TRUE(Send(reload, 1));
  m_view.OnUpdate(nullptr, 4, &m_server);
  m_view.OnUpdate(nullptr, 2, &m_server);
  m_view.OnUpdate(nullptr, 1, &m_server);
  EXPECT_EQ(resets, 0);  // only hint 11 and the first fill reset
  EXPECT_GT(inserts, 0);
  EXPECT_GT(removes, 0);
  EXPECT_GT(changes, 0);
  m_view.OnUpdate(nullptr, 11, &m_server);
  EXPECT_EQ(resets, 1);
}

// A server's first load reaches the view as one insertion below the server, with the server
// row kept expanded, and gives the tree a fill of the same tables gives.
TEST_F(MainView, FirstLoadIsOneInsertionOfTheFilledTree) {
  QTreeView& view = m_view.TreeView();
  const QModelIndex server = IndexOf(ServerItem());
  view.expand(server);
  m_server.ResetData();
  m_view.OnUpdate(nullptr, HINT_SERVER_DISCONNECTED, &m_server);
  ASSERT_TRUE(ServerItem()->children.empty());
  QAbstractItemModelTester tester(&m_view.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  // The nodes come in one insertion, the first; the groups and login requests of the same
  // message follow item by item, as any later rows do.
  std::vector<std::pair<QModelIndex, int>> inserts;  // (parent, rows)
  QObject::connect(&m_view.Model(), &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex& parent, int first, int last) {
                     inserts.emplace_back(parent, last - first + 1);
                   });
  CTables load;
  BuildGoldenTables(load);
  ASSERT_TRUE(Send(load, 1));
  ASSERT_FALSE(inserts.empty());
  EXPECT_EQ(inserts.front().first, server);
  EXPECT_GT(inserts.front().second, 3);
  EXPECT_LT(inserts.size(), 10u);
  EXPECT_GT(m_view.Tree().ItemCount(), 40u);
  EXPECT_GT(ServerItem()->children.size(), 3u);
  EXPECT_EQ(MisplacedItems(m_view.Tree().Root()), 0u);
  EXPECT_TRUE(view.isExpanded(server));
  EXPECT_EQ(view.model()->rowCount(server), int(ServerItem()->children.size()));

  CMainTree filled(&m_document);
  filled.Fill();
  EXPECT_EQ(m_view.Tree().Dump(), filled.Dump());
}

TEST_F(MainView, HeadingsWidthsAndFilterHeading) {
  const QAbstractItemModel& model = m_view.Model();
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Video Conferencing Item");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Number/Address");
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Connection State");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignCenter));
  EXPECT_EQ(m_view.TreeView().header()->sectionSize(1), 120);
  EXPECT_EQ(m_view.TreeView().header()->sectionSize(2), 180);
  EXPECT_EQ(m_view.TreeView().selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(m_view.property("contextHelpId").toInt(), 3);
  m_document.filterId = 2;
  m_view.OnUpdate(nullptr, 11, nullptr);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Systems in a call (filter is active)");
  EXPECT_TRUE(m_view.TreeView().header()->font().bold());
  m_document.filterId = 1;
  m_view.OnUpdate(nullptr, 11, nullptr);
  EXPECT_FALSE(m_view.TreeView().header()->font().bold());
}

// The delegate's pixels: greyed server image, overlay 1, inverse background of the
// "Login Requests" folder, the outdated disc and the line bars.
TEST_F(MainView, DelegateDrawsImagesAndStyles) {
  auto isGrey = [](QRgb c) { return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); };
  auto countWhere = [](const QImage& image, QRect box, const std::function<bool(QRgb)>& test) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
  };
  const QRect firstImage(1, 4, 16, 16);

  CTreeItem* server = ServerItem();
  server->disabled = false;
  QImage colored = Paint(IndexOf(server));
  server->disabled = true;
  QImage greyed = Paint(IndexOf(server));
  EXPECT_GT(countWhere(colored, firstImage, [&](QRgb c) { return !isGrey(c); }), 20);
  EXPECT_EQ(countWhere(greyed, firstImage, [&](QRgb c) { return !isGrey(c); }), 0);

  auto differing = [](const QImage& a, const QImage& b, QRect box) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return n;
  };
  // Not logged in: overlay 1 over the lower left of the image, the rest as it was.
  CTreeItem* gateway = First("7000");
  ASSERT_EQ(gateway->overlay, 1);
  QImage withOverlay = Paint(IndexOf(gateway));
  gateway->overlay = 0;
  QImage withoutOverlay = Paint(IndexOf(gateway));
  gateway->overlay = 1;
  EXPECT_GT(differing(withOverlay, withoutOverlay, QRect(1, 12, 8, 8)), 8);
  EXPECT_EQ(differing(withOverlay, withoutOverlay, QRect(1, 4, 16, 8)), 0);

  // Inverse background: blue text on its complement (yellow).
  CTreeItem* folder = m_view.Tree().FindItem(
      ServerItem(), nullptr, ITEM_GROUP_FLAG | ITEM_LOGIN_REQUEST, &m_server, -1, false);
  QImage inverse = Paint(IndexOf(folder));
  EXPECT_EQ(inverse.pixel(290, 2), qRgb(255, 255, 0));
  EXPECT_GT(countWhere(inverse, QRect(40, 0, 200, 24),
                       [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60; }),
            5);

  // The outdated mark (a disc with an exclamation mark) comes before the item image.
  CTreeItem* desk = First("2001");
  desk->stateImage = 0;
  QImage plain = Paint(IndexOf(desk));
  desk->stateImage = 3;
  QImage disc = Paint(IndexOf(desk));
  EXPECT_GT(countWhere(disc, firstImage, [&](QRgb c) { return !isGrey(c); }), 20);
  EXPECT_GT(differing(disc, plain, QRect(19, 4, 16, 16)), 20);  // the item image moved right

  // Line bars: line 1 light red, line 2 light green, line 3 light blue.
  desk->stateImage = 1;
  desk->param->m_lineStates = 1 | (2 << 2) | (3 << 4);
  QImage bars = Paint(IndexOf(desk));
  EXPECT_EQ(bars.pixel(3, 14), qRgb(0xFF, 0x80, 0x80));
  EXPECT_EQ(bars.pixel(8, 14), qRgb(0x80, 0xFF, 0x80));
  EXPECT_EQ(bars.pixel(13, 14), qRgb(0x80, 0x80, 0xFF));

  // Both sizes of the item images are drawn.
  EXPECT_EQ(MainTreeImages::Item(13, 16).size(), QSize(16, 16));
  EXPECT_EQ(MainTreeImages::Item(13, 32).size(), QSize(32, 32));
}

TEST_F(MainView, GreyedServerItemIsSelectableAndDoubleClickReachesTheView) {
  m_server.SetConnected(false);
  m_view.OnUpdate(nullptr, 3, &m_server);
  CTreeItem* server = ServerItem();
  ASSERT_TRUE(server->disabled);
  const QModelIndex index = IndexOf(server);
  EXPECT_TRUE(m_view.Model().flags(index) & Qt::ItemIsEnabled);
  EXPECT_TRUE(m_view.Model().flags(index) & Qt::ItemIsSelectable);
  m_view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
  const QPoint center = m_view.TreeView().visualRect(index).center();
  QTest::mouseClick(m_view.TreeView().viewport(), Qt::LeftButton, {}, center);
  ASSERT_EQ(m_view.Tree().Selection().size(), 1u);
  EXPECT_EQ(m_view.Tree().Selection()[0], server);
  QTest::mouseDClick(m_view.TreeView().viewport(), Qt::LeftButton, {}, center);
  EXPECT_EQ(m_view.LastActivatedItem(), server->id);
}

TEST_F(MainView, ContextMenuCarriesTheGroupState) {
  m_view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
  // Nothing selected: menu 510 with "Login To New ZLM".
  m_view.TreeView().clearSelection();
  m_view.ShowContextMenuAt(QPoint(5, 5));
  ASSERT_NE(m_view.EmptySelectionMenu(), nullptr);
  ASSERT_EQ(m_view.EmptySelectionMenu()->actions().size(), 1);
  EXPECT_EQ(m_view.EmptySelectionMenu()->actions()[0]->data().toUInt(), 32787u);
  m_view.EmptySelectionMenu()->close();
  EXPECT_EQ(m_document.menus, 0);

  // An item inside a group: group state -1; mixed with one outside: 0.
  CTreeItem* inGroup = First("2000");
  m_view.TreeView().expandAll();
  m_view.TreeView().selectionModel()->select(
      IndexOf(inGroup), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  m_view.ShowContextMenuAt(QPoint(5, 5));
  EXPECT_EQ(m_document.menus, 1);
  EXPECT_EQ(m_document.lastGroupState, -1);
  std::vector<CTreeItem*> both;
  m_view.Tree().FindItem(ServerItem(), "2000", 0, &m_server, -1, true, &both);
  ASSERT_EQ(both.size(), 2u);
  m_view.TreeView().selectionModel()->select(
      IndexOf(both[1]), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  m_view.ShowContextMenuAt(QPoint(5, 5));
  EXPECT_EQ(m_document.lastGroupState, 0);

  // BuildSelection with folder expansion from the view's selection.
  m_view.TreeView().selectionModel()->select(
      IndexOf(both[1]->parent), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  CNodeSelection selection;
  m_view.Tree().BuildSelection(selection, true, false);
  EXPECT_EQ(selection.GetCount(), 3);
}

// The view keeps the order of the selection; rows removed meanwhile leave it without being
// read again (under the address sanitizer a removed item read here is a use after free).
TEST_F(MainView, RemovedRowsLeaveTheSelectionOrder) {
  m_view.TreeView().expandAll();
  std::vector<CTreeItem*> anna;
  m_view.Tree().FindItem(ServerItem(), "2000", 0, &m_server, -1, true, &anna);
  ASSERT_EQ(anna.size(), 2u);
  QItemSelectionModel* selection = m_view.TreeView().selectionModel();
  selection->select(IndexOf(First("2001")),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  for (CTreeItem* item : anna)
    selection->select(IndexOf(item), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(m_view.Tree().Selection().size(), 3u);

  CTables del;
  UpdateRow(del, kNodeBaseTableId, m_server.FindRecord("2000", kNodeBaseTableId), {});
  ASSERT_TRUE(Send(del, 3));
  ASSERT_EQ(First("2000"), nullptr);
  // Another row joins the selection: the order holds the rows still there.
  CTreeItem* cleo = First("2002");
  selection->select(IndexOf(cleo), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(m_view.Tree().Selection().size(), 2u);
  EXPECT_EQ(m_view.Tree().Selection()[0], First("2001"));
  EXPECT_EQ(m_view.Tree().Selection()[1], cleo);

  // A reload takes every row below the server item with the selected ones deep inside it;
  // then the server item alone is selected.
  m_view.OnUpdate(nullptr, HINT_SERVER_RELOAD, &m_server);
  ASSERT_TRUE(ServerItem()->children.empty());
  selection->select(IndexOf(ServerItem()), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(m_view.Tree().Selection().size(), 1u);
  EXPECT_EQ(m_view.Tree().Selection()[0], ServerItem());
}

// Rows without children say so (the view keeps no expanded state for them); a row that
// loses its children and gets one back shows as expanded as it was.
TEST_F(MainView, LeavesNeverHaveChildrenAndARefilledRowStaysExpanded) {
  QAbstractItemModelTester tester(&m_view.Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  QTreeView& view = m_view.TreeView();
  // The first column takes the width the view is shown with.
  m_view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
  CTreeItem* gateway = First("7100");
  ASSERT_NE(gateway, nullptr);
  ASSERT_EQ(gateway->children.size(), 1u);
  CTreeItem* service = gateway->children.front().get();
  EXPECT_FALSE(m_view.Model().flags(IndexOf(gateway)) & Qt::ItemNeverHasChildren);
  EXPECT_TRUE(m_view.Model().flags(IndexOf(service)) & Qt::ItemNeverHasChildren);
  EXPECT_TRUE(m_view.Model().flags(IndexOf(gateway, 1)) & Qt::ItemNeverHasChildren);
  EXPECT_TRUE(m_view.Model().flags(IndexOf(gateway)) & Qt::ItemIsEnabled);
  EXPECT_TRUE(m_view.Model().flags(IndexOf(service)) & Qt::ItemIsSelectable);

  view.expandAll();
  const QPersistentModelIndex gatewayIndex = IndexOf(gateway);
  EXPECT_TRUE(view.isExpanded(gatewayIndex));
  EXPECT_TRUE(view.visualRect(IndexOf(service)).isValid());

  // The service goes: the gateway is a leaf, and the view lays its rows out again.
  CTables del;
  UpdateRow(del, 76, m_server.FindRecord("7101", 76), {});
  ASSERT_TRUE(Send(del, 3));
  ASSERT_TRUE(gateway->children.empty());
  EXPECT_TRUE(m_view.Model().flags(gatewayIndex) & Qt::ItemNeverHasChildren);
  EXPECT_TRUE(view.visualRect(gatewayIndex).isValid());

  // It comes back below its gateway, which shows it without being expanded again.
  CTables add;
  add.Node("7101", "Accord Service", 0x20000000, {{"ParentUniqueID", "710"}});
  ASSERT_TRUE(Send(add, 1));
  ASSERT_EQ(gateway->children.size(), 1u);
  const QModelIndex back = IndexOf(gateway->children.front().get());
  EXPECT_FALSE(m_view.Model().flags(gatewayIndex) & Qt::ItemNeverHasChildren);
  EXPECT_TRUE(view.isExpanded(gatewayIndex));
  EXPECT_TRUE(view.visualRect(back).isValid());
  EXPECT_EQ(view.indexBelow(gatewayIndex), back);

  // The same without the sort that follows the tree's insertions (it lays every row out).
  CMainTreeModel& model = m_view.Model();
  model.BeginRemoveItems(gateway, 0, 0);
  std::unique_ptr<CTreeItem> kept = std::move(gateway->children.front());
  gateway->children.clear();
  model.EndRemoveItems();
  EXPECT_TRUE(view.visualRect(gatewayIndex).isValid());
  model.BeginInsertItems(gateway, 0, 0);
  gateway->children.push_back(std::move(kept));
  model.EndInsertItems();
  EXPECT_TRUE(view.visualRect(back).isValid());
  EXPECT_EQ(view.indexBelow(gatewayIndex), back);
}

// The tree takes the window's width; the text columns fit their contents once the first
// server has filled the tree, and the server's summary widens its column as it grows.
TEST_F(MainView, ColumnsUseTheWidthAndFitTheirTexts) {
  QTreeView& view = m_view.TreeView();
  QHeaderView* header = view.header();
  m_view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_view));
  view.expandAll();
  EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Stretch);
  EXPECT_EQ(header->length(), view.viewport()->width());
  EXPECT_EQ(header->sectionSize(1), 120);
  EXPECT_EQ(header->sectionSize(2), 180);
  const int wide = header->sectionSize(0);
  m_view.resize(1000, 600);
  QCoreApplication::processEvents();
  EXPECT_GT(header->sectionSize(0), wide + 150);
  EXPECT_EQ(header->length(), view.viewport()->width());

  // The first database message that leaves nodes in the tree: the columns fit.
  CTables change;
  UpdateRow(change, 76, m_server.FindRecord("2001", 76),
            {{"Number", "20011122233344"}, {"StrIPAddress", "192.168.100.200"}});
  std::vector<uint8_t> bytes = kdtest::Wire(change.Message(), 2);
  ASSERT_TRUE(m_server.ParseDatabaseMessage(bytes.data(), bytes.size()));
  m_view.OnUpdate(nullptr, HINT_DB_BEFORE, &m_server);
  ASSERT_TRUE(m_server.ApplyLastMessage());
  m_view.OnUpdate(nullptr, HINT_DB_AFTER, &m_server);
  const QFontMetrics metrics(m_view.font());
  int widestNumber = 0;
  for (QModelIndex i = view.indexAt(QPoint(1, 1)); i.isValid(); i = view.indexBelow(i))
    widestNumber =
        std::max(widestNumber, metrics.horizontalAdvance(i.siblingAtColumn(1).data().toString()));
  EXPECT_GT(widestNumber, metrics.horizontalAdvance("20011122233344 (192.168.100.200)") - 1);
  EXPECT_GE(header->sectionSize(1), widestNumber);
  EXPECT_EQ(header->length(), view.viewport()->width());

  // A longer summary on the server's row is never cut.
  CTreeItem* server = ServerItem();
  server->param->m_stateText =
      "12 calls : 9216 Kbps. 3 Multicast Sessions: 2304 Kbps. 14 ISDN Calls and some more";
  m_view.Model().ItemChanged(server);
  QFont bold = m_view.font();
  bold.setBold(true);
  EXPECT_GT(header->sectionSize(2), QFontMetrics(bold).horizontalAdvance(
                                        QString::fromStdString(server->param->m_stateText)));
}

// Dropping a gateway with its services on the node-status window shows the two entries of
// the menu resource; the second sends the selection with the children.
TEST_F(MainView, DropOnTheStatusWindowOffersTheMenuResource) {
  struct Target : maindrop::INodeStatusDropTarget {
    void PostMessage(unsigned, CNodeSelection* s, intptr_t) override { posted.push_back(s); }
    void SendMessage(unsigned, CNodeSelection* s, intptr_t) override { sent.push_back(s); }
    std::vector<CNodeSelection*> posted, sent;
  } target;
  m_view.SetNodeStatusDropTarget(&target);
  CTreeItem* gateway = First("7000");
  ASSERT_NE(gateway, nullptr);
  m_view.Tree().SetSelection({gateway});
  QStringList texts;
  QTimer::singleShot(50, [&] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      for (QAction* action : popup->actions()) texts << action->text();
      popup->setActiveAction(popup->actions().last());
      QTest::keyClick(popup, Qt::Key_Return);
    }
  });
  QTimer::singleShot(5000, [] {
    if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) popup->close();
  });
  m_view.TrackDragToNodeStatusMenu(10, 10);
  EXPECT_EQ(texts, (QStringList{"Add &Selected Items", "", "Add Selected Items with &Children"}));
  EXPECT_TRUE(target.posted.empty());
  ASSERT_EQ(target.sent.size(), 1u);
  EXPECT_EQ(target.sent[0], &m_view.DroppedSelectionWithChildren());
  EXPECT_EQ(target.sent[0]->GetCount(), 3);
  m_view.SetNodeStatusDropTarget(nullptr);
}

// A picture of the tree for a person to look at: build/screenshots/main_view.png.
TEST_F(MainView, SavesAScreenshot) {
  m_view.TreeView().expandAll();
  m_view.resize(700, 900);
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(m_view.grab().save(QString(SCREENSHOT_DIR) + "/main_view.png"));
}

}  // namespace
