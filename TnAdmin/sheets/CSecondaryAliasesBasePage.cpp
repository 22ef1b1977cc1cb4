/*
 * Shows one node's additional aliases in a grid and turns the edited list into change rows for the
 * sheet. Refresh loads the rows from the server's table and clears the dirty state; adding,
 * deleting or editing a cell sets the list's dirty bit. That bit gates the rest: OnPageApply has
 * the list checked by DoDataExchange, and OnOK then writes it into the sheet's additions or
 * deletions. OnInitDialog must have run before Refresh touches the grid, which is why Refresh
 * stops on a page not yet created.
 */
#include "CSecondaryAliasesBasePage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeRows.h"
#include "DocumentHints.h"

#include "util/StringTable.h"

#include "CDataExchange.h"

#include <QPushButton>

#include <set>
#include <utility>

namespace {

constexpr unsigned kValueRequiredId = 1048;  // "Please type a value in the %1 field."
constexpr unsigned kAddressUsedId = 1519;
constexpr unsigned kInvalidTypeId = 1558;
// Columns count from 1 here, as the grid's SetCurrentCell expects; it subtracts 1 for the model.
constexpr int kAliasColumn = 1;
constexpr int kTypeColumn = 2;

// The Grid item only reserves place and id: OnInitDialog swaps the real grid into it.
const DlgItem kItems[] = {
    {.id = CSecondaryAliasesBasePage::kGridId,
     .kind = DlgKind::Grid,
     .x = 7,
     .y = 7,
     .cx = 238,
     .cy = 180,
     .style = DS_BORDER | DS_VSCROLL},
    {.id = CSecondaryAliasesBasePage::kAddId,
     .kind = DlgKind::Button,
     .caption = "A&dd",
     .x = 7,
     .y = 194,
     .cx = 50,
     .cy = 14},
    {.id = CSecondaryAliasesBasePage::kDeleteId,
     .kind = DlgKind::Button,
     .caption = "De&lete",
     .x = 63,
     .y = 194,
     .cx = 50,
     .cy = 14},
};

const DialogTemplate kTemplate = {.id = CSecondaryAliasesBasePage::kDialogId,
                                  .caption = "Additional IDs",
                                  .fontName = "MS Sans Serif",
                                  .pointSize = 8,
                                  .cx = 252,
                                  .cy = 218,
                                  .items = kItems,
                                  .count = sizeof kItems / sizeof kItems[0]};

}  // namespace

CSecondaryAliasesBasePage::CSecondaryAliasesBasePage(const DialogTemplate& tpl)
    : CNodePropertyPage(tpl) {}

CSecondaryAliasesGrid& CSecondaryAliasesBasePage::Grid() {
  // Made when first asked for: pages that are only asked whether they apply build nothing.
  if (m_grid == nullptr) {
    // The page is the grid's Qt parent and so deletes it; nothing here may delete it as well.
    m_grid = new CSecondaryAliasesGrid(this);
    // Hidden until OnInitDialog gives it the placeholder's place, so that it does not float over
    // the page.
    m_grid->hide();
  }
  return *m_grid;
}

const DialogTemplate& CSecondaryAliasesBasePage::Template() { return kTemplate; }

void CSecondaryAliasesBasePage::OnInitDialog() {
  // Makes sure m_grid exists, because the lines below use the pointer directly.
  Grid();
  if (QWidget* placeholder = control(kGridId)) CDialogBuilder::ReplaceControl(placeholder, m_grid);
  // Reads the configured types and heading, so a subclass has to call Configure before this point.
  m_grid->InitialUpdate();
  m_grid->onCellModified = [this] { SetDirty(kListBit); };
  if (auto* add = Control<QPushButton>(kAddId))
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
  if (auto* remove = Control<QPushButton>(kDeleteId))
    connect(remove, &QPushButton::clicked, this, [this] { OnDelete(); });
  // The base runs last, so whatever it does with the page finds the grid in place and the buttons
  // connected.
  CNodePropertyPage::OnInitDialog();
}

// Scans the whole table and compares the Number text of each record. The result holds pointers got
// from the table, not copies, and is empty when there is no server or no such table.
std::vector<const uint8_t*> CSecondaryAliasesBasePage::NodeRows(const std::string& number) {
  std::vector<const uint8_t*> rows;
  CKernelData* server = GetServer(0);
  const CBaseData* table = server ? server->GetTable(kSecondaryAliasesTableId) : nullptr;
  if (table == nullptr) return rows;
  for (int i = 0; i < table->GetRecordCount(); ++i) {
    const uint8_t* row = table->GetRecord(i);
    if (CKernelData::RowTextView(table, row, "Number") == number) rows.push_back(row);
  }
  return rows;
}

