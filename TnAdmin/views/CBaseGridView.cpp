/*
 * Shows a table model in a grid whose look comes from a layout param, and adds printing,
 * splitting, searching and clipboard work. SetModel and AttachParam both end in ApplyLayout, which
 * acts once model and param are there. Column, zoom and style changes go through ChangeLayout,
 * which pushes one command per related view under a common group number; the command writes the
 * param and calls ApplyLayout, and Step finds the group again for Undo and Redo. Replace, Cut and
 * Paste bring the current cell to each target with MoveCurrent before storing, and stop when it
 * cannot get there.
 */
#include "CBaseGridView.h"

#include "CGXSharedBrowseParam.h"
#include "CBaseTableStylesDialog.h"
#include "CColumnFormatDialog.h"
#include "CDisplayPropertiesDialog.h"
#include "CDocument.h"
#include "CGridItemDelegate.h"
#include "GridCellControls.h"
#include "GridZoom.h"
#include "TableColumns.h"

#include "util/UserInteraction.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QHelpEvent>
#include <QStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QVBoxLayout>

#include <climits>

// One layout change in one view. The same change in the other views of the kind carries the
// same group number, so that Undo and Redo find it there; a command done or undone from
// another view's list does nothing when its own list reaches it.
class CLayoutUndoCommand : public QUndoCommand {
 public:
  // The column index is added to this base, so width changes of one column can merge while those
  // of different columns stay separate steps.
  static constexpr int kColumnWidthId = 0x4c00;

  CLayoutUndoCommand(CBaseGridView* view, uint64_t group, GridLayoutData before,
                     GridLayoutData after, const QString& text, int mergeId)
      : QUndoCommand(text),
        m_view(view),
        m_group(group),
        m_before(std::move(before)),
        m_after(std::move(after)),
        m_mergeId(mergeId) {}

  uint64_t Group() const { return m_group; }
  bool Applied() const { return m_applied; }
  int id() const override { return m_mergeId; }
  // Called on the older command with the newer one. Keeping the old m_before and taking the new
  // m_after joins 80 to 90 and 90 to 120 into a single step from 80 to 120. The older group number
  // stays. A negative id marks a command that does not merge.
  bool mergeWith(const QUndoCommand* other) override {
    auto* next = dynamic_cast<const CLayoutUndoCommand*>(other);
    if (!next || next->m_mergeId != m_mergeId || m_mergeId < 0) return false;
    m_after = next->m_after;
    return true;
  }
  void undo() override { Set(false); }
  void redo() override { Set(true); }
  void Set(bool applied) {
    // The equality test makes a second undo or redo harmless, which Step relies on when it has
    // switched this command from outside the stack. Without a param there is no layout to write.
    if (m_applied == applied || !m_view->Param()) return;
    m_applied = applied;
    // The whole layout is replaced, not just the changed field, so m_before and m_after must be
    // complete copies.
    m_view->Param()->Layout() = applied ? m_after : m_before;
    m_view->ApplyLayout();
    // Layouts are stored with the document: a changed one is a change to save.
    if (CDocument* doc = m_view->GetDocument()) doc->SetModifiedFlag();
  }

 private:
  // Not owned. The command lives in this view's own stack, which the view's destructor clears
  // while the view still exists.
  CBaseGridView* m_view;
  uint64_t m_group;
  GridLayoutData m_before;
  GridLayoutData m_after;
  int m_mergeId;
  // Starts as false because QUndoStack::push calls redo at once; that first call is what puts the
  // new layout in place.
  bool m_applied = false;
};

namespace {
// Shared by all views, so that a number identifies one change across their separate stacks.
uint64_t g_nextGroup = 1;

// The layout command of a group in a view's list: the one at the list's position first.
CLayoutUndoCommand* FindGroupCommand(QUndoStack& stack, uint64_t group) {
  // Goes from the newest command to the oldest. Value edits in the same stack are other command
  // types; the cast gives null for them and they are passed over.
  for (int i = stack.count() - 1; i >= 0; --i) {
    auto* command = dynamic_cast<CLayoutUndoCommand*>(const_cast<QUndoCommand*>(stack.command(i)));
    if (command && command->Group() == group) return command;
  }
  return nullptr;
}
}  // namespace

// A header view created directly is not clickable, unlike the one a table view makes for itself,
// so both settings are needed for column selection by click and for the highlight.
CGridHeaderView::CGridHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(true);
}

// At least one row is kept, because the band height is found by dividing by m_rows.
void CGridHeaderView::SetCells(int rows, const std::vector<GridHeaderCell>& cells) {
  rows = std::max(1, rows);
  // ApplyLayout passes the cells at every layout change. Leaving early when they are the same
  // saves a new geometry pass and a repaint.
  if (rows == m_rows && cells == m_cells) return;
  m_rows = rows;
  m_cells = cells;
  updateGeometry();
  // Tells the table view to lay itself out again; the height from sizeHint has changed with the
  // row count.
  emit geometriesChanged();
  viewport()->update();
}

QSize CGridHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(size.height() * m_rows);
  return size;
}

// Gives the viewport rectangle of a merged cell. Column 2 with a span of 3 covers sections 1, 2
// and 3. With three rows in a height of 60, a cell at row 1 spanning 5 rows starts at 20 and is
// cut to a height of 40. If all its sections are hidden the result is empty.
QRect CGridHeaderView::CellRect(const GridHeaderCell& cell) const {
  // Layout columns count from 1 (0 is the row headers, not part of this header).
  const int band = height() / m_rows;
  int left = -1, right = -1;
  // The end is counted from the unclamped start: column 0 with a span of 3 covers sections 0 and
  // 1, as its first column is the row header.
  for (int c = std::max(0, cell.column - 1); c < cell.column - 1 + cell.columns && c < count();
       ++c) {
    if (isSectionHidden(c)) continue;
    const int x = sectionViewportPosition(c);
    if (left < 0) left = x;
    right = x + sectionSize(c);
  }
  if (left < 0) return {};
  return QRect(left, cell.row * band, right - left, std::min(cell.rows, m_rows - cell.row) * band);
}

// Draws through the style with the header's own option, so merged cells look like ordinary
// headings. The section number only tells the style which section is meant; the area comes from
// rect.
void CGridHeaderView::PaintCell(QPainter& painter, const QRect& rect, int section,
                                const QString& text) const {
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.rect = rect;
  option.section = section;
  option.text = text;
  option.textAlignment = defaultAlignment();
  style()->drawControl(QStyle::CE_Header, &option, &painter, this);
}

// Draws merged cells first and notes which bands they take in each section, then fills the free
// bands with column headings. With one header row the normal painting is enough.
void CGridHeaderView::paintEvent(QPaintEvent* event) {
  if (m_rows <= 1 || !model()) {
    QHeaderView::paintEvent(event);
    return;
  }
  QPainter painter(viewport());
  const int band = height() / m_rows;
  // Per section, the header rows its cells cover; the rest show the heading.
  const size_t sections = size_t(count());
  std::vector<std::vector<bool>> covered(sections, std::vector<bool>(size_t(m_rows), false));
  for (const GridHeaderCell& cell : m_cells) {
    if (cell.row < 0 || cell.row >= m_rows) continue;
    const QRect rect = CellRect(cell);
    if (rect.isEmpty()) continue;
    PaintCell(painter, rect, std::max(0, cell.column - 1), QString::fromStdString(cell.text));
    for (int c = std::max(0, cell.column - 1); c < cell.column - 1 + cell.columns && c < count();
         ++c)
      for (int r = cell.row; r < cell.row + cell.rows && r < m_rows; ++r)
        covered[size_t(c)][size_t(r)] = true;
  }
  for (int c = 0; c < count(); ++c) {
    if (isSectionHidden(c)) continue;
    const auto& rows = covered[size_t(c)];
    const int free = int(std::count(rows.begin(), rows.end(), false));
    // Merged cells cover this section from top to bottom, so its own heading is not shown.
    if (free == 0) continue;
    const QRect section(sectionViewportPosition(c), 0, sectionSize(c), height());
    const QString heading = model()->headerData(c, Qt::Horizontal).toString();
    // A section without merged cells gets one heading over the full height. If only some bands are
    // free, each of them gets the heading: with row 0 of three covered, it is drawn in rows 1 and
    // 2.
    if (free == m_rows) {
      PaintCell(painter, section, c, heading);
      continue;
    }
    for (int r = 0; r < m_rows; ++r)
      if (!rows[size_t(r)])
        PaintCell(painter, QRect(section.x(), r * band, section.width(), band), c, heading);
  }
}

