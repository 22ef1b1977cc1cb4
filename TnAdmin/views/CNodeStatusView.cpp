/*
 * Shows one tab of nodes with their calls and lines in a Qt table, and carries out the edits made
 * there: column hiding, adding, removing and renaming. OnInitialUpdate must run before the tab
 * shows anything; it settles the stored layout, then gives the grid its model. After that, changes
 * arrive through OnUpdate, which passes them to the data layer first and then redraws, while the
 * data layer can also call the Refresh methods for single rows or cells. The model's own row count
 * moves only in Resync, so code that walks rows must run after it. Column numbers in the methods
 * are grid numbers, one higher than the Qt column.
 */
#include "CNodeStatusView.h"

#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CKernelData.h"
#include "CNSVParam.h"
#include "CNodeSelection.h"
#include "CNodeStatus.h"
#include "CNodeStatusDB.h"
#include "DocumentHints.h"
#include "data/CDatabaseMsg.h"
#include "GridLayoutResources.h"
#include "MainTreeImages.h"
#include "NodeItemTypes.h"

#include "messages/CStatusChangeMask.h"
#include "messages/StatusTables.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"
#include "WindowMessageEvent.h"

#include <QApplication>
#include <QFont>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTabWidget>

#include <algorithm>
#include <map>
#include <set>

namespace {

// Bounds the references that NodeStatusImage accepts: kStatusImageBase up to kStatusImageBase +
// 18.
constexpr int kStatusImageCount = 19;
constexpr const char* kImagePrefix = "#HBMP";

// The status images: the console has no bitmap strip of its own, so each is drawn once.
QPixmap DrawStatusImage(int index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // The constants are numbers in the whole image range while index counts from kStatusImageBase,
  // so the base is subtracted before comparing. Both boxes get the horizontal bar; only the
  // collapsed one gets the vertical bar too, which turns the minus into a plus.
  if (index == kCollapsedImage - kStatusImageBase || index == kExpandedImage - kStatusImageBase) {
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::white);
    painter.drawRect(3, 3, 9, 9);
    painter.setPen(Qt::black);
    painter.drawLine(5, 7, 10, 7);
    if (index == kCollapsedImage - kStatusImageBase) painter.drawLine(7, 5, 7, 10);
    return pixmap;
  }
  if (index == kSubRowImage - kStatusImageBase) {
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawLine(6, 2, 6, 8);
    painter.drawLine(6, 8, 12, 8);
    return pixmap;
  }
  // Status discs: a hue per status code.
  const QColor colour = QColor::fromHsv((index * 37) % 360, 200, 220);
  // The hue steps by 37 degrees and wraps: index 1 gives 37, index 10 gives 370 - 360 = 10. As 37
  // and 360 share no factor, no two indexes below 360 get the same hue.
  painter.setPen(colour.darker(150));
  painter.setBrush(colour);
  painter.drawEllipse(2, 2, 12, 12);
  return pixmap;
}

}  // namespace