// Test the returned row, not the table: a table without records is still handed back through the
// parameter while the result is null.
const uint8_t* CSecondaryAliasesBasePage::NewNodeRow(CBaseData*& table) {
  table = nullptr;
  if (m_sheet == nullptr || !m_sheet->IsNewItemMode()) return nullptr;
  table = m_sheet->GetUpdates().FindTableById(kNodeBaseTableId);
  if (table == nullptr || table->GetRecordCount() == 0) return nullptr;
  if (!m_names.empty()) {
    // Looks the row up by the key made from the first name. When no key can be made or none
    // matches, the first record of the table is taken instead.
    const std::vector<uint8_t> key = KeyImageOfText(*table, m_names.front());
    const int at = key.empty() ? -1 : table->FindIndexByKey(key.data());
    if (at >= 0) return table->GetRecord(at);
  }
  return table->GetRecord(0);
}

// Outside new-item mode this is the first selected name, or an empty string when nothing is
// selected.
std::string CSecondaryAliasesBasePage::StoredNumber() {
  CBaseData* nodes = nullptr;
  if (const uint8_t* node = NewNodeRow(nodes)) return CKernelData::RowText(nodes, node, "Number");
  return m_names.empty() ? std::string() : m_names.front();
}

void CSecondaryAliasesBasePage::Refresh() {
  CNodePropertyPage::Refresh();
  if (!IsCreated()) return;
  setEnabled(true);
  m_grid->setEnabled(true);
  bool editable = CanEdit();
  m_grid->Clear();
  CKernelData* server = GetServer(0);
  // The list belongs to one node, so with two selected the grid stays empty and read-only.
  const bool one = m_sheet && m_sheet->m_selection.GetCount() == 1 && server != nullptr;
  const std::string number = one ? m_sheet->m_selection.GetKey(0) : std::string();
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  const uint8_t* node = one ? server->FindRecord(number, kNodeBaseTableId) : nullptr;
  if (node && CKernelData::RowText(nodes, node, "Description") != "Template") {
    const CBaseData* aliases = server->GetTable(kSecondaryAliasesTableId);
    // Passing false marks the rows as loaded: the grid keeps their alias and type as the values
    // before editing, which DoDataExchange later hands to the server's checks.
    for (const uint8_t* row : NodeRows(number))
      m_grid->AddRow(CKernelData::RowText(aliases, row, "Alias"),
                     int(CKernelData::RowInt(aliases, row, "AliasType")), false);
    if (m_grid->GetRowCount() > 0) m_grid->SetCurrentCell(1, kAliasColumn);
  } else {
    // Several nodes, or a template: nothing to edit.
    editable = false;
  }
  m_grid->SetReadOnly(!editable);
  for (int id : {kAddId, kDeleteId})
    if (QWidget* button = control(id)) button->setEnabled(editable);
  // Comes after the filling, when the grid shows just what the server holds and nothing is left to
  // store.
  m_dirtyMask = 0;
  SetModified(false);
}

void CSecondaryAliasesBasePage::OnAdd() {
  if (m_grid->IsReadOnly()) return;
  SetDirty(kListBit);
  const int type = m_grid->FirstType();
  // Type 0 starts with digits its character filter accepts and type 2 with a complete address.
  // Other types start empty, and DoDataExchange refuses them until something is typed.
  const std::string alias = type == 0 ? "1234" : type == 2 ? "0.0.0.0" : "";
  if (!m_grid->AddRow(alias, type, true)) return;
  m_grid->setFocus(Qt::OtherFocusReason);
  // The new row is the last, so its number equals the row count. With a single type the type
  // column is hidden and the alias cell is chosen instead.
  m_grid->SetCurrentCell(m_grid->GetRowCount(),
                         m_grid->TypeCount() == 1 ? kAliasColumn : kTypeColumn);
}

void CSecondaryAliasesBasePage::OnDelete() {
  if (m_grid->IsReadOnly()) return;
  const int row = m_grid->SelectedRow();
  // SelectedRow gives -1 without a selection, and the page then stays as it was.
  if (row < 1) return;
  if (m_grid->DeleteRow(row)) SetDirty(kListBit);
}