CGridTableView::CGridTableView(QWidget* parent)
    : QTableView(parent), m_header(new CGridHeaderView(this)) {
  setHorizontalHeader(m_header);
}

void CGridTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QTableView::scrollTo(index, hint);
  // Frozen rows are visible anyway and need no correction.
  if (m_frozenRows <= 0 || !index.isValid() || index.row() < m_frozenRows) return;
  // A row scrolled under the frozen rows comes out below them.
  int band = 0;
  for (int r = 0; r < m_frozenRows && r < model()->rowCount(); ++r) band += rowHeight(r);
  QScrollBar* bar = verticalScrollBar();
  // Moves back one step at a time because a step may be a row or a pixel, depending on the scroll
  // mode. The minimum ends the loop when there is nothing left to scroll.
  while (bar->value() > bar->minimum() && rowViewportPosition(index.row()) < band)
    bar->setValue(bar->value() - 1);
}

void CGridTableView::updateGeometries() {
  QTableView::updateGeometries();
  // Called after the base class, so the listener places the frozen panes by the new header and
  // viewport sizes.
  if (m_changed) m_changed();
}

// Leaves the move itself to the base class and beeps when a sideways step ends in the cell it
// started from, as at the edge of the table. Up and down moves stay silent.
QModelIndex CGridTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  const QModelIndex next = QTableView::moveCursor(action, modifiers);
  const bool sideways =
      action == MoveLeft || action == MoveRight || action == MoveNext || action == MovePrevious;
  if (sideways && current.isValid() && next.isValid() && next.row() == current.row() &&
      next.column() == current.column())
    UserInteraction().Beep(0);
  return next;
}

// Builds the pane, then ties commands to methods. The handlers capture this and look at m_grid,
// m_param and the clipboard when they run, so they may be registered before a model or a param
// exists.
CBaseGridView::CBaseGridView(QWidget* parent)
    : CViewWidget(parent),
      m_grid(new CGridTableView(this)),
      m_delegate(new CGridItemDelegate(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_splitter = new QSplitter(Qt::Vertical, this);
  m_splitter->setChildrenCollapsible(false);
  m_bar = new QLabel;
  m_bar->setObjectName(QStringLiteral("recordBar"));
  m_splitter->addWidget(PaneBox(m_grid, m_bar));
  layout->addWidget(m_splitter);
  m_grid->setItemDelegate(m_delegate);
  m_delegate->SetToolTip([this](const QModelIndex& index) { return CellToolTip(index); });
  // An editor's text is stored as the view stores a typed text (and records it for Undo).
  m_delegate->SetStoreText(
      [this](const QModelIndex& index, const QString& text) { return StoreCellText(index, text); });
  InstallGridLinkCells(m_grid, [this](const QModelIndex& index) { OnLinkClicked(index); });
  m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  m_grid->horizontalHeader()->setSectionsClickable(true);
  connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this,
          &CBaseGridView::OnSectionResized);
  OnCommand(ID_EDIT_UNDO, [this] { Undo(); });
  OnCommand(ID_EDIT_REDO, [this] { Redo(); });
  OnUpdateCommand(ID_EDIT_UNDO, [this](CCmdUI& ui) {
    // Undo is also offered with an empty stack while an open editor holds changed text, since Step
    // then takes back that text first.
    ui.Enable(m_undo.canUndo() || (m_delegate->OpenEditor() && m_delegate->EditorModified()));
  });
  OnUpdateCommand(ID_EDIT_REDO, [this](CCmdUI& ui) { ui.Enable(m_undo.canRedo()); });
  OnCommand(ID_ZOOM_IN, [this] { ZoomIn(); });
  OnCommand(ID_ZOOM_OUT, [this] { ZoomOut(); });
  OnCommand(ID_ZOOM_100, [this] { Zoom100(); });
  OnUpdateCommand(ID_ZOOM_IN, [this](CCmdUI& ui) { ui.Enable(m_param && Zoom() < 300); });
  OnUpdateCommand(ID_ZOOM_OUT, [this](CCmdUI& ui) { ui.Enable(m_param && Zoom() > 40); });
  OnCommand(ID_FILE_PRINT, [this] {
    QPrintDialog dialog(&PrintDevice(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Done before printing, so related views have the chosen settings even if the printing itself
    // fails.
    SharePrintDevice();
    PrintTo(PrintDevice());
  });
  OnCommand(ID_FILE_PRINT_PREVIEW, [this] {
    QPrintPreviewDialog preview(&PrintDevice(), this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* p) { PrintTo(*p); });
    // The result of exec is not tested: page settings made in the preview are shared however it is
    // closed.
    preview.exec();
    SharePrintDevice();  // the preview's page settings
  });
  OnCommand(ID_FILE_PAGE_SETUP, [this] {
    QPageSetupDialog dialog(&PrintDevice(), this);
    if (dialog.exec() == QDialog::Accepted) SharePrintDevice();
  });
  for (unsigned id : {ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PAGE_SETUP})
    OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(m_grid->model() != nullptr); });
  OnCommand(ID_DISPLAY_PROPERTIES, [this] {
    if (!m_param) return;
    CDisplayPropertiesDialog dialog(m_param->Layout().properties, this);
    if (dialog.exec() == QDialog::Accepted) SetDisplayProperties(dialog.Properties());
  });
  OnUpdateCommand(ID_DISPLAY_PROPERTIES, [this](CCmdUI& ui) { ui.Enable(m_param != nullptr); });
  OnCommand(ID_FORMAT_COLUMNS, [this] {
    const std::vector<int> columns = SelectedWholeColumns();
    if (columns.empty()) return;
    const auto& layout = m_param->Layout().columns;
    const size_t first = size_t(columns.front());
    // The dialog starts with the values of the first selected column; on accept they go to every
    // selected one. A column beyond the stored entries starts with a default style.
    CColumnFormatDialog dialog(m_grid->columnWidth(columns.front()),
                               m_grid->isColumnHidden(columns.front()),
                               first < layout.size() ? layout[first].style : GridStyle(), this);
    if (dialog.exec() == QDialog::Accepted)
      FormatColumns(columns, dialog.Width(), dialog.Hidden(), dialog.Style());
  });
  OnUpdateCommand(ID_FORMAT_COLUMNS,
                  [this](CCmdUI& ui) { ui.Enable(m_param && !SelectedWholeColumns().empty()); });
  OnCommand(ID_WINDOW_SPLIT, [this] { ToggleSplit(); });
  OnUpdateCommand(ID_WINDOW_SPLIT, [this](CCmdUI& ui) {
    ui.Enable(m_grid->model() != nullptr);
    ui.SetCheck(m_second ? 1 : 0);
  });
  OnCommand(ID_FORMAT_STYLES, [this] { EditStyles(); });
  OnUpdateCommand(ID_FORMAT_STYLES, [this](CCmdUI& ui) { ui.Enable(m_param != nullptr); });
  OnCommand(ID_RESIZE_ROWS, [this] { ResizeRowsToContents(); });
  OnCommand(ID_RESIZE_COLUMNS, [this] { ResizeColumnsToContents(); });
  auto hasCell = [this](CCmdUI& ui) {
    // The model is tested first because a grid without a model has no selection model to ask.
    ui.Enable(m_grid->model() && (m_grid->currentIndex().isValid() ||
                                  !m_grid->selectionModel()->selectedIndexes().isEmpty()));
  };
  OnUpdateCommand(ID_RESIZE_ROWS, hasCell);
  OnUpdateCommand(ID_RESIZE_COLUMNS, hasCell);

  OnCommand(ID_EDIT_FIND, [this] { ShowFindDialog(false); });
  OnCommand(ID_EDIT_REPLACE, [this] { ShowFindDialog(true); });
  OnCommand(ID_EDIT_REPEAT, [this] { FindAgain(); });
  OnUpdateCommand(ID_EDIT_FIND, [this](CCmdUI& ui) { ui.Enable(m_grid->model() != nullptr); });
  OnUpdateCommand(ID_EDIT_REPLACE,
                  [this](CCmdUI& ui) { ui.Enable(m_grid->model() && CanEditCells()); });
  OnUpdateCommand(ID_EDIT_REPEAT,
                  [this](CCmdUI& ui) { ui.Enable(m_grid->model() && !m_lastFind.what.isEmpty()); });
  // Copy, Cut and Paste first offer the key to an open cell editor. Only when none is open do they
  // work on the cells.
  OnCommand(ID_EDIT_COPY, [this] {
    if (!KeyToOpenEditor(QKeySequence::Copy)) Copy();
  });
  OnCommand(ID_EDIT_CUT, [this] {
    if (!KeyToOpenEditor(QKeySequence::Cut)) Cut();
  });
  OnCommand(ID_EDIT_PASTE, [this] {
    if (KeyToOpenEditor(QKeySequence::Paste)) return;
    if (const QClipboard* clipboard = QGuiApplication::clipboard()) Paste(clipboard->text());
  });
  OnUpdateCommand(ID_EDIT_COPY, hasCell);
  OnUpdateCommand(ID_EDIT_CUT, [this, hasCell](CCmdUI& ui) {
    if (!CanEditCells()) return ui.Enable(false);
    hasCell(ui);
  });
  // Paste needs an editable current cell, while Copy needs only a current or selected one.
  OnUpdateCommand(ID_EDIT_PASTE, [this](CCmdUI& ui) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QModelIndex current = m_grid->currentIndex();
    ui.Enable(CanEditCells() && current.isValid() && (current.flags() & Qt::ItemIsEditable) &&
              clipboard && !clipboard->text().isEmpty());
  });
}