// The prefix must be followed by at least one digit and by nothing but digits; otherwise the
// result is a null pixmap. Pictures are cached per index at their basic size, while scaled copies
// are made again on each call.
QPixmap NodeStatusImage(const std::string& reference, int zoom) {
  const size_t prefix = std::char_traits<char>::length(kImagePrefix);
  if (reference.size() <= prefix || reference.compare(0, prefix, kImagePrefix) != 0) return {};
  int index = 0;
  for (size_t i = prefix; i < reference.size(); ++i) {
    // The limit is tested before the next digit is taken in, so index can reach 1000 * 10 + 9 =
    // 10009 at most and cannot overflow, however long the text is.
    if (reference[i] < '0' || reference[i] > '9' || index > 1000) return {};
    index = index * 10 + (reference[i] - '0');
  }
  if (index >= kStatusImageBase + kStatusImageCount) return {};
  static std::map<int, QPixmap> cache;
  auto found = cache.find(index);
  if (found == cache.end()) {
    // Numbers below kStatusImageBase belong to the main tree's images; the rest are drawn here,
    // counted from the base.
    QPixmap image = index < kStatusImageBase ? MainTreeImages::Item(index, 16)
                                             : DrawStatusImage(index - kStatusImageBase);
    found = cache.emplace(index, image).first;
  }
  if (zoom == 100 || found->second.isNull()) return found->second;
  // Integer arithmetic: zoom 150 gives 24 pixels, and zoom 5 would give 0, which the lower bound
  // raises to 1.
  const int size = std::max(1, 16 * zoom / 100);
  return found->second.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// ---------------------------------------------------------------------------------------
// The model

CNodeStatusModel::CNodeStatusModel(CNodeStatusDB& db, INodeStatusView& view, QObject* parent)
    : QAbstractTableModel(parent), m_db(db), m_view(view) {}

int CNodeStatusModel::rowCount(const QModelIndex& parent) const {
  // Returns the count last announced to Qt, not the data layer's current one. The two may differ
  // until Resync runs, and Qt requires a count to change only between its begin and end calls. A
  // valid parent has no children in a table.
  return parent.isValid() ? 0 : m_rows;
}

int CNodeStatusModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant CNodeStatusModel::data(const QModelIndex& index, int role) const {
  // Rows past the announced count yield nothing, so a stale index never reaches the data layer.
  if (!index.isValid() || index.row() >= m_rows) return {};
  const int column = index.column() + 1;
  // In these two columns the data layer's text is an image reference. It is therefore withheld
  // from the text roles and turned into a picture under DecorationRole.
  const bool image = column == NSC_EXPAND || column == NSC_STATUS_IMAGE;
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: {
      if (image) return {};
      return QString::fromStdString(m_db.GetCellText(&m_view, index.row(), column));
    }
    case Qt::DecorationRole:
      if (!image) return {};
      return NodeStatusImage(m_db.GetCellText(&m_view, index.row(), column), m_zoom);
    case Qt::FontRole: {
      int offset = 0;
      // Offset 0 is the node's own row; higher offsets are the call and line rows below it, which
      // keep the grid's normal font.
      if (m_db.EntryOfRow(&m_view, index.row(), &offset) && offset == 0) return m_bold;
      return {};
    }
    default:
      return {};
  }
}

QVariant CNodeStatusModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DecorationRole && section < m_rows)
      return NodeStatusImage(m_db.GetCellText(&m_view, section, NSC_HEADER), m_zoom);
    // An empty string, not an empty variant, so that the row header shows just its picture and no
    // row number.
    if (role == Qt::DisplayRole) return QString();
    return {};
  }
  if (role == Qt::DisplayRole && section >= 0 && size_t(section) < m_headings.size())
    return m_headings[size_t(section)];
  // Sections without a heading in the layout get Qt's default, the section number.
  return QAbstractTableModel::headerData(section, orientation, role);
}

// From 3 rows to 5, rows 3 and 4 are announced as inserted; back to 3, the same two are announced
// as removed. The real change may lie in the middle, so each remaining cell can now hold another
// row's text, which is why the whole range is redrawn afterwards.
void CNodeStatusModel::Resync() {
  const int rows = int(m_db.GetRowCount(&m_view));
  if (rows > m_rows) {
    beginInsertRows({}, m_rows, rows - 1);
    m_rows = rows;
    endInsertRows();
  } else if (rows < m_rows) {
    beginRemoveRows({}, rows, m_rows - 1);
    m_rows = rows;
    endRemoveRows();
  }
  if (m_rows > 0) emit dataChanged(index(0, 0), index(m_rows - 1, kColumns - 1));
  emit headerDataChanged(Qt::Vertical, 0, std::max(0, m_rows - 1));
}

void CNodeStatusModel::RedrawCells(long row, const std::vector<int>& gridColumns) {
  if (row < 0 || row >= m_rows) return;
  for (int column : gridColumns) {
    // The row header is not a model column: column - 1 would give an invalid index, so it needs
    // its own signal.
    if (column == NSC_HEADER) {
      emit headerDataChanged(Qt::Vertical, int(row), int(row));
      continue;
    }
    const QModelIndex cell = index(int(row), column - 1);
    emit dataChanged(cell, cell);
  }
}

// ---------------------------------------------------------------------------------------
// The view

