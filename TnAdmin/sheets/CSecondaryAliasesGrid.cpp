/*
 * A two-column table of aliases and their types, in which a row's type decides how its alias is
 * edited. ApplyRowStyle writes the control, length and character rules into the cells; the
 * delegate reads them to make an editor and stores the result in the model, whose change signal
 * reaches OnItemChanged. Configure must come before InitialUpdate, which registers the controls
 * and sets the headings. Callers count rows and columns from 1, the model from 0. m_rows runs
 * parallel to the model's rows, and m_filling silences changes made by the code itself.
 */
#include "CSecondaryAliasesGrid.h"

#include "CGXFilterEditControl.h"
#include "CGXIPMaskControl.h"
#include "GridCellControls.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPointer>
#include <QStandardItemModel>

namespace {

constexpr int kMaxRowLength = 255;
constexpr int kMaxNumberLength = 32;
constexpr int kMaxAddressLength = 16;
constexpr const char* kNumberChars = "0123456789*#";
// The style's maximum length and choice list, beside the roles of GridCellControls.h.
constexpr int kMaxLengthRole = Qt::UserRole + 2000;
constexpr int kChoiceListRole = Qt::UserRole + 2001;
// Room the row header and the frame leave beside the columns.
constexpr int kWidthSpare = 5;

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Makes the editor of the cell's registered control and passes values through it.
class CSecondaryAliasesGrid::CCellDelegate : public QStyledItemDelegate {
 public:
  explicit CCellDelegate(CSecondaryAliasesGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    const auto control = m_grid->m_controls.find(index.data(kGridControlRole).toInt());
    // Before InitialUpdate no control is registered, so no editor opens.
    if (control == m_grid->m_controls.end()) return nullptr;
    QWidget* editor = nullptr;
    switch (control->second) {
      case CellKind::FilterEdit: {
        auto* edit = new CGXFilterEditControl(parent);
        edit->Init(index);
        edit->setMaxLength(index.data(kMaxLengthRole).toInt());
        editor = edit;
        break;
      }
      case CellKind::IPMask: {
        auto* edit = new CGXIPMaskControl(parent);
        edit->Init(index);
        editor = edit;
        break;
      }
      case CellKind::DropDownList: {
        auto* list = new QComboBox(parent);
        // ApplyRowStyle ends each name with a line feed, so "A\nB\n" splits into A, B and an empty
        // part, which is skipped.
        for (const QString& choice : index.data(kChoiceListRole).toString().split('\n'))
          if (!choice.isEmpty()) list->addItem(choice);
        editor = list;
        break;
      }
    }
    // Remembered so that the grid can store or close the editor from outside. The index is
    // persistent and follows its row when others are removed.
    m_open = editor;
    m_openIndex = index;
    return editor;
  }

  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    // Qt may destroy an old editor after a new one has opened; only the remembered one is
    // forgotten here.
    if (m_open == editor) m_open = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
      // A text missing from the list selects nothing, and Store then leaves the cell alone.
      list->setCurrentIndex(list->findText(index.data(Qt::EditRole).toString()));
      return;
    }
    SetGridCellEditorData(editor, index);
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // When the control refuses the value, the cell keeps its old text.
    Store(editor, model, index);
  }

  // False when the editor's control refuses its value.
  bool Store(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* list = qobject_cast<QComboBox*>(editor)) {
      if (list->currentIndex() < 0) return true;
      if (list->currentText() != index.data(Qt::EditRole).toString())
        model->setData(index, list->currentText(), Qt::EditRole);
      return true;
    }
    const QString before = index.data(Qt::EditRole).toString();
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (edit == nullptr) return true;
    // The console's cells store through the model; an unchanged text is no change.
    QStandardItemModel scratch(1, 1);
    // The copy carries the cell's roles, so the control applies the same rules to it. The real
    // model is written only if the text differs: opening 1234 and leaving it unchanged raises no
    // change signal and does not mark the page dirty.
    scratch.setItemData(scratch.index(0, 0), model->itemData(index));
    if (!SetGridCellModelData(editor, &scratch, scratch.index(0, 0))) return false;
    const QString after = scratch.index(0, 0).data(Qt::EditRole).toString();
    if (after != before) model->setData(index, after, Qt::EditRole);
    return true;
  }

  // Mutable because Qt declares the delegate's editor functions const.
  mutable QPointer<QWidget> m_open;
  mutable QPersistentModelIndex m_openIndex;

 private:
  CSecondaryAliasesGrid* m_grid;
};

CSecondaryAliasesGrid::CSecondaryAliasesGrid(QWidget* parent)
    : QTableView(parent),
      m_model(new QStandardItemModel(0, 2, this)),
      m_delegate(new CCellDelegate(this)) {
  setModel(m_model);
  setItemDelegate(m_delegate);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  horizontalHeader()->setStretchLastSection(false);
  // Fires for each change of an item, also those made by the grid's own code; OnItemChanged sorts
  // these out by m_filling.
  connect(m_model, &QStandardItemModel::itemChanged, this,
          [this](QStandardItem* item) { OnItemChanged(item->row(), item->column()); });
}