// Made at first use, so a view that never prints does not create a printer. QPrinter cannot be
// copied, which is why SharePrintDevice carries settings over one by one.
QPrinter& CBaseGridView::PrintDevice() {
  if (!m_printer) m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *m_printer;
}

void CBaseGridView::SharePrintDevice() {
  const QPrinter& from = PrintDevice();
  std::vector<CBaseGridView*> views;
  GetLayoutViews(views);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    if (*it == this) continue;
    QPrinter& to = (*it)->PrintDevice();
    to.setOutputFormat(from.outputFormat());
    // Setting a valid printer name switches a QPrinter to native output. For a PDF target that
    // would undo the format set just before.
    if (from.outputFormat() == QPrinter::NativeFormat) to.setPrinterName(from.printerName());
    to.setPageLayout(from.pageLayout());
    to.setColorMode(from.colorMode());
    to.setDuplex(from.duplex());
    to.setCopyCount(from.copyCount());
  }
}

CBaseGridView::~CBaseGridView() {
  // Commands refer to this view; they go before it does.
  m_undo.clear();
  // The grid and the frozen panes outlive this part of the view (they are children, deleted
  // with the widget): nothing of theirs may call back into it.
  DropFrozenPanes();
}

// The order matters: the frozen panes share the old selection model and go first, then the old
// model's signals are cut, and only then is the model changed. setModel gives each pane a new
// selection model, so WatchPane has to run again.
void CBaseGridView::SetModel(QAbstractItemModel* model) {
  // The frozen panes are made again over the new model by the layout.
  DropFrozenPanes();
  // The exchange empties the list in the same step, leaving it ready for the new model's
  // connections.
  for (const QMetaObject::Connection& c : std::exchange(m_modelWatch, {})) disconnect(c);
  m_grid->setModel(model);
  // The second pane shows the same model or none.
  if (m_second && !model)
    CloseSecondPane();
  else if (m_second) {
    // The second pane keeps its own selection, so OnPaneAdded is told about it again, as after a
    // split.
    m_second->setModel(model);
    OnPaneAdded(*m_second);
  }
  if (model) {
    auto update = [this] { UpdateRecordBars(); };
    m_modelWatch.push_back(connect(model, &QAbstractItemModel::modelReset, this, update));
    m_modelWatch.push_back(connect(model, &QAbstractItemModel::layoutChanged, this, update));
    m_modelWatch.push_back(connect(model, &QAbstractItemModel::rowsInserted, this, update));
    m_modelWatch.push_back(connect(model, &QAbstractItemModel::rowsRemoved, this, update));
    WatchPane(m_grid);
    if (m_second) WatchPane(m_second);
  }
  ApplyLayout();
  UpdateRecordBars();
}

// Puts a pane and its record bar into one box. The layout makes the box their parent, so deleting
// the box deletes both. The box itself belongs to nobody until the caller adds it to the splitter.
QWidget* CBaseGridView::PaneBox(CGridTableView* pane, QLabel* bar) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(pane);
  bar->setContentsMargins(4, 1, 4, 1);
  // Hidden until UpdateRecordBars has a text for it.
  bar->setVisible(false);
  layout->addWidget(bar);
  return box;
}

// The unique connection makes repeated calls harmless while the selection model is the same. It
// works because the slot is a member function; Qt cannot compare lambdas that way.
void CBaseGridView::WatchPane(CGridTableView* pane) {
  if (QItemSelectionModel* selection = pane->selectionModel())
    connect(selection, &QItemSelectionModel::currentChanged, this, &CBaseGridView::UpdateRecordBars,
            Qt::UniqueConnection);
}

// The bar belonging to a pane. A null pane gives null, which is how UpdateRecordBars passes over
// the second pane while the view is not split.
QLabel* CBaseGridView::RecordBar(const CGridTableView* pane) const {
  if (pane == m_grid) return m_bar;
  if (pane && pane == m_second) return m_secondBar;
  return nullptr;
}

void CBaseGridView::UpdateRecordBars() {
  for (CGridTableView* pane : {m_grid, m_second}) {
    QLabel* bar = RecordBar(pane);
    if (!bar) continue;
    const QString text = PaneRecordText(*pane);
    bar->setText(text);
    // A pane without a record text gets the bar's space as well.
    bar->setVisible(!text.isEmpty());
  }
}

// The members are cleared before the box is deleted, so anything that runs during its destruction
// already sees a view that is not split. The pane and its bar go with the box.
void CBaseGridView::CloseSecondPane() {
  m_second = nullptr;
  m_secondBar = nullptr;
  delete std::exchange(m_secondBox, nullptr);
}

// May come before or after SetModel; whichever is second brings the layout to the screen.
void CBaseGridView::AttachParam(CGXSharedBrowseParam* param) {
  m_param = param;
  ApplyLayout();
}

// The leading "::" reaches the free function of the same name instead of this method. Making and
// replacing the param are handed to it as callbacks, so the view decides how both are done.
bool CBaseGridView::CheckParamVersion(CGXSharedBrowseParam& param, int32_t minimum) {
  return ::CheckParamVersion(
      param, GetLayoutVersion(), minimum, [this] { return CreateParam(); },
      [this](CGXSharedBrowseParam& p) { ReplaceParam(p); });
}

int CBaseGridView::Zoom() const { return m_param ? m_param->Layout().properties.zoom : 100; }

// Turns screen pixels into zoom-independent units. At zoom 200, 80 pixels become 40 times
// kUnitsPerPixel, and ApplyLayout turns that back into 80. A width below one pixel counts as one,
// and the 64-bit product keeps large widths from overflowing.
int32_t CBaseGridView::PixelsToUnits(int pixels) const {
  return int32_t(int64_t(qMax(1, pixels)) * kUnitsPerPixel * 100 / qMax(1, Zoom()));
}