CNodeStatusView::CNodeStatusView(CCoolTabWnd& window, const std::string& tabName, QWidget* parent)
    : CBaseGridView(parent),
      m_window(window),
      m_db(window.DB()),
      m_model(new CNodeStatusModel(window.DB(), *this, this)),
      m_tabName(tabName) {
  setProperty("helpId", 59);
  // Both filters are needed: key presses reach the grid itself, while mouse and paint events go to
  // its viewport.
  Grid().installEventFilter(this);
  Grid().viewport()->installEventFilter(this);
  InitColumnCommands();
  OnCommand(ID_DELETE_RECORDS, [this] { DeleteSelectedRecords(); });
  OnUpdateCommand(ID_DELETE_RECORDS, [this](CCmdUI& ui) { ui.Enable(CanDeleteRecords()); });
  RegisterNodeCommands();
}

// The data layer identifies a tab by this pointer, so it must be told before the object is gone.
CNodeStatusView::~CNodeStatusView() { m_db.OnViewClosed(this); }

// Null when no layout is attached or when it is of another class; callers have to test for it.
CNSVParam* CNodeStatusView::NsvParam() const { return dynamic_cast<CNSVParam*>(Param()); }

std::unique_ptr<CGXSharedBrowseParam> CNodeStatusView::CreateParam() {
  auto param = std::make_unique<CNSVParam>(kLayoutVersion);
  LoadGridLayoutResource(CNSVParam::kLayoutResource, param->Layout());
  return param;
}

void CNodeStatusView::ReplaceParam(CGXSharedBrowseParam& param) {
  // A layout too old to merge becomes a node-status layout with the same grid layout; the
  // user's column choices of the old one are not carried over.
  auto fresh = std::make_unique<CNSVParam>(kLayoutVersion);
  // The qualified call runs the base class's copy alone, because the source need not be a
  // CNSVParam.
  fresh->CGXSharedBrowseParam::CopyFrom(param);
  // Of this view's version from now on, so the next attach keeps it (and its user columns);
  // its column-list version is already this one.
  fresh->SetLayoutVersion(kLayoutVersion);
  // The layouts are kept by tab name.
  m_window.ReplaceStoredParam(m_tabName, std::move(fresh));
}

void CNodeStatusView::OnInitialUpdate() {
  // Later calls only apply the automatic hiding again. Binding a second time would connect the
  // selection handler twice.
  if (m_bound) {
    ApplyAutoHide();
    return;
  }
  m_bound = true;
  // Older layouts are replaced, newer ones merged; the replacement is a new object.
  CheckParamVersion(m_window.ParamOf(m_tabName), kLayoutVersion);
  // Looked up only after the version check. A reference taken earlier could still point at the
  // layout that ReplaceParam has swapped out.
  CNSVParam& param = m_window.ParamOf(m_tabName);
  // The user's columns are stored as plain numbers, which mean something only for the column list
  // they were saved with, so a list of another version is dropped.
  if (param.GetColumnListVersion() != uint32_t(kLayoutVersion)) {
    param.UserColumns().clear();
    param.SetColumnListVersion(uint32_t(kLayoutVersion));
  }
  param.SetColumnShown([this](uint32_t column) { return !IsColumnHidden(int(column)); });
  std::vector<QString> headings;
  for (const GridColumn& column : param.Layout().columns)
    headings.push_back(QString::fromStdString(column.heading));
  m_model->SetHeadings(std::move(headings));
  AttachParam(&param);
  SetModel(m_model);
  m_model->SetZoom(Zoom());
  m_model->SetFont(Grid().font());
  m_model->Resync();
  UpdateSpans();
  // The user's columns keep the visibility they were saved with.
  const uint32_t shown = param.GetVisibilityWord();
  // The loop runs over a copy because SetColumnHidden may append to the same list.
  for (uint32_t column : std::vector<uint32_t>(param.UserColumns()))
    SetColumnHidden(int(column), (shown & (1u << (column % 32))) == 0, true);
  // Comes after the user's columns, which it leaves untouched, and after Resync, as the test for
  // empty columns reads the model's rows.
  ApplyAutoHide();
  Grid().setSelectionBehavior(QAbstractItemView::SelectItems);
  Grid().horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
  // Connected only after SetModel, since a Qt view receives a new selection model along with its
  // model.
  connect(Grid().selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            // The expand column never holds the current cell.
            if (current.isValid() && current.column() == NSC_EXPAND - 1) {
              // NoUpdate moves just the current cell and leaves the selected cells as they are.
              Grid().selectionModel()->setCurrentIndex(
                  m_model->index(current.row(), NSC_DESCRIPTION - 1),
                  QItemSelectionModel::NoUpdate);
              return;
            }
            FollowWithSheet(current, previous);
          });
}

