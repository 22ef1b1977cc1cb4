// The table views in a window: layout commands and their Undo shared by the views of one
// kind on two servers, a value edit's Undo in its own view only, a refused send keeping the
// record in edit with Refresh off, and closing with an edit that cannot be stored.
#include "CAdminDoc.h"
#include "CBaseTableStylesDialog.h"
#include "CColumnFormatDialog.h"
#include "CDisplayPropertiesDialog.h"
#include "CDialogBuilder.h"
#include "CGXSharedBrowseParam.h"
#include "CGridFindDialog.h"
#include "CGridItemDelegate.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CRecordTableModel.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "GridLayoutResources.h"
#include "KernelDataFixtures.h"
#include "RecordFields.h"
#include "TableViewColumns.h"
#include "TableViews.h"

#include "link/CAdminKernelConnection.h"
#include "tables/ServerTableFactory.h"

#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPrinter>
#include <QScrollBar>
#include <QHeaderView>

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace {

// A view whose document lets every server command run.
class TestPbxView : public CMitelPBXView {
 public:
  using CMitelPBXView::CMitelPBXView;
  bool allow = true;

 protected:
  // The command id is ignored, so when a test sees a command switched off, the reason lies in the
  // view or in the server's level and not in the document.
  bool DocumentAllows(unsigned) const override { return allow; }
};

// Runs the table views without a network. Servers are filled by messages handed straight to them,
// and what a view would send goes to a recorder that accepts or refuses it. No echo comes back by
// itself, so a stored record keeps its old values in the server's copy unless a test delivers a
// message.
class TableView : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    // The sender is static, so this one lambda serves the views of every server in the test. It
    // captures the fixture, which is why TearDown has to put an empty one in its place.
    CBaseTableView::SetSender(
        [this](CKernelData*, CDatabaseMsg& changes, int16_t action, unsigned, std::string* error) {
          // Only the first table of a message is recorded.
          changes.MoveFirstTable();
          CBaseData* table = changes.GetCurrentTable();
          sent.push_back({action, table->GetRecordCount()});
          // The fields are read by their PBX names whatever table was sent. For login and Parapet
          // rows the tests therefore look at the action and the count, not at the texts.
          for (int i = 0; i < table->GetRecordCount(); ++i)
            sent.back().texts.push_back(
                {RecordFields::Text(*table, table->GetRecord(i), "Name"),
                 RecordFields::Text(*table, table->GetRecord(i), "IPAddress"),
                 RecordFields::Text(*table, table->GetRecord(i), "AccessCode"),
                 std::to_string(RecordFields::Int(*table, table->GetRecord(i), "Port"))});
          // One string both decides and explains: empty means the send succeeds, anything else
          // refuses it and becomes the error text the view gets. The send is recorded in either
          // case.
          if (!answer.empty() && error) *error = answer;
          return answer.empty();
        });
  }
  void TearDown() override {
    // The views go first, while the document, its servers and the sender are still there. Then the
    // static sender is emptied, because its captured pointer would outlive the fixture.
    views.clear();
    CBaseTableView::SetSender({});
  }

  // Builds a server that looks logged in as "admin" and holds two PBX records, then gives it to
  // the document. The level is not set directly: it comes from the administrator record in the
  // load, whose number matches the node number set here. A test changes the level later by
  // delivering another "admin" record.
  CKernelData* AddServer(int level) {
    auto server = std::make_unique<CKernelData>();
    server->SetUserName("admin");
    server->SetAdminNodeNumber("admin");
    server->ResetData();
    server->SetFirstLoadPending(true);
    CDatabaseMsg load;
    kdtest::AddAdmin(load, "admin", "", int8_t(level));
    auto pbx = CreateServerTable(73);
    for (const char* name : {"Main", "Branch"}) {
      // The buffer starts as zeros, so fields not set below stay empty or 0. Later tests count on
      // this: the access code in column 3 shows as empty and column 5 shows 0 for both records.
      std::vector<uint8_t> r(pbx->GetRecordLength(), 0);
      RecordFields::SetText(*pbx, r.data(), "Name", name);
      // The address is plain text made from the name, "10.0.0.Main" and "10.0.0.Branch". The two
      // differ, as the duplicate check on addresses requires, yet a search for "10.0.0." finds
      // both and one for "Main" matches name and address alike.
      RecordFields::SetText(*pbx, r.data(), "IPAddress", std::string("10.0.0.") + name);
      RecordFields::SetInt(*pbx, r.data(), "Port", 8000);
      pbx->AddRecord(r.data());
    }
    load.AddTableCopy(pbx.get());
    EXPECT_TRUE(kdtest::Deliver(*server, load, DB_ADDNEW));
    // Taken before the move below, which empties the unique_ptr. The document owns the server from
    // then on, so the pointer holds only until the server is removed.
    CKernelData* raw = server.get();
    EXPECT_EQ(raw->GetAdminLevel(), level);
    EXPECT_NE(raw->GetTable(73), nullptr);
    doc.AddServer(std::move(server));
    return raw;
  }

  // The fixture owns the view and the caller gets a plain pointer that is good until TearDown. The
  // view is shown because the tests of scrolling, panes and headings need real geometry.
  TestPbxView* Open(CKernelData* server) {
    auto view = std::make_unique<TestPbxView>();
    Attach(*view, server);
    view->resize(800, 300);
    view->show();
    views.push_back(std::move(view));
    return views.back().get();
  }

  // Delivers one record of a server table, its fields set by `fill`.
  template <class Fill>
  static bool DeliverRecord(CKernelData* server, int tableId, Fill fill) {
    // `fill` gets the table and a zeroed record of its length, so a test names only the fields it
    // cares about. The record arrives as DB_ADDNEW, the same way as the first load.
    auto table = CreateServerTable(tableId);
    std::vector<uint8_t> r(table->GetRecordLength(), 0);
    fill(*table, r.data());
    table->AddRecord(r.data());
    CDatabaseMsg load;
    load.AddTableCopy(table.get());
    return kdtest::Deliver(*server, load, DB_ADDNEW);
  }

  // A view of the test's own on the server, in the document.
  void Attach(CBaseTableView& view, CKernelData* server) {
    // The view needs its server and its place in the document before the initial update. Tests
    // that attach a view living on their own stack call RemoveView before it goes out of scope.
    view.SetServer(server);
    doc.AddView(&view);
    view.OnInitialUpdate();
  }

  static int Width(CBaseTableView* view, int column) {
    // ColumnWidth counts layout columns from 1, so model column 1 is asked for as 2. The layout's
    // `columns` vector, used further down, is indexed by the model column itself. The result is
    // the layout's own measure, so compare it with another layout width and not with the grid's
    // pixels.
    return static_cast<CGXSharedBrowseParam*>(view->Param())->Layout().ColumnWidth(column + 1);
  }

  zlmtest::FakeUserInteraction user;
  CAdminDoc doc;
  // Declared after `doc`, so that even without TearDown the views would be destroyed before the
  // document they are attached to.
  std::vector<std::unique_ptr<TestPbxView>> views;
  struct Send {
    int16_t action;
    int records;
    // Of each PBX record sent: name, address, node id, port.
    std::vector<std::array<std::string, 4>> texts = {};
  };
  // One entry for each call of the sender, in the order of the calls, refused ones included. An
  // empty list therefore proves that the view did not even try to send.
  std::vector<Send> sent;
  // Set by a test before the action that sends; it stays in force for all later sends of that
  // test.
  std::string answer;
};