void CBaseGridView::ApplyLayout() {
  if (!m_param || !m_grid->model()) return;
  // Setting a width fires sectionResized. Without this flag OnSectionResized would record the
  // layout being applied as a new change by the user.
  m_applying = true;
  const GridLayoutData& layout = m_param->Layout();
  const int zoom = layout.properties.zoom;
  auto pixels = [zoom](int32_t units) {
    return qMax(1, int(int64_t(units) * zoom / 100 / kUnitsPerPixel));
  };
  const int columns = m_grid->model()->columnCount();
  for (int c = 0; c < columns; ++c) {
    const bool hidden = size_t(c) < layout.columns.size() && layout.columns[size_t(c)].hidden;
    m_grid->setColumnHidden(c, hidden);
    // Two countings meet here: ColumnWidth counts the row headers as 0, so grid column c is c + 1,
    // while layout.columns is indexed with c itself.
    m_grid->setColumnWidth(c, pixels(layout.ColumnWidth(c + 1)));
  }
  m_grid->verticalHeader()->setVisible(!layout.rowHeadersHidden);
  m_grid->verticalHeader()->setFixedWidth(pixels(layout.ColumnWidth(0)));
  // Starts from the view's font, not the grid's, which already carries the last zoom. So 10 points
  // at zoom 150 give 15 each time, not 22.5 at the second call.
  QFont font = this->font();
  const GridStyle& standard = layout.baseStyles[GridLayoutData::kStandard];
  if (standard.Includes(GridStyle::kFontSize) && standard.fontSize > 0)
    font.setPointSize(standard.fontSize);
  font.setPointSizeF(font.pointSizeF() * zoom / 100.0);
  m_grid->setFont(font);
  m_grid->horizontalHeader()->setFont(font);
  // The row height follows the zoomed font, with six pixels added around the text.
  m_grid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
  m_grid->setShowGrid(layout.properties.gridLines);
  if (m_second) {
    for (int c = 0; c < columns; ++c) {
      // Copied from the grid after its columns are set, so both panes agree to the pixel.
      m_second->setColumnHidden(c, m_grid->isColumnHidden(c));
      m_second->setColumnWidth(c, m_grid->columnWidth(c));
    }
    m_second->setFont(font);
  }
  for (CGridTableView* pane : {m_grid, m_second})
    if (pane) pane->Header().SetCells(layout.headerRows, layout.headerCells);
  // A stored layout may ask for more frozen columns or rows than the present model has; the clamp
  // limits it to what exists.
  UpdateFrozenPane(std::clamp(layout.frozenColumns, 0, columns),
                   std::clamp(layout.frozenRows, 0, m_grid->model()->rowCount()));
  m_grid->viewport()->update();
  // Reset only after the panes are updated, since that also belongs to applying the layout. The
  // early return at the top comes before the flag is set and so cannot leave it on.
  m_applying = false;
}

CGridTableView* CBaseGridView::MakeFrozenPane(const char* name) {
  // The same model and selection drawn once more over an edge of the grid.
  auto* pane = new CGridTableView(m_grid);
  pane->setObjectName(QString::fromLatin1(name));
  pane->setModel(m_grid->model());
  // Must follow setModel, which installs a selection model of its own. Sharing the grid's makes a
  // click in the frozen part move the grid's current cell.
  pane->setSelectionModel(m_grid->selectionModel());
  pane->setItemDelegate(m_delegate);
  pane->setEditTriggers(m_grid->editTriggers());
  // The bars are only hidden. Their values still position the pane, and the connections in
  // UpdateFrozenPane use them.
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // With different modes the same scroll value would mean rows in one pane and pixels in the
  // other.
  pane->setVerticalScrollMode(m_grid->verticalScrollMode());
  pane->setHorizontalScrollMode(m_grid->horizontalScrollMode());
  pane->setFrameShape(QFrame::NoFrame);
  // Sizes come from the grid alone, so the user cannot drag a section in the pane and make the two
  // differ.
  pane->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  pane->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  InstallGridLinkCells(pane, [this](const QModelIndex& index) { OnLinkClicked(index); });
  // The pane is the context object of both connections, so they end when it is deleted and the
  // captured pointer is not used afterwards.
  connect(m_grid->verticalHeader(), &QHeaderView::sectionResized, pane,
          [this, pane](int row, int, int size) {
            pane->setRowHeight(row, size);
            PlaceFrozenPane();
          });
  connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, pane,
          [this, pane](int column, int, int size) {
            pane->setColumnWidth(column, size);
            PlaceFrozenPane();
          });
  pane->show();
  return pane;
}

// The callback is removed first, so that a geometry update of the grid during the deletions does
// not reach PlaceFrozenPane. Calling this with no panes does nothing harmful, as deleting null is
// allowed.
void CBaseGridView::DropFrozenPanes() {
  m_grid->SetGeometriesChanged({});
  m_grid->SetFrozenRows(0);
  delete std::exchange(m_frozen, nullptr);
  delete std::exchange(m_frozenRows, nullptr);
  delete std::exchange(m_frozenCorner, nullptr);
}

// Brings the three overlays in line with the wanted counts: those no longer needed go, missing
// ones are made, existing ones are kept and brought up to date. The corner exists only while both
// columns and rows are frozen.
void CBaseGridView::UpdateFrozenPane(int columns, int rows) {
  if (!m_grid->model() || (columns <= 0 && rows <= 0)) {
    DropFrozenPanes();
    return;
  }
  if (columns <= 0) delete std::exchange(m_frozen, nullptr);
  if (rows <= 0) delete std::exchange(m_frozenRows, nullptr);
  if (columns <= 0 || rows <= 0) delete std::exchange(m_frozenCorner, nullptr);
  if (columns > 0 && !m_frozen) {
    // The left pane scrolls up and down with the grid.
    m_frozen = MakeFrozenPane("frozenPane");
    // The connections run both ways without looping, because a scroll bar reports a change only
    // when its value really differs.
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_grid->verticalScrollBar(),
            &QScrollBar::setValue);
  }
  if (rows > 0 && !m_frozenRows) {
    // The top pane sits under the column headings and scrolls sideways with the grid.
    m_frozenRows = MakeFrozenPane("frozenRowPane");
    m_frozenRows->horizontalHeader()->hide();
    connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged,
            m_frozenRows->horizontalScrollBar(), &QScrollBar::setValue);
    connect(m_frozenRows->horizontalScrollBar(), &QScrollBar::valueChanged,
            m_grid->horizontalScrollBar(), &QScrollBar::setValue);
  }
  if (columns > 0 && rows > 0 && !m_frozenCorner) {
    // Where both meet nothing scrolls.
    m_frozenCorner = MakeFrozenPane("frozenCornerPane");
    m_frozenCorner->horizontalHeader()->hide();
  }
  // scrollTo uses this count to keep the target row out from under the frozen band.
  m_grid->SetFrozenRows(std::max(0, rows));
  m_grid->SetGeometriesChanged([this] { PlaceFrozenPane(); });
  const int all = m_grid->model()->columnCount();
  for (CGridTableView* pane : {m_frozen, m_frozenRows, m_frozenCorner}) {
    if (!pane) continue;
    // The left pane and the corner show only the frozen columns. The top pane keeps all of them,
    // since it scrolls sideways.
    const bool left = pane != m_frozenRows;
    for (int c = 0; c < all; ++c) {
      // With two frozen columns, column 2 and those after it are hidden in the left pane and the
      // corner. A column hidden in the grid is hidden in all of them.
      pane->setColumnHidden(c, (left && c >= columns) || m_grid->isColumnHidden(c));
      pane->setColumnWidth(c, m_grid->columnWidth(c));
    }
    // The same header rows give the left pane a header as tall as the grid's, so the data rows
    // line up.
    pane->Header().SetCells(m_grid->Header().Rows(), m_grid->Header().Cells());
    pane->setFont(m_grid->font());
    pane->horizontalHeader()->setFont(m_grid->horizontalHeader()->font());
    pane->verticalHeader()->setVisible(m_grid->verticalHeader()->isVisible());
    pane->verticalHeader()->setFixedWidth(m_grid->verticalHeader()->width());
    pane->verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
    pane->setShowGrid(m_grid->showGrid());
  }
  PlaceFrozenPane();
}

// The row count is checked as well, because rows may have been removed since the layout was
// applied.
int CBaseGridView::FrozenRowsHeight() const {
  int height = 0;
  if (QAbstractItemModel* model = m_grid->model())
    for (int r = 0; r < std::min(m_grid->FrozenRows(), model->rowCount()); ++r)
      height += m_grid->rowHeight(r);
  return height;
}

