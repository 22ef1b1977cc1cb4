/*
 * Shows the rows of a table browser to Qt views as an item model. The browser holds records, texts
 * and the edit in progress, while this class translates them into Qt roles and signals and adds
 * fonts, colours and headings from an optional layout. An edit enters through setData as pending
 * text and is finished by FlushRecord or CancelEdit. Methods that can start or end an edit note
 * IsEditing before calling the browser and compare afterwards, so that listeners hear of real
 * changes only.
 */
#include "CRecordTableModel.h"

#include "CGXSharedBrowseParam.h"
#include "GridCellControls.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QStringList>

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The browser is built from *m_columns, not from the parameter, which is empty once moved. The
// class must therefore declare m_columns before m_browser, because members are initialized in
// declaration order.
CRecordTableModel::CRecordTableModel(std::unique_ptr<ITableColumns> columns,
                                     CTableBrowser::Host host, QObject* parent)
    : QAbstractTableModel(parent),
      m_columns(std::move(columns)),
      m_browser(std::make_unique<CTableBrowser>(*m_columns, std::move(host))) {
  m_browser->Reload();
  UpdateHeadings();
}

CRecordTableModel::~CRecordTableModel() = default;

// The layout is read through this pointer at each style request, so it must stay alive while the
// model uses it. Headings are copied instead: a later change to them shows only after another
// SetLayout or a Reload.
void CRecordTableModel::SetLayout(CGXSharedBrowseParam* param) {
  m_param = param;
  UpdateHeadings();
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void CRecordTableModel::UpdateHeadings() {
  std::vector<std::string> headings;
  for (int field = 0; field < m_columns->FieldCount(); ++field) {
    std::string heading;
    // A field without a layout column still gets an empty entry, which keeps heading positions
    // equal to field numbers.
    if (m_param && size_t(field) < m_param->Layout().columns.size())
      heading = m_param->Layout().columns[size_t(field)].heading;
    headings.push_back(heading);
  }
  m_browser->SetHeadings(std::move(headings));
}

int CRecordTableModel::rowCount(const QModelIndex& parent) const {
  // The table is flat, so a valid parent, meaning a cell, has no children.
  return parent.isValid() ? 0 : m_browser->RowCount();
}

int CRecordTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : m_columns->FieldCount();
}

// Column -1 skips the column layer and leaves the standard style plus the row's named style.
GridStyle CRecordTableModel::RowStyle(int row) const { return ComposedStyle(row, -1); }

// Applies styles from general to specific: the layout's standard style, then the column's, then
// the one named by the row. The order decides which setting wins, so the row's style must come
// last.
GridStyle CRecordTableModel::ComposedStyle(int row, int column) const {
  GridStyle style;
  if (!m_param) return style;
  const GridLayoutData& layout = m_param->Layout();
  style.ChangeStyle(layout.baseStyles[GridLayoutData::kStandard]);
  if (column >= 0 && size_t(column) < layout.columns.size())
    style.ChangeStyle(layout.columns[size_t(column)].style);
  // The name is taken from field 0 whatever the column, so one named style covers the whole row.
  const GridCellStyle cell = m_browser->CellStyle(row, 0);
  if (!cell.baseStyle.empty())
    if (const GridStyle* named = layout.FindStyle(cell.baseStyle)) style.ChangeStyle(*named);
  return style;
}