TEST_F(TableView, AColumnWidthIsSharedAcrossServersAndOneUndoUndoesItInBoth) {
  CKernelData* a = AddServer(3);
  CKernelData* b = AddServer(3);
  TestPbxView* first = Open(a);
  TestPbxView* second = Open(b);
  // Watches the first view's model through the whole test and ends the program as soon as a signal
  // or index breaks the rules of Qt's item models.
  QAbstractItemModelTester tester(first->Model(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Each server has its own copy of the layout.
  EXPECT_NE(first->Param(), second->Param());
  EXPECT_EQ(a->GridLayouts().count("Mitel PBX"), 1u);
  EXPECT_EQ(b->GridLayouts().count("Mitel PBX"), 1u);
  // The low 16 bits carry 104 for this view, while the whole ids differ between the two servers,
  // so a layout id alone tells the two copies apart.
  EXPECT_EQ(first->LayoutId() & 0xFFFF, 104u);
  EXPECT_NE(first->LayoutId(), second->LayoutId());
  // Two measures are kept, the layout's width and the grid's pixels, since Undo has to bring back
  // both the stored value and what is on the screen.
  const int before = Width(second, 1);
  const int pixelsBefore = second->Grid().columnWidth(1);

  EXPECT_FALSE(doc.IsModified());
  first->SetColumnWidth(1, 300);
  EXPECT_TRUE(doc.IsModified());  // layouts are saved with the document
  EXPECT_EQ(Width(first, 1), Width(second, 1));
  EXPECT_NE(Width(second, 1), before);
  EXPECT_EQ(second->Grid().columnWidth(1), 300);

  // A drag of the column border in the other view is shared too.
  second->Grid().horizontalHeader()->resizeSection(2, 222);
  EXPECT_EQ(first->Grid().columnWidth(2), 222);

  // The drag in the second view was the last layout command, so Undo in the first view takes that
  // back in both. The next Undo reaches the width of 300 set on column 1 before it.
  first->Undo();
  EXPECT_NE(first->Grid().columnWidth(2), 222);
  EXPECT_NE(second->Grid().columnWidth(2), 222);
  first->Undo();
  EXPECT_EQ(Width(first, 1), before);
  EXPECT_EQ(Width(second, 1), before);
  EXPECT_EQ(second->Grid().columnWidth(1), pixelsBefore);
  // Redo is asked of the other view and replays the oldest undone command, the 300 of column 1,
  // which shows that the views share one order of layout commands.
  second->Redo();
  EXPECT_EQ(first->Grid().columnWidth(1), 300);

  // Zoom in one acts in both.
  first->ZoomIn();
  EXPECT_EQ(first->Zoom(), 110);
  EXPECT_EQ(second->Zoom(), 110);
  second->Undo();
  EXPECT_EQ(first->Zoom(), 100);
}

TEST_F(TableView, ARemovedServersViewLetsGoOfItsLayoutBeforeItCloses) {
  CKernelData* a = AddServer(3);
  CKernelData* b = AddServer(3);
  TestPbxView* gone = Open(a);
  TestPbxView* kept = Open(b);
  // The split and the frozen pane are opened first because each of them also holds on to the model
  // that goes away with the server.
  gone->ToggleSplit();
  ASSERT_NE(gone->SecondPane(), nullptr);
  // A layout changed directly, not through a command, takes effect in the window only with
  // ApplyLayout, and leaves nothing to undo.
  gone->Param()->Layout().frozenColumns = 1;
  gone->ApplyLayout();
  ASSERT_NE(gone->FrozenPane(), nullptr);
  CNodeSelection selection;
  selection.Add(ITEM_SERVER, "", a);
  user.ScriptAnswers({IDYES});
  ASSERT_EQ(doc.RemoveServers(selection), 1);
  // The server and its layout are deleted; the view (its frame closes later) shows nothing.
  EXPECT_EQ(gone->GetServer(), nullptr);
  EXPECT_EQ(gone->Param(), nullptr);
  EXPECT_EQ(gone->Grid().model(), nullptr);
  EXPECT_EQ(gone->SecondPane(), nullptr);
  EXPECT_EQ(gone->FrozenPane(), nullptr);
  EXPECT_EQ(gone->RecordBarText(), "Record 0 of 0");
  std::vector<CBaseGridView*> group;
  kept->GetLayoutViews(group);
  // The group holds just the remaining view. Were the other still in it, the zoom below would
  // reach into a layout that has been deleted.
  EXPECT_EQ(group, std::vector<CBaseGridView*>{kept});
  kept->ZoomIn();
  EXPECT_EQ(kept->Zoom(), 110);
  // Painting and the question whether the view may close both still happen between the server's
  // removal and the closing of the frame, so both must work with no model and no server.
  gone->Grid().grab();
  gone->OnQueryCloseView();
  // A server that comes next gets a model of its own.
  CKernelData* c = AddServer(3);
  // The new server may be allocated at the address of the deleted one, so a model still kept under
  // the old pointer would turn up here. Two rows show that the new server's own records are
  // displayed.
  TestPbxView* fresh = Open(c);
  EXPECT_NE(fresh->Model(), nullptr);
  EXPECT_EQ(fresh->Model()->Browser().RecordRowCount(), 2);
}

TEST_F(TableView, GrantingALoginAsksTheDocumentsNodeCreationAndSendsNoUpdate) {
  CKernelData* server = AddServer(3);
  ASSERT_TRUE(DeliverRecord(server, 71, [](CBaseData& table, uint8_t* r) {
    RecordFields::SetInt(table, r, "NodeTypeMask", 0x200);
    RecordFields::SetText(table, r, "LoginName", "alice");
    RecordFields::SetText(table, r, "StrIPAddress", "10.0.0.1");
    RecordFields::SetText(table, r, "StrMACAddress", "10.0.0.1");
    RecordFields::SetInt(table, r, "Status", 2);
  }));
  CLoginStatusView view;
  Attach(view, server);
  // Column 4 holds the login's status as text. Choosing the granted text is what turns storing
  // this row into a request for a node.
  ASSERT_TRUE(view.EditCell(view.Model()->index(0, 4), "Login Permission Granted"));
  // The document's grant asks first; Cancel adds nothing and keeps the row in edit.
  user.ScriptAnswers({IDCANCEL});
  // False means the record was not stored. The row has to stay in edit, so that the administrator
  // can try again or cancel.
  EXPECT_FALSE(view.FlushRecord(false));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text.rfind("Would you like to add", 0), 0u) << user.boxes[0].text;
  EXPECT_NE(user.boxes[0].text.find("alice (Address: 10.0.0.1)"), std::string::npos);
  EXPECT_TRUE(view.Model()->IsEditing());
  EXPECT_TRUE(sent.empty());
  // Any other change is a plain update.
  view.Model()->CancelEdit();
  // The cancel above matters: with the granted status still pending, this flush would carry both
  // changes and ask about the node again instead of sending one plain update.
  ASSERT_TRUE(view.EditCell(view.Model()->index(0, 2), "desk"));
  EXPECT_TRUE(view.FlushRecord(false));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, DB_UPDATE);
  doc.RemoveView(&view);
}