void CNodeStatusView::OnUpdate(CView* /*sender*/, int hint, CObject* hintObject) {
  auto* server = dynamic_cast<CKernelData*>(hintObject);
  // Hints that carry anything but a server are ignored, including by the data layer, which is not
  // called for them.
  if (server == nullptr) return;
  // Which database changes redraw the whole tab; status hints redraw their own cells.
  bool refresh = false;
  if (hint == HINT_DB_AFTER) {
    CDatabaseMsg& last = server->GetLastMessage();
    const int16_t action = last.GetAction();
    // An added node record does not ask for a full redraw here, and neither does an updated group
    // or tab record. The data layer still gets the hint below.
    if (last.FindTableById(kNodeBaseTableId) && (action == DB_UPDATE || action == DB_DELETE))
      refresh = true;
    if (last.FindTableById(kDistributionGroupsTableId) &&
        (action == DB_ADDNEW || action == DB_DELETE))
      refresh = true;
    if (last.FindTableById(kDistributionTabsTableId) &&
        (action == DB_ADDNEW || action == DB_DELETE))
      refresh = true;
  }
  // Must come before the redraw, which reads rows and texts back from the data layer.
  m_db.OnHint(this, hint, server);
  switch (hint) {
    case HINT_SERVER_REMOVED:
    case HINT_SERVER_DISCONNECTED:
    case HINT_SERVER_RELOAD:
    case HINT_SERVER_DATA_CHANGED:
      refresh = true;
      break;
    default:
      break;
  }
  if (!refresh) return;
  // The hint may have closed this tab.
  if (m_window.Tabs().indexOf(this) >= 0) RefreshAll();
  m_window.UpdateButtons();
}

void CNodeStatusView::FollowWithSheet(const QModelIndex& current, const QModelIndex& previous) {
  CAdminDoc* doc = m_window.AdminDocument();
  if (doc == nullptr || m_restoring || !current.isValid()) return;
  // Moving sideways within a row stays on the same entry, so the sheet is neither asked about nor
  // filled again.
  if (previous.isValid() && previous.row() == current.row()) return;
  // Unapplied changes of the open sheet first; a cancel keeps the old cell.
  if (!doc->ConfirmPendingSheetChanges()) {
    // Putting the old cell back fires currentChanged again. The flag stops that nested call from
    // asking the user a second time.
    m_restoring = true;
    Grid().selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
    m_restoring = false;
    return;
  }
  CNodeSelection selection;
  BuildSelection(selection, false);
  doc->RefreshPropertySheet(selection);
}

// --- Redraws -----------------------------------------------------------------------------

void CNodeStatusView::RefreshAll() {
  // The order matters: spans and the test for empty columns both walk the model's rows, so the new
  // count has to be in place first.
  m_model->Resync();
  UpdateSpans();
  ApplyAutoHide();
}

void CNodeStatusView::RefreshNodeRow(long row) {
  // A row outside the model's count shows that the model and the data layer disagree, so a full
  // resync replaces the single-row redraw. The other row and cell refreshes do the same.
  if (row < 0 || row >= m_model->rowCount()) return RefreshAll();
  m_model->RedrawCells(
      row, {NSC_STATUS_IMAGE, NSC_STATUS_TEXT, NSC_AUDIO_CODEC, NSC_VIDEO_CODEC, NSC_VIDEO_CODEC2});
}