// Lays the overlays over the grid and matches their scroll positions. It runs after each layout,
// after a resized section and whenever the grid updates its geometry.
void CBaseGridView::PlaceFrozenPane() {
  if (!m_grid->model()) return;
  const int frame = m_grid->frameWidth();
  const int header =
      m_grid->horizontalHeader()->isVisible() ? m_grid->horizontalHeader()->height() : 0;
  const int rowHeader =
      m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0;
  // The width of the left pane: with row headers of 40 and frozen columns of 60 and 80 it comes to
  // 180.
  int left = rowHeader;
  if (m_frozen)
    for (int c = 0; c < m_grid->model()->columnCount(); ++c)
      if (!m_frozen->isColumnHidden(c)) left += m_grid->columnWidth(c);
  // Frozen rows taller than the viewport are cut to it, so the band does not run past the visible
  // area.
  const int band = std::min(FrozenRowsHeight(), m_grid->viewport()->height());
  if (m_frozen) {
    // Starts at the top edge and includes the column headings. The two other panes hide theirs and
    // so start one header height lower.
    m_frozen->setGeometry(frame, frame, left, m_grid->viewport()->height() + header);
    m_frozen->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->value());
  }
  if (m_frozenRows) {
    m_frozenRows->setGeometry(frame, frame + header, rowHeader + m_grid->viewport()->width(), band);
    // Keeps the band on the first rows; a shared current cell may have scrolled it.
    m_frozenRows->verticalScrollBar()->setValue(0);
    m_frozenRows->horizontalScrollBar()->setValue(m_grid->horizontalScrollBar()->value());
    m_frozenRows->raise();
  }
  if (m_frozenCorner) {
    m_frozenCorner->setGeometry(frame, frame + header, left, band);
    // Raised last: the corner has to lie over both the left and the top pane, where the two
    // overlap.
    m_frozenCorner->raise();
  }
}

// The one way to a layout change that can be undone. The callback runs once for each view with a
// param, on a copy of that view's layout, so it must not use up what it captures. Values measured
// in this view have to be computed before the call.
void CBaseGridView::ChangeLayout(const QString& text,
                                 const std::function<void(GridLayoutData&)>& change, int mergeId) {
  std::vector<CBaseGridView*> views;
  GetLayoutViews(views);
  // This view is included even if the list leaves it out; otherwise the change would not show
  // where it was made.
  if (std::find(views.begin(), views.end(), this) == views.end()) views.push_back(this);
  const uint64_t group = g_nextGroup++;
  // From the last view to the first, as every shared command works.
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    CBaseGridView* view = *it;
    if (!view->m_param) continue;
    GridLayoutData after = view->m_param->Layout();
    change(after);
    // Pushing runs the command's redo, which stores the new layout and applies it. The stack owns
    // the command.
    view->m_undo.push(new CLayoutUndoCommand(view, group, view->m_param->Layout(), std::move(after),
                                             text, mergeId));
  }
}

void CBaseGridView::ZoomIn() {
  const int zoom = GridZoom::In(Zoom());
  // At the end of the zoom range the value stays the same, and no empty step is added to the undo
  // list.
  if (zoom != Zoom())
    ChangeLayout(tr("Zoom"), [zoom](GridLayoutData& l) { l.properties.zoom = zoom; });
}

void CBaseGridView::ZoomOut() {
  const int zoom = GridZoom::Out(Zoom());
  if (zoom != Zoom())
    ChangeLayout(tr("Zoom"), [zoom](GridLayoutData& l) { l.properties.zoom = zoom; });
}

void CBaseGridView::Zoom100() {
  if (Zoom() != 100) ChangeLayout(tr("Zoom"), [](GridLayoutData& l) { l.properties.zoom = 100; });
}

void CBaseGridView::SetColumnWidth(int column, int pixels) {
  if (!m_param || column < 0) return;
  // Converted once, at this view's zoom. Views with another zoom get the same units and show them
  // in their own scale.
  const int32_t units = PixelsToUnits(pixels);
  ChangeLayout(tr("Column Width"), [column, units](GridLayoutData& l) {
    // The stored columns may be fewer than the grid's; new entries in between get default values.
    if (size_t(column) >= l.columns.size()) l.columns.resize(size_t(column) + 1);
    l.columns[size_t(column)].width = units;
  });
}

// Widths are measured in this view, then stored as one step for all affected columns. Several
// selected cells of a column count once; without a selection the current cell's column is used.
void CBaseGridView::ResizeColumnsToContents() {
  if (!m_grid->model()) return;
  CWaitCursor wait;
  std::vector<std::pair<int, int>> widths;
  QList<int> columns;
  for (const QModelIndex& index : SelectedOrCurrentCells())
    if (!columns.contains(index.column())) columns.append(index.column());
  for (int c : columns) widths.emplace_back(c, m_grid->ContentWidth(c));
  if (widths.empty() || !m_param) return;
  const int zoom = qMax(1, Zoom());
  ChangeLayout(tr("Resize Columns"), [&](GridLayoutData& l) {
    for (auto [c, px] : widths) {
      if (size_t(c) >= l.columns.size()) l.columns.resize(size_t(c) + 1);
      // The formula of PixelsToUnits, with the zoom read before the change.
      l.columns[size_t(c)].width = int32_t(int64_t(px) * kUnitsPerPixel * 100 / zoom);
    }
  });
}

// Copies three fields only. The print header and footer texts live in the same properties and must
// survive the dialog.
void CBaseGridView::SetDisplayProperties(const GridProperties& properties) {
  ChangeLayout(tr("Display Properties"), [&](GridLayoutData& l) {
    l.properties.gridLines = properties.gridLines;
    l.properties.headerClickFlushes = properties.headerClickFlushes;
    l.properties.zoom = properties.zoom;
  });
}

// Columns count as whole only when the selection reaches from the first to the last row. The
// result follows the order of the selected ranges, so its first entry need not be the leftmost
// column.
std::vector<int> CBaseGridView::SelectedWholeColumns() const {
  std::vector<int> columns;
  QItemSelectionModel* selection = m_grid->selectionModel();
  if (!selection || !m_grid->model()) return columns;
  const QItemSelection ranges = selection->selection();
  if (ranges.isEmpty()) return columns;
  const int rows = m_grid->model()->rowCount();
  for (const QItemSelectionRange& range : ranges) {
    // One partial range voids the whole result: in a table of five rows, a range over rows 0 to 3
    // gives an empty list, even beside a fully selected column.
    if (range.top() != 0 || range.bottom() != rows - 1) return {};
    for (int c = range.left(); c <= range.right(); ++c)
      if (std::find(columns.begin(), columns.end(), c) == columns.end()) columns.push_back(c);
  }
  return columns;
}

// Gives all the columns the same width and visibility in one step. Without a style value the
// columns keep the styles they have.
void CBaseGridView::FormatColumns(const std::vector<int>& columns, int pixels, bool hidden,
                                  const std::optional<GridStyle>& style) {
  if (!m_param || columns.empty()) return;
  CWaitCursor wait;
  const int32_t units = PixelsToUnits(pixels);
  ChangeLayout(tr("Column Format"), [&](GridLayoutData& l) {
    for (int c : columns) {
      // A negative index would turn into a huge one in the size_t casts below.
      if (c < 0) continue;
      if (size_t(c) >= l.columns.size()) l.columns.resize(size_t(c) + 1);
      l.columns[size_t(c)].width = units;
      l.columns[size_t(c)].hidden = hidden;
      if (style) {
        l.columns[size_t(c)].style = *style;
        // The column holds its own copy of the style, not a link to a named or system one, so the
        // name and the system mark are taken off.
        l.columns[size_t(c)].style.name.clear();
        l.columns[size_t(c)].style.systemStyle = false;
      }
    }
  });
}