TEST_F(TableView, APageSetupReachesThePrintDeviceOfEveryViewOfTheKind) {
  TestPbxView* first = Open(AddServer(3));
  TestPbxView* second = Open(AddServer(3));
  QPrinter& device = first->PrintDevice();
  // PDF output makes the device independent of the printers installed on the machine, so the A5
  // page and its margins are accepted everywhere.
  device.setOutputFormat(QPrinter::PdfFormat);
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Landscape,
                                   QMarginsF(7, 8, 9, 10), QPageLayout::Millimeter));
  device.setColorMode(QPrinter::GrayScale);
  // Changing a view's device is local. Only SharePrintDevice below copies its page layout and
  // colour mode to the other views of the kind.
  EXPECT_NE(second->PrintDevice().pageLayout(), device.pageLayout());
  first->SharePrintDevice();
  EXPECT_EQ(second->PrintDevice().pageLayout(), device.pageLayout());
  EXPECT_EQ(second->PrintDevice().colorMode(), QPrinter::GrayScale);
  // Each view keeps a device of its own: a later change stays in its view until shared.
  second->PrintDevice().setPageOrientation(QPageLayout::Portrait);
  EXPECT_EQ(first->PrintDevice().pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(TableView, FrozenColumnsStayAtTheLeftWhileTheGridScrolls) {
  TestPbxView* view = Open(AddServer(3));
  EXPECT_EQ(view->FrozenPane(), nullptr);
  view->Param()->Layout().frozenColumns = 1;
  view->ApplyLayout();
  CGridTableView* frozen = view->FrozenPane();
  ASSERT_NE(frozen, nullptr);
  CGridTableView& grid = view->Grid();
  EXPECT_EQ(frozen->model(), grid.model());
  // With one model and one selection model the pane and the grid have the same current cell and
  // selection, so nothing has to be carried from one to the other.
  EXPECT_EQ(frozen->selectionModel(), grid.selectionModel());
  EXPECT_FALSE(frozen->isColumnHidden(0));
  // The pane is a second grid over the same columns with everything after the frozen count hidden.
  // A frozen count of 1 leaves column 0 alone visible.
  for (int c = 1; c < grid.model()->columnCount(); ++c) EXPECT_TRUE(frozen->isColumnHidden(c));
  view->SetColumnWidth(0, 150);
  EXPECT_EQ(frozen->columnWidth(0), 150);
  // The pane draws its own row headings, so it must cover the grid's row headings as well as the
  // 150 pixels of its column.
  EXPECT_EQ(frozen->width(), grid.verticalHeader()->width() + 150);
  // The grid scrolls both ways: the pane stays at the left and follows the rows.
  view->resize(300, 90);
  // The new size takes effect with the events. Until then the scroll bars have no range and the
  // checks below would scroll nowhere.
  QApplication::processEvents();
  grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
  EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
  // The pane sits just inside the grid's frame. It follows the grid up and down but must not move
  // when the grid scrolls sideways.
  EXPECT_EQ(frozen->x(), grid.frameWidth());
  ASSERT_GT(grid.verticalScrollBar()->maximum(), 0);
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  EXPECT_EQ(frozen->verticalScrollBar()->value(), grid.verticalScrollBar()->value());
  // A layout without frozen columns has no pane.
  view->Param()->Layout().frozenColumns = 0;
  view->ApplyLayout();
  EXPECT_EQ(view->FrozenPane(), nullptr);
}

TEST_F(TableView, FrozenRowsStayUnderTheHeadingsWhileTheGridScrolls) {
  TestPbxView* view = Open(AddServer(3));
  CGridTableView& grid = view->Grid();
  CRecordTableModel* model = view->Model();
  view->Param()->Layout().frozenRows = 1;
  view->ApplyLayout();
  CGridTableView* top = view->FrozenRowPane();
  ASSERT_NE(top, nullptr);
  // The corner pane exists only while both rows and columns are frozen; with rows alone there is
  // nothing to hold still in two directions.
  EXPECT_EQ(view->FrozenCornerPane(), nullptr);
  EXPECT_EQ(top->model(), grid.model());
  EXPECT_EQ(top->selectionModel(), grid.selectionModel());
  // A window two rows high: the grid scrolls both ways, the first row stays.
  view->resize(300, grid.horizontalHeader()->height() + 2 * grid.rowHeight(0) + 40);
  // There are three rows, two records and the append row, and the window has room for the
  // headings, two rows and 40 pixels. One row too many gives the vertical bar its range.
  QApplication::processEvents();
  EXPECT_EQ(top->y(), grid.frameWidth() + grid.horizontalHeader()->height());
  EXPECT_EQ(top->height(), grid.rowHeight(0));
  EXPECT_EQ(top->width(), grid.verticalHeader()->width() + grid.viewport()->width());
  ASSERT_GT(grid.verticalScrollBar()->maximum(), 0);
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  // The mirror image of the frozen columns: this pane stays at its first row while the grid
  // scrolls down, and follows the grid sideways.
  EXPECT_EQ(top->verticalScrollBar()->value(), 0);
  EXPECT_EQ(top->rowViewportPosition(0), 0);
  grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
  EXPECT_GT(grid.horizontalScrollBar()->value(), 0);
  EXPECT_EQ(top->horizontalScrollBar()->value(), grid.horizontalScrollBar()->value());
  // Moving to the row after the frozen one brings it out from under them.
  grid.setCurrentIndex(model->index(1, 0));
  // Qt would be content with row 1 anywhere in the viewport, even beneath the pane that lies over
  // its top. The row's top has to be at least the pane's height down to be seen.
  EXPECT_GE(grid.rowViewportPosition(1), top->height());
  // With frozen columns too, the corner holds still.
  view->Param()->Layout().frozenColumns = 1;
  view->ApplyLayout();
  ASSERT_NE(view->FrozenCornerPane(), nullptr);
  ASSERT_NE(view->FrozenPane(), nullptr);
  // The corner covers exactly where the two panes cross: as wide as the frozen columns with the
  // row headings, as high as the frozen rows.
  EXPECT_EQ(view->FrozenCornerPane()->width(), view->FrozenPane()->width());
  EXPECT_EQ(view->FrozenCornerPane()->height(), top->height());
  view->grab();
  view->Param()->Layout().frozenRows = 0;
  view->ApplyLayout();
  EXPECT_EQ(view->FrozenRowPane(), nullptr);
  EXPECT_EQ(view->FrozenCornerPane(), nullptr);
  EXPECT_NE(view->FrozenPane(), nullptr);
}

TEST_F(TableView, HeaderRowsShowTheLayoutsSpanningCells) {
  TestPbxView* view = Open(AddServer(3));
  auto* header = dynamic_cast<CGridHeaderView*>(view->Grid().horizontalHeader());
  ASSERT_NE(header, nullptr);
  const int single = header->sizeHint().height();
  // "Address" over columns 2 and 3 (layout columns count from 1), "PBX Name" over both rows.
  const GridHeaderCell address{0, 2, 1, 2, "Address"};
  // The values are first row, first column, rows, columns and text. So `address` lies in row 0
  // over layout columns 2 and 3, which are header sections 1 and 2, and `name` covers rows 0 and 1
  // of layout column 1, which is section 0.
  const GridHeaderCell name{0, 1, 2, 1, "PBX Name"};
  view->Param()->Layout().headerRows = 2;
  view->Param()->Layout().headerCells = {address, name};
  view->ApplyLayout();
  QApplication::processEvents();
  EXPECT_EQ(header->Rows(), 2);
  EXPECT_EQ(header->sizeHint().height(), 2 * single);
  const QRect spanning = header->CellRect(address);
  // Layout column 2 is section 1, because sections count from 0. The cell starts there and is as
  // wide as sections 1 and 2 together.
  EXPECT_EQ(spanning.x(), header->sectionViewportPosition(1));
  EXPECT_EQ(spanning.width(), header->sectionSize(1) + header->sectionSize(2));
  EXPECT_EQ(spanning.height(), header->height() / 2);
  // Each header row gets half the height in whole pixels. With an odd height the two rows are one
  // pixel short of the header, so the expected value is twice the half and not the full height.
  EXPECT_EQ(header->CellRect(name).height(), 2 * (header->height() / 2));
  // The split and frozen panes show the same header rows.
  view->ToggleSplit();
  ASSERT_NE(view->SecondPane(), nullptr);
  EXPECT_EQ(view->SecondPane()->Header().Cells(), header->Cells());
  view->Param()->Layout().frozenColumns = 1;
  view->ApplyLayout();
  ASSERT_NE(view->FrozenPane(), nullptr);
  EXPECT_EQ(view->FrozenPane()->Header().Rows(), 2);
  EXPECT_EQ(view->FrozenPane()->Header().Cells(), header->Cells());
  // A hidden column leaves the span; all hidden: no cell.
  auto hide = [&](int column) {
    // Indexed by the model column, from 0, unlike the header cells above, whose columns count from
    // 1.
    view->Param()->Layout().columns[size_t(column)].hidden = true;
    view->ApplyLayout();
  };
  // Section 2 is the right half of the "Address" cell, so the cell shrinks to section 1. Hiding
  // that one too leaves it no width at all.
  hide(2);
  EXPECT_EQ(header->CellRect(address).width(), header->sectionSize(1));
  hide(1);
  EXPECT_TRUE(header->CellRect(address).isEmpty());
  view->grab();  // paints the rows with the hidden columns
  // Back to one row.
  view->Param()->Layout().headerRows = 1;
  view->Param()->Layout().headerCells.clear();
  view->ApplyLayout();
  EXPECT_EQ(header->sizeHint().height(), single);
}

TEST_F(TableView, AValueEditsUndoActsInItsOwnViewOnly) {
  CKernelData* a = AddServer(3);
  CKernelData* b = AddServer(3);
  TestPbxView* first = Open(a);
  TestPbxView* second = Open(b);
  CRecordTableModel* m1 = first->Model();
  CRecordTableModel* m2 = second->Model();
  ASSERT_NE(m1, m2);
  first->SetColumnWidth(0, 150);  // a layout command below the edit
  // The width command has just marked the document as modified. The flag is cleared so that the
  // check below speaks for the value edits alone.
  doc.CDocument::SetModifiedFlag(false);
  ASSERT_TRUE(first->EditCell(m1->index(0, 0), "Renamed"));
  ASSERT_TRUE(second->EditCell(m2->index(1, 0), "Other"));
  EXPECT_FALSE(doc.IsModified());  // record values are the server's, not the document's
  EXPECT_EQ(m1->data(m1->index(0, 0)).toString(), "Renamed");
  // The edit in the second view is the newer one, yet this Undo takes back the first view's own
  // edit. Value edits belong to their view; layout commands belong to the whole kind.
  first->Undo();
  EXPECT_EQ(m1->data(m1->index(0, 0)).toString(), "Main");
  EXPECT_FALSE(m1->IsEditing());
  EXPECT_EQ(m2->data(m2->index(1, 0)).toString(), "Other");
  EXPECT_TRUE(m2->IsEditing());
  EXPECT_EQ(second->Grid().columnWidth(0), 150);  // the layout stays
}

TEST_F(TableView, ARefusedUpdateKeepsTheRowInEditAndRefreshOff) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  auto refresh = [&] {
    CCmdUI ui(CBaseTableView::ID_SERVER_REFRESH);
    view->OnUpdateCmdMsg(ui);
    // A command the view leaves alone counts as enabled, so only an explicit "off" reads as false
    // here.
    return ui.m_enabled.value_or(true);
  };
  EXPECT_TRUE(refresh());
  view->Grid().setCurrentIndex(model->index(0, 4));
  ASSERT_TRUE(view->EditCell(model->index(0, 4), "9000"));
  EXPECT_FALSE(refresh());
  answer = "The ZLM 127.0.0.2 failed to update your changes.\nError is: no";
  // The move to row 1 makes the view send row 0. The send is refused, so the error text is shown
  // and the current cell has to go back to row 0, whose record is still in edit.
  view->Grid().setCurrentIndex(model->index(1, 4));  // leaving the row stores it
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, DB_UPDATE);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, answer);
  EXPECT_TRUE(model->IsEditing());
  EXPECT_EQ(view->Grid().currentIndex().row(), 0);
  EXPECT_EQ(model->data(model->index(0, 4)).toString(), "9000");
  // Refresh stays off as long as a record is in edit, since reloading the rows would throw the
  // typed 9000 away.
  EXPECT_FALSE(refresh());
  // Undo Record ends it.
  view->OnCmdMsg(CBaseTableView::ID_UNDO_RECORD);
  EXPECT_FALSE(model->IsEditing());
  EXPECT_TRUE(refresh());
}