void CNodeStatusView::RefreshCallCells(long row) {
  if (row < 0 || row >= m_model->rowCount()) return RefreshAll();
  m_model->RedrawCells(row, {NSC_DESCRIPTION, NSC_STATUS_IMAGE, NSC_STATUS_TEXT});
}

void CNodeStatusView::RefreshCell(long row, int column) {
  if (row < 0 || row >= m_model->rowCount()) return RefreshAll();
  m_model->RedrawCells(row, {column});
}

void CNodeStatusView::RefreshStatusCells(long row, const CStatusChangeMask& mask) {
  // A changed field can fill a column that was empty or empty one that was filled, so column
  // visibility is settled before the cells are redrawn.
  ApplyAutoHide();
  if (row < 0 || row >= m_model->rowCount()) return RefreshAll();
  // Fields of status table 0 and the cells that show them.
  static const std::vector<std::pair<std::vector<int>, std::vector<int>>> kCells = {
      {{1}, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {{2}, {8}},
      {{3}, {7}},
      {{4}, {9}},
      {{6, 7, 8, 9}, {10}},
      {{10, 11}, {11}},
      {{12, 13}, {12}},
      {{14, 15}, {13}},
      {{16, 17}, {14}},
      {{18, 19}, {15}},
  };
  // Collects each cell once, however many fields point at it. Changed fields 2, 6 and 7 give cells
  // 8 and 10; field 1 alone gives 6 to 16. One changed field is enough for a table row, hence the
  // break.
  std::set<int> columns;
  for (const auto& [fields, cells] : kCells)
    for (int field : fields)
      if (mask.IsFieldChanged(0, field)) {
        columns.insert(cells.begin(), cells.end());
        break;
      }
  m_model->RedrawCells(row, std::vector<int>(columns.begin(), columns.end()));
}

void CNodeStatusView::RemoveRowSettings(long /*firstRow*/, long /*count*/) {
  // Row settings are not kept per row here; the rows below simply follow.
  RefreshAll();
}

// --- Columns -----------------------------------------------------------------------------

bool CNodeStatusView::IsUserFixedColumn(uint32_t column) const {
  const CNSVParam* param = NsvParam();
  if (!param) return false;
  const auto& list = param->UserColumns();
  return std::find(list.begin(), list.end(), column) != list.end();
}

bool CNodeStatusView::IsAutoColumn(uint32_t column) const {
  return std::find(m_autoColumns.begin(), m_autoColumns.end(), column) != m_autoColumns.end();
}

bool CNodeStatusView::IsColumnHidden(int column) const {
  // Numbers outside 1 to 16 count as not hidden, and SetColumnHidden refuses them in the same way.
  if (column < 1 || column > CNodeStatusModel::kColumns) return false;
  return const_cast<CNodeStatusView*>(this)->Grid().isColumnHidden(column - 1);
}

bool CNodeStatusView::SetColumnHidden(int column, bool hidden, bool remember) {
  if (column < 1 || column > CNodeStatusModel::kColumns) return false;
  CNSVParam* param = NsvParam();
  // Recorded before the check for an unchanged state: a user who hides a column that is already
  // hidden still fixes it, and automatic hiding will not bring it back.
  if (remember && param && !IsUserFixedColumn(uint32_t(column)))
    param->UserColumns().push_back(uint32_t(column));
  if (!remember && IsUserFixedColumn(uint32_t(column))) return false;
  if (IsColumnHidden(column) == hidden) return false;
  // The stored layout, the grid and the second pane, if there is one, must change together, or the
  // panes would differ and the saved layout would not match the screen.
  if (param && size_t(column - 1) < param->Layout().columns.size())
    param->Layout().columns[size_t(column - 1)].hidden = hidden;
  Grid().setColumnHidden(column - 1, hidden);
  if (CGridTableView* second = SecondPane()) second->setColumnHidden(column - 1, hidden);
  return true;
}

// Reads texts through the data layer until the answer is known, so an empty column costs one read
// per row.
bool CNodeStatusView::IsColumnEmpty(int column) {
  const int rows = m_model->rowCount();
  if (column == NSC_SERVER_NAME || column == NSC_SERVER_ADDRESS) {
    // Shown only when rows of more than one server address are there.
    if (rows == 0) return true;
    // Server name and address are both judged by the address. Rows with A, A, B keep both columns
    // visible; A, A, A count as empty although every cell has text.
    const std::string first = m_db.GetCellText(this, 0, NSC_SERVER_ADDRESS);
    for (int r = 1; r < rows; ++r)
      if (m_db.GetCellText(this, r, NSC_SERVER_ADDRESS) != first) return false;
    return true;
  }
  for (int r = 0; r < rows; ++r)
    if (!m_db.GetCellText(this, r, column).empty()) return false;
  return true;
}

void CNodeStatusView::ApplyAutoHide() {
  // Passing false for remember makes SetColumnHidden skip the columns fixed by the user.
  for (uint32_t column : m_autoColumns)
    SetColumnHidden(int(column), IsColumnEmpty(int(column)), false);
}

// --- Selection ---------------------------------------------------------------------------

void CNodeStatusView::BuildSelection(CNodeSelection& selection, bool withCalls) {
  QItemSelectionModel* model = Grid().selectionModel();
  if (!model) return;
  // Ranges come in the order they were selected. Sorting by row and then column makes the entries
  // follow the screen and puts a node's row ahead of its call and line rows.
  std::vector<std::pair<int, int>> cells;
  const QItemSelection ranges = model->selection();
  for (const QItemSelectionRange& range : ranges)
    for (int r = range.top(); r <= range.bottom(); ++r)
      for (int c = range.left(); c <= range.right(); ++c) cells.emplace_back(r, c + 1);
  std::sort(cells.begin(), cells.end());
  for (const auto& [row, column] : cells) AddCell(selection, row, column, withCalls);
  const QModelIndex current = model->currentIndex();
  // The current cell is added when the ranges gave fewer entries than there are ranges, with a
  // minimum of one. Without any selection, the current cell therefore stands alone. AddCell drops
  // duplicates, so adding it again does no harm.
  if (current.isValid() && selection.GetCount() < std::max<int>(1, int(ranges.size())))
    AddCell(selection, current.row(), current.column() + 1, withCalls);
}

void CNodeStatusView::AddCell(CNodeSelection& selection, int row, int column, bool withCalls) {
  // Stored before any early return, so LastVisitedCell also reports a cell that added no entry.
  m_lastRow = row;
  m_lastColumn = column;
  int offset = 0;
  // The row's entry names its server itself; an address text could be cut short or shared.
  CNodeStatusEntry* entry = m_db.EntryOfRow(this, row, &offset);
  if (entry == nullptr || entry->server == nullptr || column > 16) return;
  CKernelData* server = entry->server;
  auto add = [&](ItemType type, const std::string& key) {
    if (type == 0) return;
    // IndexOf takes the 64-bit type as two 32-bit halves. Several cells of one row give the same
    // entry, which is added once.
    const auto low = uint32_t(type), high = uint32_t(type >> 32);
    if (selection.IndexOf(low, high, key, server) < 0) selection.Add(type, key, server);
  };
  // A server cell stands for the whole server, whatever kind of row it is in, and has an empty
  // key.
  if (column == NSC_SERVER_NAME || column == NSC_SERVER_ADDRESS) {
    add(ITEM_SERVER, std::string());
    return;
  }
  if (offset == 0) {
    const uint8_t* node = server->FindRecord(entry->number, kNodeBaseTableId);
    if (node == nullptr) return;
    // The node stands for its calls and lines.
    for (int i = selection.GetCount() - 1; i >= 0; --i) {
      // Walks backwards because RemoveAt shifts the later entries. Keys of calls and lines are the
      // node number, a separator and an id, so the character after the number is checked too: node
      // 12 removes "12\t7" but keeps "123\t7".
      if (selection.GetServer(i) != server) continue;
      if ((selection.GetType(i) & (ITEM_CALL | ITEM_LINE)) == 0) continue;
      const std::string& key = selection.GetKey(i);
      if (key.size() > entry->number.size() &&
          key.compare(0, entry->number.size(), entry->number) == 0 &&
          (key[entry->number.size()] == '\t' || key[entry->number.size()] == '\n'))
        selection.RemoveAt(i);
    }
    add(NodeItemTypeOrTemplate(node, server, true), entry->number);
    return;
  }
  if (!withCalls) return;
  // The opposite case: when the node itself is already selected, its calls and lines are not added
  // beside it.
  for (int i = 0; i < selection.GetCount(); ++i)
    if (selection.GetServer(i) == server && selection.GetKey(i) == entry->number &&
        (selection.GetType(i) & (ITEM_CALL | ITEM_LINE)) == 0)
      return;
  CNodeStatus& status = server->NodeStatusAt(entry->number);
  const auto& calls = status.GetPBXCalls();
  int index = offset - 1;
  if (!entry->singleRow && index < int(calls.size())) {
    add(ITEM_CALL, entry->number + '\t' + std::to_string(calls[size_t(index)].callId));
    return;
  }
  if (!entry->singleRow) index -= int(calls.size());
  CBaseData* lines = StatusTableOf(status, STATUS_TABLE_LINES);
  if (lines == nullptr || index < 0 || index >= lines->GetRecordCount()) return;
  const int64_t id = CKernelData::RowInt(lines, lines->GetRecord(index), "LineID");
  // The newline keeps line keys apart from call keys, which use a tab, so a call and a line with
  // the same id stay distinct.
  add(ITEM_LINE, entry->number + '\n' + std::to_string(int32_t(id)));
}

// --- Tab membership ----------------------------------------------------------------------

void CNodeStatusView::AddNodesToTab(const CNodeSelection& selection) {
  std::vector<std::pair<CKernelData*, std::string>> nodes;
  for (int i = 0; i < selection.GetCount(); ++i)
    if (selection.GetServer(i) && !selection.GetKey(i).empty())
      nodes.emplace_back(selection.GetServer(i), selection.GetKey(i));
  if (!nodes.empty()) m_db.AddNodes(this, nodes);
}

bool CNodeStatusView::RemoveNodesFromTab(const CNodeSelection& selection, CNodeStatusView* source) {
  // The tab that loses the nodes may be another one; its undo stack, not this tab's, is then
  // cleared, and only if the removal succeeded.
  CNodeStatusView* target = source ? source : this;
  std::vector<std::pair<CKernelData*, std::string>> nodes;
  // Server entries (a server cell selected with the nodes) name no member.
  for (int i = 0; i < selection.GetCount(); ++i)
    if (selection.GetServer(i) && !selection.GetKey(i).empty())
      nodes.emplace_back(selection.GetServer(i), selection.GetKey(i));
  const bool ok = m_db.RemoveNodes(target, nodes);
  if (ok) target->UndoStack().clear();
  return ok;
}

bool CNodeStatusView::RemoveTabFromServer(CKernelData& server) {
  // The rows name their server by the server itself, never by an address text.
  CNodeSelection nodes;
  // All rows are gathered before anything is removed, since a removal would shift the row numbers
  // under the loop.
  const long rows = m_db.GetRowCount(this);
  for (long row = 0; row < rows; ++row) {
    int offset = 0;
    CNodeStatusEntry* entry = m_db.EntryOfRow(this, row, &offset);
    if (entry != nullptr && offset == 0 && entry->server == &server)
      m_db.AddRowToSelection(this, row, nodes);
  }
  // If the nodes cannot be taken out, the tab's row stays on the server.
  if (!RemoveNodesFromTab(nodes)) return false;
  return m_db.DeleteTab(this, server);
}

bool CNodeStatusView::CanDeleteRecords() {
  QItemSelectionModel* model = Grid().selectionModel();
  return Param() != nullptr && model != nullptr && model->hasSelection();
}

void CNodeStatusView::DeleteSelectedRecords() {
  if (!CanDeleteRecords()) return;
  // A set, because several selected cells of one row must count as one row.
  std::set<int> rows;
  for (const QModelIndex& index : Grid().selectionModel()->selectedIndexes())
    rows.insert(index.row());
  // Node rows only: a call or line row is not a member of the tab.
  CNodeSelection nodes;
  for (int row : rows) m_db.AddRowToSelection(this, row, nodes);
  if (nodes.IsEmpty()) return;
  if (ShowMessageBox(LoadResString(kDeleteRecordsQuestion), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Only the tab's members go; the nodes stay on the servers.
  RemoveNodesFromTab(nodes);
}

void CNodeStatusView::GetLayoutViews(std::vector<CBaseGridView*>& views) {
  // This view is added at the end if the window does not list it, so a layout change reaches it in
  // any case.
  for (int i = 0; i < m_window.GetTabCount(); ++i)
    if (CNodeStatusView* view = m_window.View(i)) views.push_back(view);
  if (std::find(views.begin(), views.end(), this) == views.end()) views.push_back(this);
}

// --- Renaming ----------------------------------------------------------------------------

void CNodeStatusView::OnTabRenamed(const std::string& label) {
  if (label == m_tabName) return;
  // The old name goes back on the label first. It stays there if the new name is refused, and
  // until the servers confirm it otherwise.
  m_window.SetLabel(this, m_tabName);
  const int other = m_window.FindTab(label);
  // An empty name is refused with the same message as one that another tab uses.
  if (label.empty() || (other >= 0 && m_window.View(other) != this)) {
    ShowMessageBox(LoadResString(kNameInUseMessage), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (m_db.GetServerCount(this) > 0) {
    // The label follows when the servers send the renamed rows back.
    m_db.RenameTabOnServers(this, label);
    return;
  }
  RenameFromServer(label);
}

void CNodeStatusView::RenameFromServer(const std::string& name) {
  const int other = m_window.FindTab(name);
  if (other >= 0 && m_window.View(other) != this) {
    ShowMessageBox(LoadResString(kNameInUseMessage), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The layout is stored under the old name, so it has to be moved before m_tabName changes.
  m_window.RenameParam(m_tabName, name);
  m_tabName = name;
  m_window.SetLabel(this, name);
}

// --- Expanding and collapsing ------------------------------------------------------------

void CNodeStatusView::ToggleExpand(int row, int how) { m_db.ToggleExpand(this, row, how); }

void CNodeStatusView::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Plus expands (2) and minus collapses (1). Both keys are consumed even without a current cell;
  // repeats from a held key go to the base class.
  if (!event->isAutoRepeat() && (text == "+" || text == "-")) {
    const QModelIndex current = Grid().currentIndex();
    if (current.isValid()) ToggleExpand(current.row(), text == "+" ? 2 : 1);
    return;
  }
  CBaseGridView::keyPressEvent(event);
}

bool CNodeStatusView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Grid().viewport() && event->type() == QEvent::Paint) {
    // A drag from the main tree holds the mouse: the tree draws its drag image again over
    // the repainted grid. Posted, so it comes after this paint.
    if (QWidget* grabber = QWidget::mouseGrabber())
      PostWindowMessage(grabber, WM_DRAG_IMAGE_REDRAW, 0, 0);
  }
  if (watched == &Grid() && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (!key->isAutoRepeat() && (key->text() == "+" || key->text() == "-")) {
      // The focused grid would otherwise handle the key itself. Returning true keeps it from
      // acting on the key a second time.
      keyPressEvent(key);
      return true;
    }
  }
  if (watched == Grid().viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex index = Grid().indexAt(mouse->position().toPoint());
    // The click is swallowed, so toggling a node moves neither the current cell nor the selection.
    if (mouse->button() == Qt::LeftButton && index.isValid() && index.column() == NSC_EXPAND - 1) {
      ToggleExpand(index.row(), 0);
      return true;
    }
  }
  return CBaseGridView::eventFilter(watched, event);
}

void CNodeStatusView::UpdateSpans() {
  // A call or line row's description spans the number column too.
  QTableView& grid = Grid();
  // Spans belong to row positions, not to nodes, so the old ones are dropped whenever rows may
  // have moved.
  grid.clearSpans();
  for (int r = 0; r < m_model->rowCount(); ++r) {
    int offset = 0;
    if (m_db.EntryOfRow(this, r, &offset) && offset > 0) grid.setSpan(r, NSC_DESCRIPTION - 1, 1, 2);
  }
}