// Works only when saving a changed list; loading is done by Refresh.
void CSecondaryAliasesBasePage::DoDataExchange(CDataExchange& dx) {
  if (!dx.m_bSaveAndValidate || !IsDirty(kListBit)) return;
  dx.PrepareCtrl(kGridId);
  // Must come before the rows are read: it stores the text of an open editor, which the loop would
  // otherwise miss. The grid has already beeped on a refusal, so no text is given.
  if (!m_grid->ValidateCurrentCell()) dx.Fail(QString());
  CKernelData* server = GetServer(0);
  // The node's own aliases as the server has them: the list replaces them, so one of them
  // typed again (moved, or deleted and added) is no clash with itself.
  std::set<std::pair<std::string, int>> own;
  if (server && !m_names.empty()) {
    const CBaseData* aliases = server->GetTable(kSecondaryAliasesTableId);
    for (const uint8_t* row : NodeRows(m_names.front()))
      own.emplace(CKernelData::RowText(aliases, row, "Alias"),
                  int(CKernelData::RowInt(aliases, row, "AliasType")));
  }
  // Moves to the offending cell before failing, so the user sees which row is meant.
  const auto fail = [&](int row, int column, const std::string& text) {
    m_grid->setFocus(Qt::OtherFocusReason);
    m_grid->SetCurrentCell(row, column);
    dx.Fail(QString::fromStdString(text));
  };
  const std::vector<CSecondaryAliasesGrid::AliasData>& loaded = m_grid->LoadedRows();
  for (int row = 1; row <= m_grid->GetRowCount(); ++row) {
    const std::string alias = m_grid->GetAliasText(row);
    if (alias.empty())
      fail(row, kAliasColumn, FormatResString(kValueRequiredId, {m_grid->Heading()}));
    // The grid looks only at later rows, so if rows 1 and 3 are equal, row 1 is the one marked.
    // The same alias under two different types is no duplicate.
    if (m_grid->FindDuplicate(row) >= 0) fail(row, kAliasColumn, LoadResString(kAddressUsedId));
    const int type = m_grid->GetTypeByName(m_grid->GetTypeText(row));
    if (type == CSecondaryAliasesGrid::kNoType || !m_grid->HasType(type))
      fail(row, kTypeColumn, LoadResString(kInvalidTypeId));
    // If the server has 100 with type 0 for this node, a row 100 of type 0 passes without being
    // looked up, even if it now stands in another row.
    if (server == nullptr || own.count({alias, type}) != 0) continue;
    // Grid rows count from 1 and the loaded values from 0: row 3 belongs to loaded[2]. For an
    // added row this is a default AliasData.
    const CSecondaryAliasesGrid::AliasData& before = loaded[size_t(row - 1)];
    // The checks show their own messages.
    const bool free =
        type == 0 ? server->CheckAliasFreeByValue(alias, before.alias, 0, true)
                  : server->CheckAliasFree(alias, before.alias, uint8_t(type),
                                           CKernelData::OldAliasType{uint8_t(before.type)}, true);
    if (!free) fail(row, kAliasColumn, std::string());
  }
}

bool CSecondaryAliasesBasePage::OnPageApply() {
  // A failed check showed its message: the apply stops.
  if (IsCreated() && IsDirty(kListBit) && !UpdateData(true)) throw CDataExchangeFailure{};
  return CNodePropertyPage::OnPageApply();
}

void CSecondaryAliasesBasePage::OnOK() {
  // Nothing the user changed, nothing to store: the list is sent whole only when it changed.
  if (!IsDirty(kListBit) || m_sheet == nullptr || m_names.empty()) return;
  CKernelData* server = GetServer(0);
  if (server == nullptr) return;
  // Rows are written under this number, which for a new node may differ from the name it was
  // created under.
  const std::string number = StoredNumber();
  if (m_grid->GetRowCount() == 0) {
    // The whole list goes: unless another page already changes the node's aliases.
    const CBaseData* added = m_sheet->GetAdditions().FindTableById(kSecondaryAliasesTableId);
    // none
    const CBaseData* deleted = m_sheet->GetDeletions().FindTableById(kSecondaryAliasesTableId);
    if ((added && added->GetRecordCount() > 0) || (deleted && deleted->GetRecordCount() > 0))
      return;
    CBaseData* deletions = GetChangeTable(m_sheet->GetDeletions(), kSecondaryAliasesTableId);
    if (deletions == nullptr) return;
    // Additions cannot express an empty list, so each row the server has for the node is entered
    // as a deletion.
    for (const uint8_t* row : NodeRows(number)) GetChangeRecord(*deletions, row);
    return;
  }
  // A list with rows travels as additions alone, so deletions of this table left in the sheet are
  // dropped first.
  if (CBaseData* deleted = m_sheet->GetDeletions().FindTableById(kSecondaryAliasesTableId))
    deleted->ClearRecords();
  CBaseData* additions = GetChangeTable(m_sheet->GetAdditions(), kSecondaryAliasesTableId);
  if (additions == nullptr) return;
  for (int row = 1; row <= m_grid->GetRowCount(); ++row) {
    additions->AddRecord();
    additions->SetText("Number", number);
    additions->SetText("Alias", m_grid->GetAliasText(row));
    additions->SetByte("AliasType", uint8_t(m_grid->GetTypeByName(m_grid->GetTypeText(row))));
    // The key is built from the fields, so they must all be set by now.
    additions->BuildKeys(true);
    std::vector<int> same;
    additions->FindRowsByKey(additions->GetCurrentKey(), same);
    // The search also finds the record just added. Two hits mean the additions already held that
    // key, and the new copy is taken out again.
    if (same.size() > 1) additions->DeleteCurrentRecord();
  }
}

bool CSecondaryAliasesBasePage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodePropertyPage::OnServerNotify(hint, object);
  // Reloads only when the server's last message touched the alias table and the server is one of
  // those selected.
  if (hint == HINT_DB_AFTER && object && m_sheet && m_sheet->IsSelectedServer(object) &&
      object->GetLastMessage().FindTableById(kSecondaryAliasesTableId) && IsCreated())
    Refresh();
  return result;
}