QVariant CRecordTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const int row = index.row();
  const int field = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
      const GridCellStyle style = m_browser->CellStyle(row, field);
      // A check box shows no text beside it. The edit role still returns the stored text, and
      // CheckStateRole supplies the tick.
      if (style.control == kCellCheckBox && role == Qt::DisplayRole) return {};
      if (style.control == kCellPassword && role == Qt::EditRole)
        return Q(m_browser->CellText(row, field));
      return Q(m_browser->CellText(row, field));
    }
    case Qt::CheckStateRole: {
      if (m_browser->CellStyle(row, field).control != kCellCheckBox) return {};
      // Text that is empty or not a number reads as 0 and is unchecked; any other number, such as
      // 2, is checked.
      return std::atoi(m_browser->CellText(row, field).c_str()) != 0 ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole:
    case Qt::TextAlignmentRole: {
      if (!m_param) return {};
      const GridStyle s = ComposedStyle(row, field);
      // An empty variant leaves the colour to the view's own palette.
      if (role == Qt::BackgroundRole)
        return s.Includes(GridStyle::kBackColor) ? QVariant(QBrush(QColor(QRgb(s.backColor))))
                                                 : QVariant();
      if (role == Qt::ForegroundRole)
        return s.Includes(GridStyle::kTextColor) ? QVariant(QBrush(QColor(QRgb(s.textColor))))
                                                 : QVariant();
      if (role == Qt::FontRole) {
        if (!(s.included &
              (GridStyle::kFont | GridStyle::kFontSize | GridStyle::kBold | GridStyle::kItalic)))
          return {};
        QFont font;
        if (s.Includes(GridStyle::kFont)) font.setFamily(Q(s.fontFamily));
        if (s.Includes(GridStyle::kFontSize) && s.fontSize > 0) font.setPointSize(s.fontSize);
        font.setBold(s.bold);
        font.setItalic(s.italic);
        const int zoom = m_param->Layout().properties.zoom;
        // The zoom is a percentage: 10 points at 150 become 15. It comes after the layout's size
        // so that it scales that size, or the default font's when the layout sets none.
        if (zoom != 100) font.setPointSizeF(font.pointSizeF() * zoom / 100.0);
        return font;
      }
      if (!s.Includes(GridStyle::kAlignment)) return {};
      const Qt::Alignment h = s.alignment == GridStyle::kCenter  ? Qt::AlignHCenter
                              : s.alignment == GridStyle::kRight ? Qt::AlignRight
                                                                 : Qt::AlignLeft;
      return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    default:
      break;
  }
  // The remaining roles are the grid's own and are answered from the cell style alone, so they
  // work without a layout.
  const GridCellStyle style = m_browser->CellStyle(row, field);
  switch (role) {
    case kGridControlRole:
      return style.control;
    case kGridAllowedCharsRole:
      return style.allowedChars.empty() ? QVariant() : QVariant(Q(style.allowedChars));
    case kGridMinimumRole:
      // Without bounds the answer is empty rather than 0, so an editor can tell no limit from a
      // limit of zero.
      return style.hasBounds ? QVariant(style.minimum) : QVariant();
    case kGridMaximumRole:
      return style.hasBounds ? QVariant(style.maximum) : QVariant();
    case kGridStepSizeRole:
      return style.control == kCellFilterSpin ? QVariant(1) : QVariant();
    case kCellMaxLengthRole:
      return style.maxLength;
    case kCellSpinStartRole:
      return style.spinStart;
    case kCellReadOnlyRole:
      return style.readOnly;
    case kCellBaseStyleRole:
      return Q(style.baseStyle);
    case kCellChoiceListRole: {
      QStringList choices = Q(style.choiceList).split('\n');
      // Splitting leaves an empty last entry for a closing line break and for an empty list.
      // "A\nB\n" gives A and B, and an empty text gives no choices.
      if (!choices.isEmpty() && choices.back().isEmpty()) choices.removeLast();
      return choices;
    }
    default:
      return {};
  }
}

// Hands the new value to the browser as pending text. Ticks become "1" and "0", with a partly
// checked state counting as "0"; roles other than check state and edit are refused.
bool CRecordTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.row() >= rowCount()) return false;
  QString text;
  if (role == Qt::CheckStateRole)
    text = value.value<Qt::CheckState>() == Qt::Checked ? "1" : "0";
  else if (role == Qt::EditRole)
    text = value.toString();
  else
    return false;
  // Must be read before SetPendingText, which may itself begin the edit; EmitEditState could not
  // see the change otherwise.
  const bool before = m_browser->IsEditing();
  if (!m_browser->SetPendingText(index.row(), index.column(), text.toStdString())) return false;
  // The whole row is announced, since its style comes from field 0 and one changed cell can affect
  // how the others look.
  emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
  EmitEditState(before);
  return true;
}