TEST_F(TableView, ClosingWithAnEditThatCannotBeStoredAsks) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  EXPECT_EQ(view->OnQueryCloseView(), 0);
  ASSERT_TRUE(view->EditCell(model->index(0, 1), "10.0.0.Branch"));  // another PBX's address
  // Answers are used up in order: OK for the message about the address, then No to closing the
  // window all the same.
  user.ScriptAnswers({IDOK, IDNO});
  // 1 keeps the window open and 0, as for the unedited view above, lets it close.
  EXPECT_EQ(view->OnQueryCloseView(), 1);
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].text,
            "There is already a PBX with such address. Please enter a different address.");
  EXPECT_EQ(user.boxes[1].text,
            "The changes you made in this view could not be saved.\nDo you "
            "still want to close this window? ");
  // The edit was kept after the No, so the same two boxes come again. Yes lets the window close
  // and the change is dropped without being sent.
  user.ScriptAnswers({IDOK, IDYES});
  EXPECT_EQ(view->OnQueryCloseView(), 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(TableView, BelowLevelThreeTheViewIsReadOnlyUntilTheLevelRises) {
  CKernelData* server = AddServer(2);
  TestPbxView* view = Open(server);
  CRecordTableModel* model = view->Model();
  // Two rows are the two records alone. At level 3 the same data gives three, with the append row
  // at the end.
  EXPECT_EQ(model->rowCount(), 2);  // no append row
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(view->EditCell(model->index(0, 0), "x"));
  // The own administrator's level arrives in a database message.
  CDatabaseMsg update;
  kdtest::AddAdmin(update, "admin", "", 3);
  ASSERT_TRUE(kdtest::Deliver(*server, update, DB_UPDATE));
  // Delivering the message changes the server's data only. The view takes up the new level when it
  // is told by this hint, as the test calls it by hand here.
  view->OnUpdate(nullptr, 7 /* HINT_DB_AFTER */, server);
  EXPECT_EQ(model->rowCount(), 3);
  EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(TableView, ATextWiderThanItsColumnHasItsToolTip) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  // The tip comes from the model, so a value still in edit has one too. At 40 pixels the text does
  // not fit; at 400 it does and the tip is empty.
  ASSERT_TRUE(view->EditCell(model->index(0, 0), "A rather long PBX name"));
  view->SetColumnWidth(0, 40);
  EXPECT_EQ(view->CellToolTip(model->index(0, 0)), "A rather long PBX name");
  view->SetColumnWidth(0, 400);
  EXPECT_EQ(view->CellToolTip(model->index(0, 0)), "");
}

TEST_F(TableView, SplitShowsTheSameEditInBothPanes) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  view->OnCmdMsg(CBaseGridView::ID_WINDOW_SPLIT);
  ASSERT_NE(view->SecondPane(), nullptr);
  EXPECT_EQ(view->SecondPane()->model(), model);
  ASSERT_TRUE(view->EditCell(model->index(1, 0), "Seen twice"));
  EXPECT_EQ(view->SecondPane()->model()->data(model->index(1, 0)).toString(), "Seen twice");
  view->SetColumnWidth(2, 123);
  EXPECT_EQ(view->SecondPane()->columnWidth(2), 123);
  // Each pane has its own current record, shown in the bar under it.
  QLabel* first = view->RecordBar(&view->Grid());
  QLabel* second = view->RecordBar(view->SecondPane());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->objectName(), "recordBar");
  EXPECT_EQ(second->objectName(), "secondRecordBar");
  view->Grid().setCurrentIndex(model->index(0, 0));
  view->SecondPane()->setCurrentIndex(model->index(1, 2));
  EXPECT_EQ(first->text(), "Record 1 of 2");
  // The total counts records, not rows: the append row makes three rows but the bar says 2.
  EXPECT_EQ(second->text(), "Record 2 of 2");
  EXPECT_TRUE(second->isVisibleTo(view));
  // Leaving the edited row in the second pane stores the record, as in the first.
  ASSERT_TRUE(model->IsEditing());
  // Both panes share one model and so one record in edit, row 1. The second pane moves its current
  // cell off that row, and that alone must store it.
  view->SecondPane()->setCurrentIndex(model->index(0, 2));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].texts[0][0], "Seen twice");
  EXPECT_FALSE(model->IsEditing());
  // The same command opens and closes the split. Closing removes the second pane together with its
  // bar, while the first bar keeps its own record.
  view->OnCmdMsg(CBaseGridView::ID_WINDOW_SPLIT);
  EXPECT_EQ(view->SecondPane(), nullptr);
  EXPECT_EQ(view->findChild<QLabel*>("secondRecordBar"), nullptr);
  EXPECT_EQ(first->text(), "Record 1 of 2");
}

TEST_F(TableView, PrintingPutsTheServersTitleInTheHeader) {
  CKernelData* server = AddServer(3);
  server->SetSysName("ZLM One");
  server->SetConnection(std::make_unique<CAdminKernelConnection>("127.0.0.2", nullptr));
  TestPbxView* view = Open(server);
  // The layout starts with a placeholder in the middle of the header. PrintTo replaces it in the
  // layout with the server's name and the address of its connection.
  EXPECT_EQ(view->Param()->Layout().properties.header[0][1], "Name (IP)");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The process id keeps test runs going on at the same time from writing to, or removing, each
  // other's file.
  const QString file = QDir::temp().filePath(QStringLiteral("grid_print_%1.pdf").arg(getpid()));
  printer.setOutputFileName(file);
  view->PrintTo(printer);
  EXPECT_EQ(view->Param()->Layout().properties.header[0][1], "ZLM One (127.0.0.2)");
  EXPECT_GT(QFileInfo(file).size(), 0);
  QFile::remove(file);
}

TEST_F(TableView, ColumnFormatNeedsWholeColumnsAndActsInEveryView) {
  TestPbxView* first = Open(AddServer(3));
  TestPbxView* second = Open(AddServer(3));
  auto enabled = [&] {
    CCmdUI ui(CBaseGridView::ID_FORMAT_COLUMNS);
    first->OnUpdateCmdMsg(ui);
    return ui.m_enabled.value_or(true);
  };
  first->Grid().setCurrentIndex(first->Model()->index(0, 3));
  // A single current cell is not enough; the command needs the column selected from top to bottom.
  EXPECT_FALSE(enabled());
  first->Grid().selectColumn(3);
  EXPECT_EQ(first->SelectedWholeColumns(), std::vector<int>{3});
  EXPECT_TRUE(enabled());
  // The arguments are the model columns, the width and whether to hide them. The column disappears
  // from the other server's view as well, since this is a layout command.
  first->FormatColumns({3}, 150, true);
  EXPECT_TRUE(second->Grid().isColumnHidden(3));
  EXPECT_TRUE(second->Param()->Layout().columns[3].hidden);
  second->Undo();
  EXPECT_FALSE(first->Grid().isColumnHidden(3));
  CColumnFormatDialog dialog(80, false);
  EXPECT_EQ(dialog.windowTitle(), "Column Format");
  EXPECT_EQ(dialog.Width(), 80);
  EXPECT_EQ(dialog.Style().included, 0u);  // nothing set: the standard style

  // A style for the column, filled from it and shown in every view of the kind.
  FindControl<QCheckBox>(&dialog, CColumnFormatDialog::IDC_BOLD)->setCheckState(Qt::Checked);
  // Entry 3 of the list is right alignment, as the data of the other view's model shows further
  // down.
  FindControl<QComboBox>(&dialog, CColumnFormatDialog::IDC_ALIGNMENT)->setCurrentIndex(3);
  dialog.SetBackColor(0x00FF00);
  const GridStyle style = dialog.Style();
  // A style carries only the attributes that were set, marked by bits in `included`. The rest come
  // from the standard style, so an untouched dialog must give 0.
  EXPECT_EQ(style.included, GridStyle::kBold | GridStyle::kAlignment | GridStyle::kBackColor);
  first->FormatColumns({1}, 120, false, style);
  CRecordTableModel* model = second->Model();
  EXPECT_EQ(model->data(model->index(0, 1), Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0, 255, 0));
  EXPECT_EQ(model->data(model->index(0, 1), Qt::TextAlignmentRole).value<Qt::Alignment>() &
                Qt::AlignHorizontal_Mask,
            Qt::AlignRight);
  EXPECT_TRUE(model->data(model->index(0, 1), Qt::FontRole).value<QFont>().bold());
  // The neighbouring column must keep its own background: the style belongs to column 1 and not to
  // the row.
  EXPECT_NE(model->data(model->index(0, 2), Qt::BackgroundRole).value<QBrush>().color(),
            QColor(0, 255, 0));
  // A dialog opened on a styled column has to give back the same style when nothing is touched, or
  // pressing OK would change the layout.
  CColumnFormatDialog again(120, false, second->Param()->Layout().columns[1].style);
  EXPECT_EQ(again.Style(), second->Param()->Layout().columns[1].style);
  FindControl<QPushButton>(&again, CColumnFormatDialog::IDC_STANDARD_COLORS)->click();
  EXPECT_FALSE(again.Style().Includes(GridStyle::kBackColor));
  second->Undo();
  EXPECT_EQ(first->Param()->Layout().columns[1].style.included, 0u);
}