void CBaseGridView::ResizeRowsToContents() {
  if (!m_grid->model()) return;
  CWaitCursor wait;
  // The rows of the selection (the current one without a selection), not every row.
  std::vector<int> rows;
  for (const QModelIndex& index : SelectedOrCurrentCells()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // Heights are set directly on the grid and not written to the layout, so this is no step for
  // Undo. The frozen panes follow through sectionResized.
  for (int row : rows) m_grid->resizeRowToContents(row);
}

// Replaces both sets completely; a named style missing from the list is gone after the change.
void CBaseGridView::SetStyles(const std::array<GridStyle, 3>& base,
                              const std::vector<GridStyle>& named) {
  ChangeLayout(tr("Styles"), [&](GridLayoutData& l) {
    l.baseStyles = base;
    l.styles = named;
  });
}

namespace {
// Fills in the tokens of a header or footer text: "$P/$N" on page 2 of 5 becomes "2/5". "$R" is
// removed without a replacement.
QString ExpandPrintTokens(QString text, int page, int pages, const QString& file) {
  text.replace("$D", QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
  text.replace("$F", file);
  text.replace("$P", QString::number(page));
  text.replace("$N", QString::number(pages));
  text.replace("$R", QString());
  return text;
}
}  // namespace

void CBaseGridView::PrintTo(QPrinter& printer) {
  QAbstractItemModel* model = m_grid->model();
  if (!model) return;
  // Called before columns and rows are counted, so that what it changes in the view is taken into
  // account.
  PreparePrinting();
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // The painter's origin is the corner of the printable area, not of the paper, so the rectangle
  // is moved to start at zero.
  const QRect area =
      printer.pageLayout()
          .paintRectPixels(printer.resolution())
          .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
  QFont font = m_grid->font();
  // Keeps print readable when the view is zoomed far out.
  font.setPointSizeF(qMax(6.0, font.pointSizeF()));
  painter.setFont(font);
  // Measured for the printer: its resolution is much higher than the screen's, and screen metrics
  // would give lines far too low.
  const QFontMetrics metrics(font, &printer);
  const int line = metrics.height() + metrics.height() / 3;
  const int columns = model->columnCount();
  int64_t totalUnits = 0;
  std::vector<int> visible;
  for (int c = 0; c < columns; ++c)
    if (!m_grid->isColumnHidden(c)) {
      visible.push_back(c);
      // Column widths serve as shares of the page width. Without a param each column weighs the
      // same.
      totalUnits += m_param ? m_param->Layout().ColumnWidth(c + 1) : 100;
    }
  if (visible.empty() || totalUnits <= 0) return;
  const GridProperties* props = m_param ? &m_param->Layout().properties : nullptr;
  const int headerLines = 2, footerLines = 1;
  // Five lines are kept free for header, footer, headings and spacing. A height of 5000 with lines
  // of 100 leaves 45 rows. On a very small page at least one row is printed, so the division below
  // is possible.
  const int perPage = qMax(1, (area.height() - (headerLines + footerLines + 2) * line) / line);
  const int rows = model->rowCount();
  // Rounds up: 91 rows at 45 per page need 3 pages. An empty table still prints one page with its
  // headings.
  const int pages = qMax(1, (rows + perPage - 1) / perPage);
  const QString file =
      GetDocument() ? QString::fromStdString(GetDocument()->GetTitle()) : QString();
  auto drawThree = [&](const std::array<std::string, 3>& entries, int y, int page) {
    const QRect band(area.left(), y, area.width(), line);
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int i = 0; i < 3; ++i)
      painter.drawText(
          band, aligns[i] | Qt::AlignVCenter,
          ExpandPrintTokens(QString::fromStdString(entries[size_t(i)]), page, pages, file));
  };
  for (int page = 1; page <= pages; ++page) {
    // The painter already starts on the first page; asking for one there would put out a blank
    // sheet.
    if (page > 1) printer.newPage();
    int y = area.top();
    if (props)
      for (const auto& entries : props->header) {
        drawThree(entries, y, page);
        y += line;
      }
    // Column headings, then this page's rows.
    auto drawRow = [&](int row, int top, bool heading) {
      int x = area.left();
      for (int c : visible) {
        const int units = m_param ? m_param->Layout().ColumnWidth(c + 1) : 100;
        // Shares of 200 and 600 units on a width of 4000 come to 1000 and 3000. The 64-bit product
        // avoids overflow at printer resolutions.
        const int width = int(int64_t(area.width()) * units / totalUnits);
        const QRect cell(x, top, width, line);
        const QString text = heading ? model->headerData(c, Qt::Horizontal).toString()
                                     : model->data(model->index(row, c)).toString();
        painter.drawRect(cell);
        painter.drawText(cell.adjusted(line / 4, 0, -line / 4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, qMax(0, width - line / 2)));
        x += width;
      }
    };
    // The heading row reads no model row, so the -1 is not used.
    drawRow(-1, y, true);
    y += line;
    // Page 2 with 45 rows per page prints rows 45 to 89; the last page ends with the table.
    for (int row = (page - 1) * perPage; row < qMin(rows, page * perPage); ++row, y += line)
      drawRow(row, y, false);
    if (props) drawThree(props->footer[0], area.bottom() - line, page);
  }
  painter.end();
}

// Opens a second pane over the same model, or closes the open one. Both panes show the same
// layout, but up and down they scroll independently.
void CBaseGridView::ToggleSplit() {
  if (m_second) {
    CloseSecondPane();
    return;
  }
  if (!m_grid->model()) return;
  m_second = new CGridTableView;
  m_secondBar = new QLabel;
  m_secondBar->setObjectName(QStringLiteral("secondRecordBar"));
  m_secondBox = PaneBox(m_second, m_secondBar);
  m_second->setObjectName(QStringLiteral("secondPane"));
  // No shared selection model here, in contrast to the frozen panes: this pane has its own current
  // cell and thus its own record text.
  m_second->setModel(m_grid->model());
  m_second->setItemDelegate(m_delegate);
  InstallGridLinkCells(m_second, [this](const QModelIndex& index) { OnLinkClicked(index); });
  m_second->setEditTriggers(m_grid->editTriggers());
  m_second->setFont(m_grid->font());
  m_second->horizontalHeader()->setFont(m_grid->font());
  m_second->Header().SetCells(m_grid->Header().Rows(), m_grid->Header().Cells());
  m_second->verticalHeader()->setVisible(m_grid->verticalHeader()->isVisible());
  m_second->verticalHeader()->setDefaultSectionSize(m_grid->verticalHeader()->defaultSectionSize());
  for (int c = 0; c < m_grid->model()->columnCount(); ++c) {
    m_second->setColumnHidden(c, m_grid->isColumnHidden(c));
    m_second->setColumnWidth(c, m_grid->columnWidth(c));
  }
  // Both panes scroll sideways together.
  connect(m_grid->horizontalScrollBar(), &QScrollBar::valueChanged, m_second->horizontalScrollBar(),
          &QScrollBar::setValue);
  connect(m_second->horizontalScrollBar(), &QScrollBar::valueChanged, m_grid->horizontalScrollBar(),
          &QScrollBar::setValue);
  // The splitter becomes the owner of the box and, through it, of the pane and the bar.
  m_splitter->addWidget(m_secondBox);
  WatchPane(m_second);
  OnPaneAdded(*m_second);
  UpdateRecordBars();
}

// Returns the text only when the cell cannot show it in full, otherwise an empty string.
QString CBaseGridView::CellToolTip(const QModelIndex& index) {
  if (!index.isValid()) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty()) return {};
  QFont font = m_grid->font();
  const QVariant cellFont = index.data(Qt::FontRole);
  // A cell with its own font is measured with that one, as a bold text needs more room.
  if (cellFont.isValid()) font = cellFont.value<QFont>();
  const QRect cell = m_grid->visualRect(index);
  // The cell's margins as the delegate draws them.
  const int margin =
      2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
  const QSize extent = QFontMetrics(font).size(Qt::TextSingleLine, text);
  // With a focus margin of 2 the cell loses 6 pixels, so a text of 75 in a cell of 80 does not
  // fit. A cell partly scrolled out of view counts as not fitting either.
  const bool fits = cell.width() - margin >= extent.width() && cell.height() >= extent.height() &&
                    m_grid->viewport()->rect().contains(cell);
  return fits ? QString() : text;
}

void CBaseGridView::EditStyles() {
  if (!m_param) return;
  CBaseTableStylesDialog dialog(m_param->Layout(), this);
  if (dialog.exec() == QDialog::Accepted) SetStyles(dialog.BaseStyles(), dialog.NamedStyles());
}