// A negative count is taken as none. m_typeNames keeps the order of m_types, since the lookups use
// one index for both.
void CSecondaryAliasesGrid::Configure(int count, const AliasTypeEntry* types, unsigned headingId) {
  m_types.assign(types, types + std::max(count, 0));
  m_typeNames.clear();
  for (const AliasTypeEntry& entry : m_types) m_typeNames.emplace_back(entry.name);
  m_headingId = headingId;
}

void CSecondaryAliasesGrid::InitialUpdate() {
  // A second call must not clear rows already loaded.
  if (m_initialised) return;
  m_initialised = true;
  Clear();
  m_controls = {{kEditFilterControl, CellKind::FilterEdit},
                {kDropDownListControl, CellKind::DropDownList},
                {kIPMaskControl, CellKind::IPMask}};
  m_model->setHorizontalHeaderLabels({FromStd(Heading()), FromStd(LoadResString(kTypeHeadingId))});
  SetColumnWidths();
}

std::string CSecondaryAliasesGrid::Heading() const { return LoadResString(m_headingId); }

void CSecondaryAliasesGrid::SetColumnWidths() {
  // One type needs no type column.
  if (m_types.size() <= 1) {
    // Hidden, not removed: the column still holds each row's type, which styling and storing read.
    setColumnHidden(1, true);
    setColumnWidth(0, std::max(0, viewport()->width() - kWidthSpare));
    return;
  }
  setColumnHidden(1, false);
  // The viewport leaves out the row header already.
  const int each = std::max(40, (viewport()->width() - kWidthSpare) / 2);
  setColumnWidth(0, each);
  setColumnWidth(1, each);
}

void CSecondaryAliasesGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  // Earlier the types may not be configured yet, so the widths wait for InitialUpdate.
  if (m_initialised) SetColumnWidths();
}

// Type 2 gets the address control, type 0 an edit limited to digits, * and # with 32 characters at
// most, and other types a free text of up to 255. An unknown type name counts among the others.
void CSecondaryAliasesGrid::ApplyRowStyle(int row) {
  QStandardItem* alias = m_model->item(row - 1, 0);
  QStandardItem* type = m_model->item(row - 1, 1);
  if (alias == nullptr || type == nullptr) return;
  // Each setData below raises itemChanged; without this a change in the type column would call
  // this method again.
  ++m_filling;
  const int rowType = GetTypeByName(type->text().toStdString());
  if (rowType == 2) {
    alias->setData(kIPMaskControl, kGridControlRole);
    alias->setData(kMaxAddressLength, kMaxLengthRole);
    alias->setData(QStringLiteral("0"), kGridIPAllowEmptyRole);
    // Clears what the other control left in the cell, as a row can change its type at any time;
    // the else branch does the same for the address role.
    alias->setData(QVariant(), kGridAllowedCharsRole);
  } else {
    alias->setData(kEditFilterControl, kGridControlRole);
    alias->setData(rowType == 0 ? kMaxNumberLength : kMaxRowLength, kMaxLengthRole);
    alias->setData(rowType == 0 ? QString::fromLatin1(kNumberChars) : QString(),
                   kGridAllowedCharsRole);
    alias->setData(QVariant(), kGridIPAllowEmptyRole);
  }
  QString choices;
  for (const std::string& name : m_typeNames) choices += FromStd(name) + '\n';
  type->setData(kDropDownListControl, kGridControlRole);
  type->setData(choices, kChoiceListRole);
  --m_filling;
}

// A type that was not configured adds nothing and returns false.
bool CSecondaryAliasesGrid::AddRow(const std::string& alias, int type, bool newRow) {
  if (!HasType(type)) return false;
  // A counter and not a flag: ApplyRowStyle raises and lowers it too, and a flag would be off
  // again before this method ends.
  ++m_filling;
  auto* aliasItem = new QStandardItem(FromStd(alias));
  auto* typeItem = new QStandardItem(FromStd(GetTypeName(type)));
  m_model->appendRow({aliasItem, typeItem});
  // One entry per model row, always at the end like the row itself. A new row has no earlier
  // values and gets a default entry.
  m_rows.push_back(newRow ? AliasData{} : AliasData{alias, type});
  ApplyRowStyle(GetRowCount());
  --m_filling;
  return true;
}