TEST_F(TableView, DisplayPropertiesReachEveryViewOfTheKind) {
  TestPbxView* first = Open(AddServer(3));
  TestPbxView* second = Open(AddServer(3));
  CDisplayPropertiesDialog dialog(first->Param()->Layout().properties);
  FindControl<QCheckBox>(&dialog, CDisplayPropertiesDialog::IDC_GRID_LINES)->setChecked(false);
  FindControl<QSpinBox>(&dialog, CDisplayPropertiesDialog::IDC_ZOOM)->setValue(121);
  // Grid lines and zoom go in as one command, so the single Undo below brings back both the lines
  // and 100 percent.
  first->SetDisplayProperties(dialog.Properties());
  EXPECT_FALSE(second->Grid().showGrid());
  EXPECT_EQ(second->Zoom(), 121);
  first->Undo();
  EXPECT_TRUE(second->Grid().showGrid());
  EXPECT_EQ(first->Zoom(), 100);
}

TEST_F(TableView, MovingPastTheLastVisibleColumnBeepsAndSkipsHiddenOnes) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  // Column 5 is the last, so hiding it makes column 4 the end of the row. From column 3 the first
  // Right reaches 4; the second finds nothing visible beyond it, stays and beeps.
  view->Grid().selectColumn(5);
  view->FormatColumns({5}, 80, true);  // the last column hidden
  view->Grid().setFocus();
  view->Grid().setCurrentIndex(model->index(0, 3));
  QTest::keyClick(&view->Grid(), Qt::Key_Right);
  EXPECT_EQ(view->Grid().currentIndex().column(), 4);
  EXPECT_TRUE(user.beeps.empty());
  QTest::keyClick(&view->Grid(), Qt::Key_Right);
  EXPECT_EQ(view->Grid().currentIndex().column(), 4);
  EXPECT_EQ(user.beeps.size(), 1u);
}

TEST_F(TableView, DeletingSelectedRowsAsksOnceAndSendsOneDeletion) {
  TestPbxView* view = Open(AddServer(3));
  // Selecting everything takes in the append row too, which makes three selected rows for two
  // records.
  view->Grid().selectAll();
  user.ScriptAnswers({IDNO});
  // No leaves the selection as it is, so the second call deletes the same rows without selecting
  // them again.
  view->DeleteSelectedRecords();
  EXPECT_TRUE(sent.empty());
  user.ScriptAnswers({IDYES});
  view->DeleteSelectedRecords();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, DB_DELETE);
  EXPECT_EQ(sent[0].records, 2);  // the append row is no record
  EXPECT_EQ(user.boxes.back().text.rfind("Deleting the selected PBX(s)", 0), 0u);
}

}  // namespace

namespace {

TEST_F(TableView, AStylesChangeReachesEveryViewOfTheKindAndUndoesInAll) {
  CKernelData* a = AddServer(3);
  CKernelData* b = AddServer(3);
  TestPbxView* first = Open(a);
  TestPbxView* second = Open(b);
  CBaseTableStylesDialog dialog(first->Param()->Layout());
  dialog.SelectStyle(0);
  dialog.SetBackColor(0xABCDEF);
  FindControl<QCheckBox>(&dialog, CBaseTableStylesDialog::IDC_BOLD)->setChecked(true);
  first->SetStyles(dialog.BaseStyles(), dialog.NamedStyles());
  for (TestPbxView* view : {first, second}) {
    const GridStyle& standard = view->Param()->Layout().baseStyles[GridLayoutData::kStandard];
    EXPECT_EQ(standard.backColor, 0xABCDEFu);
    EXPECT_TRUE(standard.bold);
    // rgb() has the opaque alpha in its top byte, 0xFFABCDEF. The mask takes it off so that the
    // value can be compared with the style's 0xABCDEF.
    EXPECT_EQ(view->Model()
                      ->data(view->Model()->index(0, 0), Qt::BackgroundRole)
                      .value<QBrush>()
                      .color()
                      .rgb() &
                  0xFFFFFF,
              0xABCDEFu);
  }
  second->Undo();
  EXPECT_NE(first->Param()->Layout().baseStyles[0].backColor, 0xABCDEFu);
  EXPECT_NE(second->Param()->Layout().baseStyles[0].backColor, 0xABCDEFu);
}

TEST_F(TableView, LoginStatusScreenshotsOfStyledRowsAndTheStylesDialog) {
  // Built by hand because AddServer loads PBX records, while this view needs a table of logins in
  // the server's first load.
  auto server = std::make_unique<CKernelData>();
  server->SetUserName("admin");
  server->SetAdminNodeNumber("admin");
  server->ResetData();
  server->SetFirstLoadPending(true);
  CDatabaseMsg load;
  kdtest::AddAdmin(load, "admin", "", 3);
  auto logins = CreateServerTable(71);
  const struct {
    uint64_t mask;
    const char* name;
    const char* address;
    const char* alias;
  } rows[] = {{0x200, "alice", "10.1.0.11", "Alice Desk"},
              {0x1000000, "N/A", "10.1.0.40", "Room 4"},
              {1ull << 32, "quill7", "10.1.0.77", ""},
              {0x1000, "bob", "10.1.0.12", "Bob"},
              {0x400, "cs12", "10.1.0.31", "Lobby"},
              {0x2000, "kt90", "10.1.0.90", "Board room"},
              {0x80, "mitel", "00:10:49:aa:bb:cc", "Mitel 5340"}};
  // Runs from 1 to 7, one status for each row, so that the picture shows every state style once.
  // Row 3, counted from 0, gets status 4.
  int state = 1;
  for (const auto& r : rows) {
    std::vector<uint8_t> record(logins->GetRecordLength(), 0);
    RecordFields::SetInt(*logins, record.data(), "NodeTypeMask", int64_t(r.mask));
    RecordFields::SetText(*logins, record.data(), "LoginName", r.name);
    RecordFields::SetText(*logins, record.data(), "StrIPAddress", r.address);
    RecordFields::SetText(*logins, record.data(), "StrMACAddress", r.address);
    RecordFields::SetText(*logins, record.data(), "H323EndPointAlias", r.alias);
    RecordFields::SetInt(*logins, record.data(), "Status", state++);
    logins->AddRecord(record.data());
  }
  load.AddTableCopy(logins.get());
  ASSERT_TRUE(kdtest::Deliver(*server, load, DB_ADDNEW));
  CKernelData* raw = server.get();
  doc.AddServer(std::move(server));
  CLoginStatusView view;
  Attach(view, raw);
  view.resize(1100, 260);
  view.show();
  CRecordTableModel* model = view.Model();
  // Seven rows for seven logins, even at level 3: unlike the PBX view, this one has no append row.
  ASSERT_EQ(model->rowCount(), 7);
  EXPECT_EQ(model->data(model->index(3, 4)).toString(),
            "UNAUTHORIZED Login attempt with WRONG Password");
  QDir().mkpath(SCREENSHOT_DIR);
  EXPECT_TRUE(view.grab().save(QString(SCREENSHOT_DIR) + "/login_status_view.png"));
  CBaseTableStylesDialog dialog(view.Param()->Layout());
  // The list starts with the three base styles, so index 3 is the first state style and 6 is the
  // fourth.
  dialog.SelectStyle(3 + 3);  // "PSW (Not Authorized)"
  dialog.show();
  EXPECT_TRUE(dialog.grab().save(QString(SCREENSHOT_DIR) + "/grid_styles_dialog.png"));
  doc.RemoveView(&view);
}

}  // namespace