Qt::ItemFlags CRecordTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const int row = index.row();
  const GridCellStyle style = m_browser->CellStyle(row, index.column());
  // While a row is being edited only that row stays editable, so a second edit cannot begin before
  // the first is flushed or cancelled. Rows that are neither the append row nor tied to a record
  // are not editable.
  const bool editableRow = m_browser->CanUpdate() &&
                           (m_browser->IsAppendRow(row) || m_browser->RecordOfRow(row) >= 0) &&
                           (!m_browser->IsEditing() || m_browser->EditRow() == row);
  if (editableRow && !style.readOnly) {
    f |= Qt::ItemIsEditable;
    // Qt toggles a check box only with this flag; being editable is not enough.
    if (style.control == kCellCheckBox) f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

QVariant CRecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (role == Qt::DisplayRole) return Q(m_browser->Heading(section));
    return {};
  }
  if (role != Qt::DisplayRole) return {};
  // Tested before the edit mark, so the append row keeps its star while it is being filled in.
  // Other rows show a pencil during an edit, else their number counted from 1.
  if (m_browser->IsAppendRow(section)) return QStringLiteral("*");
  if (m_browser->IsEditing() && m_browser->EditRow() == section) return QStringLiteral("\u270e");
  return section + 1;
}

// Takes the editing state from before the browser call. EditStateChanged goes out only when that
// state differs now, but the row headers are refreshed each time because the star and pencil may
// have moved.
void CRecordTableModel::EmitEditState(bool before) {
  const bool now = m_browser->IsEditing();
  if (before != now) emit EditStateChanged(now);
  // qMax stops the last section from becoming -1 when the table has no rows.
  emit headerDataChanged(Qt::Vertical, 0, qMax(0, rowCount() - 1));
}

void CRecordTableModel::Reload() {
  const bool before = m_browser->IsEditing();
  // The number of rows may change, so the views are told to start over, which also drops their
  // selection and open editors. The headings are renewed inside the reset so that views read the
  // new ones afterwards.
  beginResetModel();
  m_browser->Reload();
  UpdateHeadings();
  endResetModel();
  // Emitted after the reset so that listeners find a consistent model. The reset refreshes the row
  // headers as well, so EmitEditState is not needed.
  if (before != m_browser->IsEditing()) emit EditStateChanged(m_browser->IsEditing());
}

void CRecordTableModel::RefreshRows(const std::vector<int>& rows) {
  for (int row : rows)
    if (row >= 0 && row < rowCount())
      emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool CRecordTableModel::FlushRecord(QString& error) {
  const bool before = m_browser->IsEditing();
  // Read before the flush, because afterwards the browser may no longer have an edit row.
  const int row = m_browser->EditRow();
  std::string text;
  const bool ok = m_browser->FlushRecord(text);
  error = Q(text);
  // The row is checked against the count after the flush, which can differ from the one before.
  if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  EmitEditState(before);
  return ok;
}

bool CRecordTableModel::RestorePending(int row, int field, const std::optional<QString>& text) {
  const bool before = m_browser->IsEditing();
  // A missing text is passed on as missing and not as an empty string, so the browser can tell the
  // two apart.
  std::optional<std::string> value;
  if (text) value = text->toStdString();
  // When the browser refuses, no signal is sent.
  if (!m_browser->RestorePendingText(row, field, value)) return false;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  EmitEditState(before);
  return true;
}

void CRecordTableModel::CancelEdit() {
  const bool before = m_browser->IsEditing();
  // Noted first, since cancelling ends the edit that names the row; it is then repainted without
  // its pending texts.
  const int row = m_browser->EditRow();
  m_browser->CancelEdit();
  if (row >= 0 && row < rowCount()) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
  EmitEditState(before);
}

bool CRecordTableModel::DeleteRows(const std::vector<int>& rows, QString& error) {
  const bool before = m_browser->IsEditing();
  std::string text;
  const bool ok = m_browser->DeleteRows(rows, text);
  // error is overwritten on success too, so the caller should go by the return value.
  error = Q(text);
  // Deleting may end an edit in progress, hence the same before and after comparison as in the
  // other edit methods.
  EmitEditState(before);
  return ok;
}