bool CSecondaryAliasesGrid::DeleteRow(int row) {
  if (row < 1 || row > GetRowCount()) return false;
  // An open editor goes unstored: its row may be the one that goes.
  if (m_delegate->m_open) closePersistentEditor(m_delegate->m_openIndex);
  ++m_filling;
  m_model->removeRow(row - 1);
  --m_filling;
  // Keeps the values the row was loaded with, then removes its entry so that later rows still
  // match theirs.
  m_deleted.push_back(m_rows[size_t(row - 1)]);
  m_rows.erase(m_rows.begin() + (row - 1));
  setFocus(Qt::OtherFocusReason);
  // Deleting row 3 selects row 2; deleting row 1 selects the row that moved up into its place.
  if (GetRowCount() > 0) SetCurrentCell(std::max(1, row - 1), 1);
  return true;
}

void CSecondaryAliasesGrid::Clear() {
  if (m_delegate->m_open) closePersistentEditor(m_delegate->m_openIndex);
  ++m_filling;
  m_model->removeRows(0, m_model->rowCount());
  --m_filling;
  // Goes together with the model's rows, or the two would no longer match by index.
  m_rows.clear();
  m_deleted.clear();
}

// Compares only with later rows, so calling it for each row tests every pair once. Returns the
// other row's number, or -1.
int CSecondaryAliasesGrid::FindDuplicate(int row) const {
  const std::string alias = GetAliasText(row);
  const std::string type = GetTypeText(row);
  for (int other = row + 1; other <= GetRowCount(); ++other)
    if (GetAliasText(other) == alias && GetTypeText(other) == type) return other;
  return -1;
}

int CSecondaryAliasesGrid::GetRowCount() const { return m_model->rowCount(); }

// A row outside the table gives an empty string.
std::string CSecondaryAliasesGrid::GetAliasText(int row) const {
  const QStandardItem* item = m_model->item(row - 1, 0);
  return item ? item->text().toStdString() : std::string();
}

std::string CSecondaryAliasesGrid::GetTypeText(int row) const {
  const QStandardItem* item = m_model->item(row - 1, 1);
  return item ? item->text().toStdString() : std::string();
}

std::string CSecondaryAliasesGrid::GetTypeName(int type) const {
  for (size_t i = 0; i < m_types.size(); ++i)
    if (m_types[i].type == type) return m_typeNames[i];
  return {};
}

// Takes the first type with this name, so configured names need to be distinct for a row's type to
// be recovered from its text.
int CSecondaryAliasesGrid::GetTypeByName(const std::string& name) const {
  for (size_t i = 0; i < m_types.size(); ++i)
    if (m_typeNames[i] == name) return m_types[i].type;
  return kNoType;
}

bool CSecondaryAliasesGrid::HasType(int type) const {
  for (const AliasTypeEntry& entry : m_types)
    if (entry.type == type) return true;
  return false;
}

void CSecondaryAliasesGrid::SetCurrentCell(int row, int column) {
  const QModelIndex index = m_model->index(row - 1, column - 1);
  // A position outside the table leaves the current cell unchanged.
  if (!index.isValid()) return;
  setCurrentIndex(index);
  scrollTo(index);
}

int CSecondaryAliasesGrid::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  // Model rows become grid rows by adding 1; -1 stands for no selection.
  return rows.size() == 1 ? rows.front().row() + 1 : -1;
}

void CSecondaryAliasesGrid::SetReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  // The open editor is closed without storing its text, since the list may no longer change.
  if (readOnly && m_delegate->m_open) closePersistentEditor(m_delegate->m_openIndex);
  setEditTriggers(readOnly
                      ? QAbstractItemView::NoEditTriggers
                      : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
}

// Stores the text of an open editor, if there is one. A refused value keeps the editor open with
// the focus in it and returns false; with no editor open there is nothing to check.
bool CSecondaryAliasesGrid::ValidateCurrentCell() {
  QWidget* editor = m_delegate->m_open;
  if (editor == nullptr || !m_delegate->m_openIndex.isValid()) return true;
  if (!m_delegate->Store(editor, m_model, m_delegate->m_openIndex)) {
    UserInteraction().Beep(MB_ICONWARNING);
    editor->setFocus(Qt::OtherFocusReason);
    return false;
  }
  // The value is in the model by now; closing stores nothing further.
  closePersistentEditor(m_delegate->m_openIndex);
  return true;
}

void CSecondaryAliasesGrid::EditCell(int row, int column) {
  const QModelIndex index = m_model->index(row - 1, column - 1);
  // Read-only has to be tested here, because Qt's edit(index) opens an editor whatever the edit
  // triggers say.
  if (!index.isValid() || m_readOnly) return;
  setCurrentIndex(index);
  edit(index);
}

QWidget* CSecondaryAliasesGrid::OpenEditor() const { return m_delegate->m_open; }

void CSecondaryAliasesGrid::OnItemChanged(int modelRow, int column) {
  // Filling, deleting and restyling by the code are not the user's changes and must not mark the
  // page dirty.
  if (m_filling > 0) return;
  // A new type gives the alias cell the control of that type.
  if (column == 1) ApplyRowStyle(modelRow + 1);
  // Called after the restyling, so the listener finds the row already matching its new type.
  if (onCellModified) onCellModified();
}