namespace {

// Asks the view for the state of a command as a menu would. An id the view does not touch counts
// as enabled, so false proves that the view switched it off, while true alone does not prove that
// it handles the id.
bool Enabled(CBaseGridView* view, unsigned id) {
  CCmdUI ui(id);
  view->OnUpdateCmdMsg(ui);
  return ui.m_enabled.value_or(true);
}

TEST_F(TableView, FindReplaceAndFindAgainWalkTheCellsAndReplaceAsValueEdits) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  view->Grid().setCurrentIndex(model->index(0, 0));
  EXPECT_FALSE(Enabled(view, CBaseGridView::ID_EDIT_REPEAT));
  view->OnCmdMsg(CBaseGridView::ID_EDIT_FIND);
  CGridFindDialog* find = view->FindDialog();
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->windowTitle(), "Find");
  auto* next = FindControl<QPushButton>(find, CGridFindDialog::IDC_FIND_NEXT);
  EXPECT_FALSE(next->isEnabled());  // nothing to find yet
  // Small letters on purpose: with Match Case off, "branch" finds "Branch" in row 1.
  FindControl<QLineEdit>(find, CGridFindDialog::IDC_FIND_WHAT)->setText("branch");
  next->click();
  EXPECT_EQ(view->Grid().currentIndex(), model->index(1, 0));
  // F3 goes on from there and comes round again.
  EXPECT_TRUE(Enabled(view, CBaseGridView::ID_EDIT_REPEAT));
  // The next match is the address "10.0.0.Branch" in the same row. After it there is none until
  // the search has gone round to the name again.
  view->OnCmdMsg(CBaseGridView::ID_EDIT_REPEAT);
  EXPECT_EQ(view->Grid().currentIndex(), model->index(1, 1));
  EXPECT_TRUE(view->FindAgain());
  EXPECT_EQ(view->Grid().currentIndex(), model->index(1, 0));
  // Case, whole words and the direction count; nothing found beeps and stays.
  FindControl<QCheckBox>(find, CGridFindDialog::IDC_MATCH_CASE)->setChecked(true);
  // Match Case is now on and no cell holds "branch" in small letters, so the current cell stays
  // and one beep sounds.
  next->click();
  EXPECT_EQ(view->Grid().currentIndex(), model->index(1, 0));
  EXPECT_EQ(user.beeps.size(), 1u);
  EXPECT_FALSE(view->FindNext({.what = "Bran", .wholeWord = true}));
  // Going up from (1, 0) the search enters row 0 at its right end, so it meets "10.0.0.Main" in
  // column 1 before "Main" in column 0.
  EXPECT_TRUE(view->FindNext({.what = "Main", .down = false}));
  EXPECT_EQ(view->Grid().currentIndex(), model->index(0, 1));
  EXPECT_TRUE(sent.empty());

  // Replace All: one value edit per cell; leaving a row stores its record.
  view->OnCmdMsg(CBaseGridView::ID_EDIT_REPLACE);
  CGridFindDialog* replace = view->FindDialog();
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(replace->GetMode(), CGridFindDialog::Mode::kReplace);
  // The dialog opens with the text of the last search, which was made by FindNext and not in a
  // dialog.
  EXPECT_EQ(FindControl<QLineEdit>(replace, CGridFindDialog::IDC_FIND_WHAT)->text(), "Main");
  FindControl<QLineEdit>(replace, CGridFindDialog::IDC_FIND_WHAT)->setText("10.0.0.");
  FindControl<QLineEdit>(replace, CGridFindDialog::IDC_REPLACE_WITH)->setText("192.168.5.");
  // Replacing walks from row 0 to row 1. Leaving row 0 sends its record, and row 1 stays in edit
  // because nothing moves off it, so there is one send for two replacements.
  FindControl<QPushButton>(replace, CGridFindDialog::IDC_REPLACE_ALL)->click();
  // Row 0 went to the server (its copy changes when the echo comes), row 1 is pending.
  EXPECT_EQ(model->data(model->index(1, 1)).toString(), "192.168.5.Branch");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, DB_UPDATE);
  ASSERT_EQ(sent[0].texts.size(), 1u);
  EXPECT_EQ(sent[0].texts[0][0], "Main");
  EXPECT_EQ(sent[0].texts[0][1], "192.168.5.Main");
  EXPECT_EQ(model->Browser().EditRow(), 1);
  view->Undo();  // the last replacement only
  EXPECT_EQ(model->data(model->index(1, 1)).toString(), "10.0.0.Branch");
  // Replace: the current cell when it matches, then the next match.
  view->Grid().setCurrentIndex(model->index(1, 0));
  // "Branch" in the current cell becomes "Annex", and the current cell goes on to the address
  // beside it, which still holds "Branch".
  EXPECT_TRUE(view->ReplaceCurrent({.what = "Branch", .with = "Annex"}));
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "Annex");
  EXPECT_EQ(view->Grid().currentIndex(), model->index(1, 1));
}

TEST_F(TableView, FindStartsBesideAHiddenCurrentCellAndPassesPasswordMasksBy) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  // The current cell's column hidden: the search goes on from where it stood.
  view->Grid().setCurrentIndex(model->index(0, 0));
  // Hidden in the grid only, without a layout command, so the current index stays in a column that
  // can no longer be seen.
  view->Grid().setColumnHidden(0, true);
  EXPECT_TRUE(view->FindNext({.what = "10.0.0."}));
  EXPECT_EQ(view->Grid().currentIndex(), model->index(0, 1));

  // The LDAP password cell shows a mask: neither found nor replaced.
  CKernelData* server = view->GetServer();
  ASSERT_TRUE(DeliverRecord(server, 68, [](CBaseData& table, uint8_t* r) {
    RecordFields::SetText(table, r, "ServerName", "dir");
    RecordFields::SetText(table, r, "Host", "h");
    RecordFields::SetText(table, r, "DefaultBaseDN", "dc");
    RecordFields::SetText(table, r, "UserPwd", "SCRAMBLED");
    RecordFields::SetInt(table, r, "ServerType", 2);
  }));
  CLDAPServersView ldap;
  Attach(ldap, server);
  CRecordTableModel* ldapModel = ldap.Model();
  ASSERT_EQ(ldapModel->data(ldapModel->index(0, 8)).toString(), "********");
  ldap.Grid().setCurrentIndex(ldapModel->index(0, 0));
  // Matching the mask would tell nothing about the password, and replacing in it would store the
  // mask's changed text as the new password. The cell is therefore left out of searches.
  EXPECT_FALSE(ldap.FindNext({.what = "*"}));
  EXPECT_EQ(ldap.ReplaceAll({.what = "*", .with = "x"}), 0);
  ldap.Grid().setCurrentIndex(ldapModel->index(0, 8));
  // The same holds when the masked cell is already current, the case where Replace has no search
  // to pass it by.
  ldap.ReplaceCurrent({.what = "*", .with = "x"});
  EXPECT_FALSE(ldapModel->IsEditing());
  EXPECT_EQ(ldapModel->data(ldapModel->index(0, 8)).toString(), "********");
  doc.RemoveView(&ldap);
}

TEST_F(TableView, FindAWholeWordThatBeginsOrEndsWithASign) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  view->Grid().setCurrentIndex(model->index(1, 1));
  // Without a tab or a line end the text goes into one cell, so (1, 1) holds two words set apart
  // by a space.
  ASSERT_TRUE(view->Paste("*9 12#"));
  view->Grid().setCurrentIndex(model->index(1, 0));
  // A regular expression's \b needs a letter, digit or underscore on one side, so it finds no word
  // edge before "*" at the start of the text or after "#" at its end. The second turn also starts
  // on the very cell it has to find, so the search must come full circle.
  for (const char* word : {"*9", "12#"}) {
    EXPECT_TRUE(view->FindNext({.what = word, .wholeWord = true})) << word;
    EXPECT_EQ(view->Grid().currentIndex(), model->index(1, 1)) << word;
  }
  // Inside a longer word it is no whole word.
  EXPECT_FALSE(view->FindNext({.what = "2", .wholeWord = true}));
  EXPECT_FALSE(view->FindNext({.what = "Mai", .wholeWord = true}));
  EXPECT_TRUE(view->FindNext({.what = "Main", .wholeWord = true}));
}

TEST_F(TableView, FindAndReplacePassTheAppendRowBy) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  // Rows count from 0, so the number of records, 2, is also the index of the append row.
  const int append = model->Browser().RecordRowCount();
  ASSERT_EQ(model->data(model->index(append, 4)).toString(), "8000");  // a new record's port
  view->Grid().setCurrentIndex(model->index(1, 4));
  // The row below is the append row, whose default port is 8000 too. The search passes it and
  // comes round to row 0.
  EXPECT_TRUE(view->FindNext({.what = "8000"}));
  EXPECT_EQ(view->Grid().currentIndex(), model->index(0, 4));
  // Replace on and on: the records change, no new one is made from the defaults.
  view->Grid().setCurrentIndex(model->index(1, 4));
  // After row 1 the append row would be next in line. Replacing there would start a new record
  // from the defaults and send it as an addition, which is why every send must be an update.
  for (int i = 0; i < 3; ++i) view->ReplaceCurrent({.what = "8000", .with = "8001"});
  EXPECT_NE(view->Grid().currentIndex().row(), append);
  for (const Send& s : sent) EXPECT_EQ(s.action, DB_UPDATE);
  view->Grid().setCurrentIndex(model->index(append, 4));
  view->ReplaceCurrent({.what = "8000", .with = "8001"});
  EXPECT_NE(model->Browser().EditRow(), append);
}