void CBaseGridView::OnSectionResized(int column, int /*oldSize*/, int newSize) {
  // Resizes made by ApplyLayout are not user changes and must not be recorded.
  if (m_applying || !m_param) return;
  // A drag makes many steps: they become one command per column in every view.
  const int32_t units = PixelsToUnits(newSize);
  ChangeLayout(
      tr("Column Width"),
      [column, units](GridLayoutData& l) {
        if (size_t(column) >= l.columns.size()) l.columns.resize(size_t(column) + 1);
        l.columns[size_t(column)].width = units;
      },
      CLayoutUndoCommand::kColumnWidthId + column);
}

void CBaseGridView::Undo() { Step(false); }

void CBaseGridView::Redo() { Step(true); }

// Undo and Redo share this code. An open editor is ended first; then the next command in this
// view's stack decides whether one view or the whole group takes the step.
void CBaseGridView::Step(bool redo) {
  // An open cell editor first.
  if (m_delegate->OpenEditor()) {
    // Read before the editor is ended, since afterwards there is nothing left to ask.
    const bool modified = m_delegate->EditorModified();
    // Redo keeps the typed text, Undo drops it. If the editor cannot be ended, the step is not
    // taken.
    if (!m_delegate->EndEdit(redo)) return;
    // Dropping typed text was already one undo for the user; going on would take back a second
    // change.
    if (!redo && modified) return;
  }
  // The command a step would run: the one before the stack's index (Undo) or at it (Redo).
  auto layoutCommandOf = [redo](const QUndoStack& stack) -> const CLayoutUndoCommand* {
    const int at = redo ? stack.index() : stack.index() - 1;
    if (at < 0 || at >= stack.count()) return nullptr;
    return dynamic_cast<const CLayoutUndoCommand*>(stack.command(at));
  };
  // Asked only now, because ending the editor may have changed the stack.
  if (redo ? !m_undo.canRedo() : !m_undo.canUndo()) return;
  const CLayoutUndoCommand* head = layoutCommandOf(m_undo);
  if (!head) {
    // A value edit: this view only.
    redo ? m_undo.redo() : m_undo.undo();
    return;
  }
  const uint64_t group = head->Group();
  std::vector<CBaseGridView*> views;
  GetLayoutViews(views);
  if (std::find(views.begin(), views.end(), this) == views.end()) views.push_back(this);
  for (auto it = views.rbegin(); it != views.rend(); ++it) {
    QUndoStack& stack = (*it)->m_undo;
    const CLayoutUndoCommand* own = layoutCommandOf(stack);
    // A view with the group next in its stack takes a normal step. Elsewhere the command may lie
    // under a value edit; then it is switched directly and the stack position stays. When that
    // view's own Undo gets to it later, Set finds nothing to do.
    if (own && own->Group() == group)
      redo ? stack.redo() : stack.undo();
    else if (CLayoutUndoCommand* command = FindGroupCommand(stack, group))
      command->Set(redo);
  }
}

// Returns false for an invalid cell, a missing model or a text the model refuses.
bool CBaseGridView::StoreCellText(const QModelIndex& index, const QString& text) {
  return index.isValid() && m_grid->model() && m_grid->model()->setData(index, text, Qt::EditRole);
}

// Makes a cell current without touching the selection. The result tells whether the current row is
// now the wanted one; leaving the old row may have been refused. Callers stop on false so as not
// to edit the wrong record.
bool CBaseGridView::MoveCurrent(const QModelIndex& index) {
  QItemSelectionModel* selection = m_grid->selectionModel();
  if (!selection) return false;
  if (selection->currentIndex() != index)
    selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  return selection->currentIndex().row() == index.row();
}

namespace {

// The search text is escaped and so taken literally: "1.5" does not find "125". As a whole word,
// "9" is found in "*9" but not in "19".
QRegularExpression FindPattern(const GridFindRequest& request) {
  QString pattern = QRegularExpression::escape(request.what);
  // A whole word: no word character right before or after (a word boundary would need the
  // text itself to begin and end with one, so "*9" or "12#" were never found).
  if (request.wholeWord) pattern = QStringLiteral("(?<!\\w)") + pattern + QStringLiteral("(?!\\w)");
  return QRegularExpression(pattern, request.matchCase ? QRegularExpression::NoPatternOption
                                                       : QRegularExpression::CaseInsensitiveOption);
}

// The text Find and Replace look at. A password cell shows a mask, not its value: matching
// the mask would let Replace write a new password made of it.
QString SearchText(const QModelIndex& index) {
  // An empty text cannot match, since the callers refuse an empty search.
  if (index.data(kGridControlRole).toInt() == kCellPassword) return {};
  return index.data(Qt::DisplayRole).toString();
}

}  // namespace

CGridFindDialog* CBaseGridView::FindDialog() const { return m_findDialog; }

CGridFindDialog* CBaseGridView::ShowFindDialog(bool replace) {
  const auto mode = replace ? CGridFindDialog::Mode::kReplace : CGridFindDialog::Mode::kFind;
  // A dialog in the other mode cannot be reused. Once it is deleted the guarded pointer reads as
  // null, and the next test makes a new one.
  if (m_findDialog && m_findDialog->GetMode() != mode) delete m_findDialog.data();
  if (!m_findDialog) {
    m_findDialog = new CGridFindDialog(mode, m_lastFind, this);
    // Closing destroys the dialog and clears the pointer, so the next call starts with a new one
    // that shows the last request.
    m_findDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_findDialog, &CGridFindDialog::FindNext, this,
            [this](const GridFindRequest& r) { FindNext(r); });
    connect(m_findDialog, &CGridFindDialog::Replace, this,
            [this](const GridFindRequest& r) { ReplaceCurrent(r); });
    connect(m_findDialog, &CGridFindDialog::ReplaceAll, this,
            [this](const GridFindRequest& r) { ReplaceAll(r); });
  }
  m_findDialog->show();
  m_findDialog->raise();
  m_findDialog->activateWindow();
  return m_findDialog;
}

// Searches the shown cells row by row from the current one, wraps around at the end and looks at
// the current cell last. Each place is a number: row times shown columns plus position. With four
// shown columns, row 1 and position 2 give 6, so a downward search starts at 7.
bool CBaseGridView::FindNext(const GridFindRequest& request) {
  QAbstractItemModel* model = m_grid->model();
  if (request.what.isEmpty() || !model) return false;
  m_lastFind = request;
  std::vector<int> columns;
  for (int c = 0; c < model->columnCount(); ++c)
    if (!m_grid->isColumnHidden(c)) columns.push_back(c);
  const int64_t cells = int64_t(model->rowCount()) * int64_t(columns.size());
  if (cells == 0) return false;
  // The current cell's place in row order (-1: before the first cell).
  const QModelIndex current = m_grid->currentIndex();
  // One place outside the table, so that without a current cell the first step lands on the first
  // cell, or on the last when searching up.
  int64_t at = request.down ? -1 : cells;
  if (current.isValid()) {
    // A hidden current column stands between the shown ones around it.
    const auto c = std::lower_bound(columns.begin(), columns.end(), current.column());
    const bool shown = c != columns.end() && *c == current.column();
    // With columns 0, 2 and 3 shown and hidden column 1 current in row 0, lower_bound gives
    // position 1. Downwards, one less makes the next step reach column 2; upwards, the step from 1
    // reaches column 0.
    at = int64_t(current.row()) * int64_t(columns.size()) + (c - columns.begin()) -
         (shown || !request.down ? 0 : 1);
  }
  const QRegularExpression pattern = FindPattern(request);
  for (int64_t step = 1; step <= cells; ++step) {
    // The remainder of a negative number is negative in C++; adding cells corrects it. With 12
    // cells, one step up from 0 gives 11.
    const int64_t place = ((request.down ? at + step : at - step) % cells + cells) % cells;
    const int row = int(place / int64_t(columns.size()));
    // The append row's texts are a new record's defaults, not a record's values.
    if (!IsRecordRow(row)) continue;
    const QModelIndex index = model->index(row, columns[size_t(place % int64_t(columns.size()))]);
    if (!pattern.match(SearchText(index)).hasMatch()) continue;
    // The row with the current cell could not be left, so the search ends there without a beep.
    if (!MoveCurrent(index)) return false;
    // MoveCurrent leaves the selection as it was, so the found cell is selected separately.
    m_grid->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    m_grid->scrollTo(index);
    return true;
  }
  UserInteraction().Beep(0);
  return false;
}