TEST_F(TableView, CopyAndCutLeaveTheAppendRowOut) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  const int append = model->Browser().RecordRowCount();
  ASSERT_EQ(model->data(model->index(append, 5)).toString(), "90");  // a new record's default
  view->Grid().selectColumn(5);
  // The column has three rows, but only the zeros of the two records are copied; the default 90 of
  // the append row is missing.
  EXPECT_EQ(view->SelectionText(), "0\n0\n");
  // Cut there starts no new record.
  view->Grid().setCurrentIndex(model->index(append, 5));
  // Selected outright, so that the append cell is all there is to cut. Emptying it would otherwise
  // put a new record in edit.
  view->Grid().selectionModel()->select(model->index(append, 5),
                                        QItemSelectionModel::ClearAndSelect);
  view->Cut();
  EXPECT_FALSE(model->IsEditing());
  EXPECT_EQ(model->data(model->index(append, 5)).toString(), "90");
}

TEST_F(TableView, ReplaceCutAndPasteAreOffInAReadOnlyView) {
  TestPbxView* view = Open(AddServer(2));
  view->Grid().setCurrentIndex(view->Model()->index(0, 0));
  EXPECT_TRUE(Enabled(view, CBaseGridView::ID_EDIT_FIND));
  EXPECT_TRUE(Enabled(view, CBaseGridView::ID_EDIT_COPY));
  // Paste may also be off because there is nothing to paste. With text on the clipboard, only the
  // read-only view can be the reason.
  QGuiApplication::clipboard()->setText("x");
  for (unsigned id :
       {CBaseGridView::ID_EDIT_REPLACE, CBaseGridView::ID_EDIT_CUT, CBaseGridView::ID_EDIT_PASTE})
    EXPECT_FALSE(Enabled(view, id)) << id;
  // Called directly, past the menu: the functions themselves have to refuse, not just their
  // commands.
  EXPECT_EQ(view->ReplaceAll({.what = "Main", .with = "x"}), 0);
  EXPECT_FALSE(view->Paste("x"));
  EXPECT_EQ(view->Model()->data(view->Model()->index(0, 0)).toString(), "Main");
}

TEST_F(TableView, CopyCutAndPasteCarryTabSeparatedCells) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  QItemSelectionModel* selection = view->Grid().selectionModel();
  view->Grid().setCurrentIndex(model->index(0, 0));
  selection->select(QItemSelection(model->index(0, 0), model->index(1, 1)),
                    QItemSelectionModel::ClearAndSelect);
  view->OnCmdMsg(CBaseGridView::ID_EDIT_COPY);
  // Tabs stand between cells and a line end follows every row, the last one too.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Main\t10.0.0.Main\nBranch\t10.0.0.Branch\n");
  // A hidden column is left out.
  view->Grid().setColumnHidden(1, true);
  EXPECT_EQ(view->SelectionText(), "Main\nBranch\n");
  view->Grid().setColumnHidden(1, false);

  // Paste from the current cell rightwards and down: row 0 is stored when row 1 is reached.
  view->Grid().setCurrentIndex(model->index(0, 3));
  EXPECT_TRUE(Enabled(view, CBaseGridView::ID_EDIT_PASTE));
  // From (0, 3) "12#" goes to column 3 and 8100 to column 4, then "34" to column 3 of row 1. Both
  // "\r\n" and "\n" end a row, and the last line end does not start a third one.
  EXPECT_TRUE(view->Paste("12#\t8100\r\n34\n"));
  EXPECT_EQ(model->data(model->index(1, 3)).toString(), "34");
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].texts.size(), 1u);
  // Index 2 is the access code and 3 the port, in the order in which the fixture's sender reads
  // them.
  EXPECT_EQ(sent[0].texts[0][2], "12#");
  EXPECT_EQ(sent[0].texts[0][3], "8100");
  EXPECT_EQ(model->Browser().EditRow(), 1);
  view->Undo();
  EXPECT_EQ(model->data(model->index(1, 3)).toString(), "");
  EXPECT_FALSE(model->IsEditing());

  // Cut copies, then empties the cell as a value edit.
  view->Grid().setCurrentIndex(model->index(1, 0));
  selection->select(model->index(1, 0), QItemSelectionModel::ClearAndSelect);
  view->OnCmdMsg(CBaseGridView::ID_EDIT_CUT);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Branch\n");
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "");
  view->Undo();
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "Branch");
}

TEST_F(TableView, ClipboardCommandsGoToAnOpenCellEditor) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  view->Grid().setCurrentIndex(model->index(0, 0));
  view->Grid().edit(model->index(0, 0));
  auto* editor = qobject_cast<QLineEdit*>(view->Delegate().OpenEditor());
  ASSERT_NE(editor, nullptr);
  editor->setText("Typed");
  editor->selectAll();
  view->OnCmdMsg(CBaseGridView::ID_EDIT_COPY);
  // The editor's "Typed" is copied and not the cell's "Main": while an editor is open, the command
  // works on its text.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Typed");
  QGuiApplication::clipboard()->setText("Annex");
  view->OnCmdMsg(CBaseGridView::ID_EDIT_PASTE);
  EXPECT_EQ(editor->text(), "Annex");
  // Pasting changes only the text in the editor. The record comes into edit when the editor hands
  // its text over.
  EXPECT_FALSE(model->IsEditing());
  // Ending the editor stores what it holds.
  view->Grid().setCurrentIndex(model->index(0, 1));
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Annex");
}

TEST_F(TableView, ReplaceTakesAnOpenCellEditorsTextFirst) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  // Opens an editor and leaves the text in it, not yet handed to the model. The assertion in it
  // ends only the lambda, not the test that calls it.
  auto type = [&](int row, const QString& text) {
    view->Grid().setCurrentIndex(model->index(row, 0));
    view->Grid().edit(model->index(row, 0));
    auto* editor = qobject_cast<QLineEdit*>(view->Delegate().OpenEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
  };
  type(1, "Branch2");
  // The editor's "Branch2" has to reach the cell before the comparison; the result "Annex2" shows
  // that the typed 2 was not lost.
  view->ReplaceCurrent({.what = "Branch", .with = "Annex"});
  EXPECT_EQ(view->Delegate().OpenEditor(), nullptr);
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "Annex2");
  type(1, "Branch3");
  // The two are row 1's name, taken from the editor as "Branch3", and its address "10.0.0.Branch".
  EXPECT_EQ(view->ReplaceAll({.what = "Branch", .with = "Wing"}), 2);
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "Wing3");
}

TEST_F(TableView, UndoAndRedoEndAnOpenCellEditorFirst) {
  TestPbxView* view = Open(AddServer(3));
  CRecordTableModel* model = view->Model();
  CGridTableView& grid = view->Grid();
  view->SetColumnWidth(0, 150);  // a layout command on the list
  auto open = [&](int row, const QString& text) {
    grid.setCurrentIndex(model->index(row, 0));
    grid.edit(model->index(row, 0));
    auto* editor = qobject_cast<QLineEdit*>(view->Delegate().OpenEditor());
    EXPECT_NE(editor, nullptr);
    if (editor) editor->setText(text);
  };
  // Undo drops the typing and stops there.
  view->UndoStack().clear();
  open(0, "Typed");
  // The list of commands was just cleared, so the open editor's changed text is the only thing
  // left to undo.
  EXPECT_TRUE(Enabled(view, CBaseGridView::ID_EDIT_UNDO));  // the typing alone
  view->OnCmdMsg(CBaseGridView::ID_EDIT_UNDO);
  EXPECT_EQ(view->Delegate().OpenEditor(), nullptr);
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Main");
  EXPECT_FALSE(Enabled(view, CBaseGridView::ID_EDIT_UNDO));
  view->SetColumnWidth(0, 150);
  // Redo stores it as a value edit, which Undo then takes back.
  open(0, "Kept");
  // There is nothing to redo. The call ends the editor and keeps its text, which gives Undo a
  // value edit to take back.
  view->Redo();
  EXPECT_EQ(view->Delegate().OpenEditor(), nullptr);
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Kept");
  open(0, "Kept");  // unchanged: Undo goes on to the edit
  // The editor holds the cell's own text, so there is no typing to drop and one Undo goes straight
  // to the edit from "Main" to "Kept".
  view->Undo();
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Main");
  EXPECT_EQ(grid.columnWidth(0), 150);
  // An editor whose text cannot be taken (the level fell, the view has not heard yet) stays
  // open.
  open(1, "Refused");
  QWidget* editor = view->Delegate().OpenEditor();
  CDatabaseMsg update;
  kdtest::AddAdmin(update, "admin", "", 2);
  ASSERT_TRUE(kdtest::Deliver(*view->GetServer(), update, DB_UPDATE));
  // The model refuses the editor's text at level 2, so Redo has to stop there and keep the editor,
  // or the typed text would be gone.
  view->Redo();
  EXPECT_EQ(view->Delegate().OpenEditor(), editor);
  EXPECT_EQ(model->data(model->index(1, 0)).toString(), "Branch");
  // The edit to "Kept" undone before is not redone either, since Redo ended at the editor.
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Main");
}

}  // namespace

namespace {

TEST_F(TableView, LoginStatusStateStylesAreBuiltInAndOnlyOtherStylesCanBeRemoved) {
  CKernelData* server = AddServer(3);
  // A stored layout that lost one state style and carries a style of the user's.
  auto stored = std::make_unique<CGXSharedBrowseParam>(4);
  // Starts from the built-in layout, so the changes below are its only differences from a fresh
  // one.
  LoadGridLayoutResource(101, stored->Layout());
  auto& styles = stored->Layout().styles;
  styles.erase(std::remove_if(styles.begin(), styles.end(),
                              [](const GridStyle& s) { return s.name == "PSW (Open Mode)"; }),
               styles.end());
  GridStyle mine;
  mine.name = "Mine";
  styles.push_back(mine);
  // Stored under the name of the view's kind before the view is attached; the view then takes this
  // layout instead of loading a fresh one.
  server->GridLayouts()["Login Status"] = std::move(stored);
  CLoginStatusView view;
  Attach(view, server);
  // The reference is read again after SetStyles and Undo, which works because both change the
  // layout in place.
  const GridLayoutData& layout = view.Param()->Layout();
  for (int state = 1; state <= 7; ++state) {
    const GridStyle* style = layout.FindStyle(CLoginStatusColumns::StateStyleName(state));
    if (state == 5)
      EXPECT_EQ(style, nullptr);  // missing stays missing
    else
      ASSERT_TRUE(style && style->systemStyle) << state;
  }
  EXPECT_FALSE(layout.FindStyle("Mine")->systemStyle);

  CBaseTableStylesDialog dialog(layout);
  auto* remove = FindControl<QPushButton>(&dialog, CBaseTableStylesDialog::IDC_DELETE);
  auto* add = FindControl<QPushButton>(&dialog, CBaseTableStylesDialog::IDC_ADD);
  auto* list = FindControl<QListWidget>(&dialog, CBaseTableStylesDialog::IDC_STYLE_LIST);
  dialog.SelectStyle(0);
  EXPECT_FALSE(remove->isEnabled());  // a base style
  // Index 3 is the first style after the three base styles, a state style. The button is off and a
  // direct call to delete it is refused as well.
  dialog.SelectStyle(3);              // "Permission Granted"
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_FALSE(dialog.DeleteCurrentStyle());
  // A new style, then it and the user's older one go; a taken name is refused.
  auto* name = FindControl<QLineEdit>(&dialog, CBaseTableStylesDialog::IDC_NEW_NAME);
  name->setText("Mine");
  EXPECT_FALSE(add->isEnabled());
  name->setText("Urgent");
  add->click();
  EXPECT_EQ(list->currentItem()->text(), "Urgent");
  EXPECT_EQ(dialog.NamedStyles().back().name, "Urgent");
  dialog.SetBackColor(0xFF0000);
  EXPECT_TRUE(remove->isEnabled());
  // The new style was added at the end, so "Mine" is the last but one.
  dialog.SelectStyle(list->count() - 2);  // "Mine"
  remove->click();
  EXPECT_EQ(list->count(), 3 + int(dialog.NamedStyles().size()));
  // The dialog works on copies of the styles; the view's layout changes only with this call.
  view.SetStyles(dialog.BaseStyles(), dialog.NamedStyles());
  EXPECT_EQ(layout.FindStyle("Mine"), nullptr);
  ASSERT_NE(layout.FindStyle("Urgent"), nullptr);
  EXPECT_EQ(layout.FindStyle("Urgent")->backColor, 0xFF0000u);
  // The mark as a built-in style has to survive the way through the dialog, or the style could be
  // removed the next time.
  EXPECT_TRUE(layout.FindStyle("Permission Granted")->systemStyle);
  view.Undo();
  EXPECT_NE(layout.FindStyle("Mine"), nullptr);
  doc.RemoveView(&view);
}

}  // namespace

namespace {

TEST_F(TableView, TheServerCommandsOfTheMenuFollowTheLevel) {
  TestPbxView* viewer = Open(AddServer(2));
  TestPbxView* admin = Open(AddServer(3));
  EXPECT_TRUE(Enabled(viewer, CBaseTableView::ID_VIEW_EVENT_LOG));
  EXPECT_FALSE(Enabled(viewer, CBaseTableView::ID_UPDATE_SOFTWARE));
  EXPECT_TRUE(Enabled(admin, CBaseTableView::ID_VIEW_EVENT_LOG));
  EXPECT_TRUE(Enabled(admin, CBaseTableView::ID_UPDATE_SOFTWARE));
  // Off even at level 3 with a document that allows every command.
  EXPECT_FALSE(Enabled(admin, CBaseTableView::ID_SERVER_BACKUP));
  for (unsigned id : {32844u, 33069u, 33070u, 33126u, 33148u}) {
    EXPECT_TRUE(Enabled(viewer, id)) << id;
    EXPECT_TRUE(Enabled(admin, id)) << id;
  }
  // A level of 1 (the window is about to close) opens nothing more.
  CDatabaseMsg update;
  kdtest::AddAdmin(update, "admin", "", 1);
  // No hint is passed to the view here, so its commands must look up the server's level each time
  // they are asked.
  ASSERT_TRUE(kdtest::Deliver(*viewer->GetServer(), update, DB_UPDATE));
  for (unsigned id : {32844u, 32845u, 33069u, 33070u, 33126u, 33148u})
    EXPECT_FALSE(Enabled(viewer, id)) << id;
}

TEST_F(TableView, ResizeRowsFitsTheSelectedRowsOnly) {
  TestPbxView* view = Open(AddServer(3));
  CGridTableView& grid = view->Grid();
  grid.setRowHeight(0, 100);
  grid.setRowHeight(1, 100);
  // Making the cell current also selects it, so row 1 is the only one to be fitted. Row 0 has to
  // keep its 100 pixels.
  grid.setCurrentIndex(view->Model()->index(1, 0));
  EXPECT_TRUE(Enabled(view, CBaseGridView::ID_RESIZE_ROWS));
  view->OnCmdMsg(CBaseGridView::ID_RESIZE_ROWS);
  EXPECT_EQ(grid.rowHeight(0), 100);
  EXPECT_LT(grid.rowHeight(1), 100);
}

}  // namespace

namespace {

TEST_F(TableView, TheServerSettingsCommandsNeedLevelTwo) {
  // Each turn adds a server of its own to the document. Both views are taken out again before they
  // go out of scope at the end of the turn.
  for (int level : {1, 2}) {
    CKernelData* server = AddServer(level);
    CLoginStatusView login;
    CLDAPServersView ldap;
    Attach(login, server);
    Attach(ldap, server);
    EXPECT_EQ(Enabled(&login, 33041), level >= 2) << level;
    EXPECT_EQ(Enabled(&ldap, 33068), level >= 2) << level;
    doc.RemoveView(&ldap);
    doc.RemoveView(&login);
  }
}

TEST_F(TableView, TheParapetContextMenuDeletesForEveryLevel) {
  CKernelData* server = AddServer(2);
  ASSERT_TRUE(DeliverRecord(server, 44, [](CBaseData& table, uint8_t* r) {
    RecordFields::SetText(table, r, "IP", "10.0.0.44");
    RecordFields::SetInt(table, r, "Port", 443);
    RecordFields::SetText(table, r, "Description", "Edge");
  }));
  CPARAPETServersView view;
  Attach(view, server);
  // Level 2 is too low to edit a PBX, but Parapet records may be deleted at it.
  EXPECT_TRUE(Enabled(&view, CBaseTableView::ID_DELETE_RECORDS));  // even without a selection
  // The caller owns the menu that BuildContextMenu returns.
  std::unique_ptr<QMenu> menu(view.BuildContextMenu());
  ASSERT_EQ(menu->actions().size(), 1);
  QAction* remove = menu->actions().front();
  EXPECT_EQ(remove->text(), "Delete Record\tDel");
  EXPECT_EQ(remove->data().toUInt(), CBaseTableView::ID_DELETE_RECORDS);
  EXPECT_TRUE(remove->isEnabled());
  view.Grid().setCurrentIndex(view.Model()->index(0, 0));
  user.ScriptAnswers({IDYES});
  // The action carries its command id as data; passing that id on does what choosing the entry
  // would do.
  view.OnCmdMsg(remove->data().toUInt());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].action, DB_DELETE);
  EXPECT_EQ(user.boxes.back().text, "Are you sure you want to delete the selected record(s)?");
  doc.RemoveView(&view);
}

}  // namespace