bool CBaseGridView::FindAgain() {
  if (m_lastFind.what.isEmpty()) return false;
  return FindNext(m_lastFind);
}

// Replaces in the current cell only if it matches, then goes on to the next match. On a cell
// without a match it therefore just searches.
bool CBaseGridView::ReplaceCurrent(const GridFindRequest& request) {
  if (request.what.isEmpty() || !CanEditCells()) return false;
  // An open editor's text first: closed later it would be stored over the replacement.
  if (!m_delegate->EndEdit(true)) return false;
  const QModelIndex current = m_grid->currentIndex();
  const QRegularExpression pattern = FindPattern(request);
  if (current.isValid() && IsRecordRow(current.row()) && (current.flags() & Qt::ItemIsEditable)) {
    QString text = SearchText(current);
    if (pattern.match(text).hasMatch()) {
      // All matches within the cell are replaced, not only the first.
      text.replace(pattern, request.with);
      StoreCellText(current, text);
    }
  }
  return FindNext(request);
}

// Returns the number of changed cells, not of matches. It runs from the first row to the last
// whatever the current cell is. A refused move ends it early, and what was replaced until then
// stays.
int CBaseGridView::ReplaceAll(const GridFindRequest& request) {
  QAbstractItemModel* model = m_grid->model();
  if (request.what.isEmpty() || !model || !CanEditCells()) return 0;
  if (!m_delegate->EndEdit(true)) return 0;
  m_lastFind = request;
  CWaitCursor wait;
  const QRegularExpression pattern = FindPattern(request);
  int replaced = 0;
  // The row count is read in each round because storing a record can change it.
  for (int row = 0; row < model->rowCount(); ++row) {
    if (!IsRecordRow(row)) continue;
    for (int c = 0; c < model->columnCount(); ++c) {
      if (m_grid->isColumnHidden(c)) continue;
      const QModelIndex index = model->index(row, c);
      QString text = SearchText(index);
      if (!pattern.match(text).hasMatch()) continue;
      // Leaving the row before stores its record (only then may this one be edited); a
      // record that cannot be stored ends it.
      if (!MoveCurrent(index)) return replaced;
      // Tested after the move, since a cell may become editable only when its row is current.
      if (!(index.flags() & Qt::ItemIsEditable)) continue;
      text.replace(pattern, request.with);
      if (StoreCellText(index, text)) ++replaced;
    }
  }
  if (replaced == 0) UserInteraction().Beep(0);
  return replaced;
}

// True means that an editor is open and the command is finished for the caller, even if no key was
// sent.
bool CBaseGridView::KeyToOpenEditor(QKeySequence::StandardKey key) {
  // The editor's own key handling applies its filter or mask; the cells stay as they are
  // until the editor is ended (otherwise its text would be stored over what was pasted).
  QWidget* editor = m_delegate->OpenEditor();
  if (!editor) return false;
  const QKeySequence sequence(key);
  // The platform may have no key for this command; the cells are still left alone.
  if (sequence.isEmpty()) return true;
  QKeyEvent press(QEvent::KeyPress, sequence[0].key(), sequence[0].keyboardModifiers());
  QCoreApplication::sendEvent(editor, &press);
  return true;
}

// Falls back to the current cell when nothing is selected and may return an empty list. The grid
// needs a model, as there is no selection model without one.
QModelIndexList CBaseGridView::SelectedOrCurrentCells() const {
  QModelIndexList indexes = m_grid->selectionModel()->selectedIndexes();
  if (indexes.isEmpty() && m_grid->currentIndex().isValid()) indexes.append(m_grid->currentIndex());
  return indexes;
}

// Builds tab-separated lines. If only the upper left and lower right cells of a two by two block
// are selected, with "A" and "B", the result is "A", a tab and a line end, then a tab, "B" and a
// line end. Hidden columns are left out without a tab.
QString CBaseGridView::SelectionText() const {
  QAbstractItemModel* model = m_grid->model();
  if (!model || !m_grid->selectionModel()) return {};
  const QModelIndexList indexes = SelectedOrCurrentCells();
  if (indexes.isEmpty()) return {};
  const QSet<QModelIndex> chosen(indexes.begin(), indexes.end());
  // The rectangle around the selected cells; cells inside it not selected stay empty.
  int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
  for (const QModelIndex& index : indexes) {
    top = std::min(top, index.row());
    bottom = std::max(bottom, index.row());
    left = std::min(left, index.column());
    right = std::max(right, index.column());
  }
  QString text;
  for (int row = top; row <= bottom; ++row) {
    // The append row holds no record, only a new one's defaults.
    if (!IsRecordRow(row)) continue;
    QStringList cells;
    for (int c = left; c <= right; ++c) {
      if (m_grid->isColumnHidden(c)) continue;
      const QModelIndex index = model->index(row, c);
      cells.append(chosen.contains(index) ? index.data(Qt::DisplayRole).toString() : QString());
    }
    text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
  }
  return text;
}

void CBaseGridView::Copy() {
  const QString text = SelectionText();
  // Keeps the clipboard's content when there is nothing to copy.
  if (text.isEmpty()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

void CBaseGridView::Cut() {
  if (!CanEditCells()) return;
  Copy();
  QModelIndexList indexes = SelectedOrCurrentCells();
  // Selected cells come in no fixed order. Going row by row means that each row is entered and
  // left once, and not stored again and again in between.
  std::sort(indexes.begin(), indexes.end(), [](const QModelIndex& a, const QModelIndex& b) {
    return std::pair(a.row(), a.column()) < std::pair(b.row(), b.column());
  });
  for (const QModelIndex& index : indexes) {
    // Tested before the move, so a row with nothing to clear does not become current.
    if (!IsRecordRow(index.row()) || m_grid->isColumnHidden(index.column()) ||
        index.data(Qt::DisplayRole).toString().isEmpty())
      continue;
    if (!MoveCurrent(index)) return;
    if (!(index.flags() & Qt::ItemIsEditable)) continue;
    StoreCellText(index, QString());
  }
}

// Writes tab-separated lines into the cells from the start cell on; hidden columns are skipped and
// take no value. Returns true if at least one cell was stored. Values beyond the last column or
// row are dropped.
bool CBaseGridView::Paste(const QString& text) {
  QAbstractItemModel* model = m_grid->model();
  if (!model || !CanEditCells() || text.isEmpty()) return false;
  QModelIndex start = m_grid->currentIndex();
  const QModelIndexList selected = m_grid->selectionModel()->selectedIndexes();
  // Starts at the first cell in row order among the selected ones and the current one: row 2,
  // column 5 comes before row 3, column 0.
  for (const QModelIndex& index : selected)
    if (!start.isValid() ||
        std::pair(index.row(), index.column()) < std::pair(start.row(), start.column()))
      start = index;
  if (!start.isValid()) return false;
  QStringList lines = text.split(QLatin1Char('\n'));
  // The text ends with a line end, as SelectionText writes it. The empty piece after it would
  // otherwise clear a cell in one more row.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  bool stored = false;
  int row = start.row();
  for (QString line : lines) {
    // The row count may change as a new record's row is added.
    if (row >= model->rowCount()) break;
    // Removes the rest of a Windows line end, which would otherwise land in the last cell.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    int column = start.column();
    for (const QString& cell : line.split(QLatin1Char('\t'))) {
      while (column < model->columnCount() && m_grid->isColumnHidden(column)) ++column;
      if (column >= model->columnCount()) break;
      const QModelIndex index = model->index(row, column++);
      // An equal text needs no edit and causes no move. The column has already been advanced, so
      // the following values stay in place.
      if (index.data(Qt::DisplayRole).toString() == cell) continue;
      if (!MoveCurrent(index)) return stored;
      if (!(index.flags() & Qt::ItemIsEditable)) continue;
      // The store call stands first on purpose: behind the "||" it would be skipped once one cell
      // has been stored.
      stored = StoreCellText(index, cell) || stored;
    }
    ++row;
  }
  return stored;
}
