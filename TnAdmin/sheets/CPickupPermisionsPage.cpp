/*
 * Fills a check list from the node table and the selected owners' pickup rows, and turns the
 * user's checks into rows to add and delete. Refresh reads the pickup rows into m_permissions,
 * keyed by owner, and FillCandidates derives each item's three-way state from that map. OnOK
 * applies the changed items to a copy of the map, and StorePermissions compares the copy with the
 * server's table to fill the sheet's change sets. Server messages about nodes patch the list and
 * map in place, while a pickup row of a selected owner reloads the whole page.
 */
#include "CPickupPermisionsPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeRows.h"
#include "DocumentHints.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <QActionGroup>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>

namespace {

constexpr int16_t kPickupGroupsTable = 83;
constexpr int16_t kDeskTopUserTable = 120;
// Each Low and High pair is the two halves of one 64-bit node type mask; HasKind joins them.
constexpr uint32_t kEndpointKindsLow = 0x1013640, kEndpointKindsHigh = 0x80801;
constexpr uint32_t kDeskTopKindsLow = 0x3600, kDeskTopKindsHigh = 0x80000;
constexpr unsigned kDescriptionColumn = 1073, kNumberColumn = 1074;

const DlgItem kItems[] = {
    {CPickupPermisionsPage::IDC_PICKUP_LABEL, DlgKind::Static,
     "Select end points that may &pick up calls for this end point:", 7, 7, 238, 8},
    {CPickupPermisionsPage::IDC_CANDIDATES, DlgKind::ListView, nullptr, 7, 19, 238, 170, DS_BORDER},
    {CPickupPermisionsPage::IDC_SELECT_ALL, DlgKind::Button, "&Select All", 7, 196, 50, 14},
    {CPickupPermisionsPage::IDC_CLEAR_ALL, DlgKind::Button, "&Clear All", 61, 196, 50, 14},
};
const DialogTemplate kTemplate = {
    CPickupPermisionsPage::kDialogId, "Pickup Permissions", "MS Sans Serif", 8, 252, 218, kItems,
    sizeof kItems / sizeof kItems[0]};

uint64_t MaskOf(const CBaseData* nodes, const uint8_t* row) {
  return uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
}

// One shared bit is enough. With low 0x3600 and high 0x80000 a mask of 0x200 passes, since 0x3600
// contains 0x200. The cast comes before the shift because shifting a 32-bit value by 32 is
// undefined.
bool HasKind(uint64_t mask, uint32_t low, uint32_t high) {
  return (mask & ((uint64_t(high) << 32) | low)) != 0;
}

// Sort rank: checked items come first, then partly checked ones, then the rest.
int StateRank(uint32_t state) {
  return state == IDI_CHECKED ? 0 : state == IDI_PARTLY_CHECKED ? 1 : 2;
}

// The icon and list views show each item as "name (Number)".
class NameNumberDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  // The base call must come first, as it fills the option from the model and would overwrite the
  // text. The number comes from column 1 of the same row, which a list view does not show by
  // itself.
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = index.data().toString() + QStringLiteral(" (") +
                   index.siblingAtColumn(1).data().toString() + QLatin1Char(')');
  }
};

// The small-icon and list views of the check list: its state images toggle as the report's.
class CheckIconView : public QListView {
 public:
  CheckIconView(CCheckListCtrl* list, QWidget* parent) : QListView(parent), m_list(list) {}

 protected:
  // A left press on the state image toggles the item and stops there, so the selection stays as it
  // was. Presses elsewhere select as usual.
  void mousePressEvent(QMouseEvent* event) override {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    if (event->button() == Qt::LeftButton && index.isValid()) {
      const QRect item = visualRect(index);
      // With no icon size set, the item's height serves as the image's width. An item 16 pixels
      // high at left edge 0 toggles for x from 0 to 19.
      const int image = iconSize().isValid() ? iconSize().width() : item.height();
      if (at.x() < item.left() + image + 4) {
        // The view shares the list's model, so its row number is also the list's item number.
        m_list->UserToggleItem(index.row());
        event->accept();
        return;
      }
    }
    QListView::mousePressEvent(event);
  }
  // Space without a modifier toggles the current item, but only while that item is selected; other
  // keys keep their QListView meaning.
  void keyPressEvent(QKeyEvent* event) override {
    const QModelIndex current = currentIndex();
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        current.isValid() && selectionModel()->isSelected(current)) {
      m_list->UserToggleItem(current.row());
      event->accept();
      return;
    }
    QListView::keyPressEvent(event);
  }

 private:
  // Receives the toggles; this view keeps no check state and does not delete the list.
  CCheckListCtrl* m_list;
};

}  // namespace

CPickupPermisionsPage::CPickupPermisionsPage() : CNodePropertyPage(kTemplate) {}

CPickupPermisionsPage::~CPickupPermisionsPage() = default;

const DialogTemplate& CPickupPermisionsPage::Template() { return kTemplate; }

void CPickupPermisionsPage::OnInitDialog() {
  // The stored view and order are range-checked before use, because the rest of the class compares
  // them with the enum values only. A stored view of 7 becomes kListView, and a stored order of 7
  // becomes kByState.
  ReadSettingInt(kViewSetting, m_viewMode, kListView);
  if (m_viewMode < kReportView || m_viewMode > kListView) m_viewMode = kListView;
  ReadSettingInt(kArrangeSetting, m_arrange, kByState);
  if (m_arrange < kByState || m_arrange > kByNumber) m_arrange = kByState;
  m_list = CCheckListCtrl::ReplaceDlgItem(this, IDC_CANDIDATES);
  m_selectAll = Control<QPushButton>(IDC_SELECT_ALL);
  m_clearAll = Control<QPushButton>(IDC_CLEAR_ALL);
  if (m_list) {
    m_list->Init({kDescriptionColumn, kNumberColumn}, true);
    // The icon view is made a sibling of the list, so the list's geometry can be copied to it
    // without converting coordinates.
    m_iconView = new CheckIconView(m_list, m_list->parentWidget());
    m_iconView->setObjectName(QStringLiteral("pickupIconView"));
    m_iconView->setModel(m_list->model());
    // Sharing the selection model keeps selection and current item when the view changes. It has
    // to follow setModel, which installs a new selection model of its own.
    m_iconView->setSelectionModel(m_list->selectionModel());
    m_iconView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A view does not own its delegate, so the parent given here is what deletes it.
    m_iconView->setItemDelegate(new NameNumberDelegate(m_iconView));
    m_iconView->setViewMode(QListView::ListMode);
    m_iconView->setResizeMode(QListView::Adjust);
    m_iconView->setWrapping(true);
    m_iconView->setSpacing(2);
    m_iconView->setGeometry(m_list->geometry());
    m_iconView->hide();
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(m_list), static_cast<QAbstractItemView*>(m_iconView)}) {
      view->setContextMenuPolicy(Qt::CustomContextMenu);
      // A scroll area reports this point in viewport coordinates, so the viewport, not the view,
      // has to map it to the screen.
      connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
        ShowContextMenu(view->viewport()->mapToGlobal(at));
      });
    }
    connect(m_list, &CCheckListCtrl::checksChanged, this, [this] { OnListCheckChanged(); });
  }
  if (m_selectAll) connect(m_selectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
  if (m_clearAll) connect(m_clearAll, &QPushButton::clicked, this, [this] { OnClearAll(); });
  CNodePropertyPage::OnInitDialog();
  setProperty("helpId", 42);
}

// ---------------------------------------------------------------------------------------
// Loading

void CPickupPermisionsPage::Refresh() {
  // Rebuilds the page from the server's data. Pending checks are lost, since the items holding
  // them are deleted and made again.
  CNodePropertyPage::Refresh();
  if (!IsCreated() || m_list == nullptr) return;
  m_list->DeleteAllItems();
  m_permissions.clear();
  m_list->Init({kDescriptionColumn, kNumberColumn}, true);
  ApplyView();
  if (LoadPermissions()) {
    FillCandidates(nullptr);
    WriteSettings();
    SortItems();
    // At admin level 2 or lower the list is set read-only; editing begins at level 3.
    const bool editable = m_adminLevel > 2;
    m_list->SetReadOnly(!editable);
    ApplyToControl(m_list, editable);
    ApplyToControl(m_iconView, editable);
    ApplyToControl(m_selectAll, editable);
    ApplyToControl(m_clearAll, editable);
  }
  // Reset last and even when nothing could be loaded, so the page ends unmodified whatever the
  // filling did to the flags.
  m_dirtyMask = 0;
  m_changed = false;
  SetModified(false);
}

// Fills m_permissions, which the caller has emptied. False means there is no server or sheet; a
// missing pickup table still gives true, with owners that have no members.
bool CPickupPermisionsPage::LoadPermissions() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return false;
  // Indexing creates an empty entry, so an owner without any pickup row still counts in
  // FillCandidates and can be given members later.
  for (const std::string& number : m_names) m_permissions[number];
  CBaseData* table = server->GetTable(kPickupGroupsTable);
  for (int i = 0; table && i < table->GetRecordCount(); ++i) {
    const uint8_t* row = table->GetRecord(i);
    // Rows of owners outside the selection are passed over here, and StorePermissions leaves them
    // alone for the same reason.
    auto owner = m_permissions.find(CKernelData::RowText(table, row, "OwnerNumber"));
    if (owner != m_permissions.end())
      owner->second.push_back(CKernelData::RowText(table, row, "MemberNumber"));
  }
  return true;
}

// For nodes of the desktop kinds the user's first and last name replace the description. The
// description remains the answer when there is no server, no user row or when both names are
// empty.
std::string CPickupPermisionsPage::DisplayName(CBaseData* nodes, const uint8_t* row) {
  std::string name = CKernelData::RowText(nodes, row, "Description");
  if (!HasKind(MaskOf(nodes, row), kDeskTopKindsLow, kDeskTopKindsHigh)) return name;
  CKernelData* server = GetServer(0);
  if (server == nullptr) return name;
  const std::string number = CKernelData::RowText(nodes, row, "Number");
  const uint8_t* user = server->FindRecord(number, kDeskTopUserTable);
  if (user == nullptr) return name;
  CBaseData* users = server->GetTable(kDeskTopUserTable);
  const std::string first = CKernelData::RowText(users, user, "FirstName");
  const std::string last = CKernelData::RowText(users, user, "LastName");
  if (first.empty() && last.empty()) return name;
  return first + " " + last;
}

// With rows given, only nodes not yet in the list are added and existing items keep their state.
// With null the whole node table is read, and the caller must have emptied the list.
void CPickupPermisionsPage::FillCandidates(CBaseData* rows) {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_list == nullptr) return;
  CBaseData* nodes = rows ? rows : server->GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return;
  const int owners = int(m_permissions.size());
  // How many owners list each member.
  std::map<std::string, int> listed;
  for (const auto& [owner, members] : m_permissions) {
    // The set counts a member once per owner even if that owner has duplicate rows for it;
    // otherwise two rows of one owner would look like two owners.
    std::set<std::string> once(members.begin(), members.end());
    for (const std::string& member : once) ++listed[member];
  }
  m_list->setUpdatesEnabled(false);
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    if (CKernelData::RowTextView(nodes, row, "Description") == "Template") continue;
    if (!HasKind(MaskOf(nodes, row), kEndpointKindsLow, kEndpointKindsHigh)) continue;
    std::string number = CKernelData::RowText(nodes, row, "Number");
    const bool isOwner = m_permissions.count(number) != 0;
    // A single selected endpoint is no candidate for itself. With several selected, each one stays
    // in the list because the other owners may have it as a member.
    if (owners == 1 && isOwner) continue;
    // Keeps a node that is already listed from appearing twice. The full fill skips this search,
    // as it starts from an empty list.
    if (rows && FindItem(number) >= 0) continue;
    auto found = listed.find(number);
    const int lists = found == listed.end() ? 0 : found->second;
    // AddMemberToOwners never makes an owner its own member, so an owner gets one extra here to be
    // able to reach the full count. With owners A, B and C, if B and C list A, then lists is 2, n
    // is 3 and A is checked.
    const int n = lists + (isOwner ? 1 : 0);
    // No list at all is tested first, so an owner nobody lists is unchecked although its n is 1.
    // For an endpoint outside the selection and three owners, being listed by two gives n 2 and a
    // partly checked item.
    const uint32_t state = lists == 0    ? IDI_UNCHECKED
                           : n >= owners ? IDI_CHECKED
                                         : IDI_PARTLY_CHECKED;
    // Passed to the list along with its item; this page does not delete it. The number is moved
    // into it below, so the local string must not be read afterwards.
    auto* data = new PPPItemData;
    data->name = DisplayName(nodes, row);
    data->number = std::move(number);
    m_list->AddItem(QString::fromStdString(data->name), {QString::fromStdString(data->number)},
                    state, data);
  }
  m_list->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------
// Views and order

QWidget* CPickupPermisionsPage::CurrentView() const {
  if (m_viewMode == kReportView) return m_list;
  return m_iconView;
}

// Shows one of the two widgets and hides the other; the icon view serves both the icon and the
// list mode and differs only in its flow.
void CPickupPermisionsPage::ApplyView() {
  if (m_list == nullptr || m_iconView == nullptr) return;
  const bool report = m_viewMode == kReportView;
  if (!report) {
    // Small icons run in rows, the list in columns.
    m_iconView->setFlow(m_viewMode == kIconView ? QListView::LeftToRight : QListView::TopToBottom);
    // Copied again at each switch, so the icon view takes the place the list has now rather than
    // the one it had when the dialog was made.
    m_iconView->setGeometry(m_list->geometry());
  }
  m_iconView->setVisible(!report);
  m_list->setVisible(report);
}

void CPickupPermisionsPage::ChangeView() {
  // One model under the three views: pending checks stay as they are.
  ApplyView();
  WriteSettings();
  SortItems();
}

// The mode is stored unchecked, so callers must pass a ViewMode value.
void CPickupPermisionsPage::SetView(int mode) {
  m_viewMode = mode;
  ChangeView();
}

void CPickupPermisionsPage::SetArrange(int arrange) {
  m_arrange = arrange;
  WriteSettings();
  SortItems();
}

void CPickupPermisionsPage::WriteSettings() {
  WriteSetting(kViewSetting, m_viewMode);
  WriteSetting(kArrangeSetting, m_arrange);
}

// Orders by state, name and number, by name and number, or by number alone, depending on
// m_arrange. Names and numbers compare as text, so "10" comes before "9". OnListCheckChanged does
// not call this, so a check alone does not make its item jump away under the user.
void CPickupPermisionsPage::SortItems() {
  if (m_list == nullptr) return;
  const int arrange = m_arrange;
  m_list->SortItems(
      [arrange](const CLBItemData& a, const QString&, const CLBItemData& b, const QString&) {
        // The casts hold because FillCandidates gives each item it adds a PPPItemData.
        const auto& pa = static_cast<const PPPItemData&>(a);
        const auto& pb = static_cast<const PPPItemData&>(b);
        if (arrange == kByState) {
          const int ra = StateRank(a.m_checkState), rb = StateRank(b.m_checkState);
          if (ra != rb) return ra < rb;
        }
        // Equal names fall through to the number, which gives endpoints of the same name a fixed
        // order.
        if (arrange != kByNumber && pa.name != pb.name) return pa.name < pb.name;
        return pa.number < pb.number;
      });
  m_list->EnsureFocus();
}

void CPickupPermisionsPage::ShowContextMenu(const QPoint& global) {
  QMenu menu(this);
  QMenu* view = menu.addMenu(QStringLiteral("&View"));
  // The group makes its checkable actions exclusive, and as a child of the menu it goes away with
  // it.
  auto* views = new QActionGroup(&menu);
  const struct {
    const char* text;
    int mode;
  } kViews[] = {{"I&cons", kIconView}, {"&List", kListView}, {"&Report", kReportView}};
  for (const auto& v : kViews) {
    QAction* action = view->addAction(QString::fromLatin1(v.text));
    action->setCheckable(true);
    action->setChecked(m_viewMode == v.mode);
    views->addAction(action);
    const int mode = v.mode;
    connect(action, &QAction::triggered, this, [this, mode] { SetView(mode); });
  }
  menu.addSeparator();
  QMenu* arrange = menu.addMenu(QStringLiteral("Arrange &Items"));
  auto* arranges = new QActionGroup(&menu);
  const struct {
    const char* text;
    int arrange;
  } kArranges[] = {{"By &State", kByState}, {"By &Name", kByName}, {"By N&umber", kByNumber}};
  for (const auto& a : kArranges) {
    QAction* action = arrange->addAction(QString::fromLatin1(a.text));
    action->setCheckable(true);
    action->setChecked(m_arrange == a.arrange);
    arranges->addAction(action);
    const int value = a.arrange;
    connect(action, &QAction::triggered, this, [this, value] { SetArrange(value); });
  }
  // Blocks until the menu closes, and the chosen action's handler runs before it returns, so a
  // menu on the stack lives long enough.
  menu.exec(global);
}

PPPItemData* CPickupPermisionsPage::ItemData(int item) const {
  return m_list ? static_cast<PPPItemData*>(m_list->GetItemData(item)) : nullptr;
}

// Searches by exact text and gives -1 if nothing matches or there is no list. It relies on each
// item having its data, as FillCandidates provides.
int CPickupPermisionsPage::FindItem(const std::string& number) const {
  for (int i = 0; m_list && i < m_list->GetItemCount(); ++i)
    if (ItemData(i)->number == number) return i;
  return -1;
}

QString CPickupPermisionsPage::ItemText(int item) const {
  const PPPItemData* data = ItemData(item);
  if (data == nullptr) return {};
  const QString name = QString::fromStdString(data->name);
  // The report shows the number in a column of its own, so only the other two views append it.
  if (m_viewMode == kReportView) return name;
  return name + QStringLiteral(" (") + QString::fromStdString(data->number) + QLatin1Char(')');
}

// ---------------------------------------------------------------------------------------
// Checks and storing

void CPickupPermisionsPage::OnListCheckChanged() {
  // Marks the page only; which items changed is kept in each item's own m_changed, which OnOK
  // reads.
  SetModified(true);
  m_changed = true;
}

void CPickupPermisionsPage::OnSelectAll() {
  if (m_list) m_list->CheckAll(false);
}

void CPickupPermisionsPage::OnClearAll() {
  if (m_list) m_list->CheckAll(true);
}

void CPickupPermisionsPage::AddMemberToOwners(Permissions_t& permissions,
                                              const std::string& number) {
  for (auto& [owner, members] : permissions) {
    // An endpoint is not made a member of itself. Adding A to owners A and B gives it to B alone,
    // which is why FillCandidates adds one for an owner.
    if (owner == number) continue;
    if (std::find(members.begin(), members.end(), number) == members.end())
      members.push_back(number);
  }
}

void CPickupPermisionsPage::RemoveMemberFromOwners(Permissions_t& permissions,
                                                   const std::string& number,
                                                   const std::string* newNumber) {
  // Touches the member lists only and every duplicate in them; an owner's key is renamed
  // separately in OnServerNotify.
  for (auto& [owner, members] : permissions) {
    if (newNumber) {
      std::replace(members.begin(), members.end(), number, *newNumber);
    } else {
      members.erase(std::remove(members.begin(), members.end(), number), members.end());
    }
  }
}

void CPickupPermisionsPage::OnOK() {
  if (!m_changed || m_list == nullptr) return;
  // The rows come from a copy: an apply that another page refuses or the server fails
  // keeps the user's checks for the next one. The flag goes once the changes are saved.
  Permissions_t permissions = m_permissions;
  for (int i = 0; i < m_list->GetItemCount(); ++i) {
    const PPPItemData* data = ItemData(i);
    if (!data->m_changed) continue;
    // A changed item that is partly checked again matches neither branch, so each owner keeps what
    // it had. Only a full check or a cleared one is applied to all owners.
    if (data->m_checkState == IDI_CHECKED)
      AddMemberToOwners(permissions, data->number);
    else if (data->m_checkState == IDI_UNCHECKED)
      RemoveMemberFromOwners(permissions, data->number, nullptr);
  }
  StorePermissions(permissions);
}

void CPickupPermisionsPage::OnChangesSaved() {
  CNodePropertyPage::OnChangesSaved();
  m_changed = false;
}

// Uses up the given map: members that already have a row are taken out, and what remains has to be
// added. If owner 100 should have 201 and 202 and the table holds 201 and 203, then 201 is dropped
// from the map, 203 is deleted and 202 is added.
void CPickupPermisionsPage::StorePermissions(Permissions_t& permissions) {
  CKernelData* server = GetServer(0);
  CBaseData* table = server ? server->GetTable(kPickupGroupsTable) : nullptr;
  if (server == nullptr || m_sheet == nullptr) return;
  std::vector<const uint8_t*> deleted;
  for (int i = 0; table && i < table->GetRecordCount(); ++i) {
    const uint8_t* row = table->GetRecord(i);
    auto owner = permissions.find(CKernelData::RowText(table, row, "OwnerNumber"));
    if (owner == permissions.end()) continue;
    auto& members = owner->second;
    auto member =
        std::find(members.begin(), members.end(), CKernelData::RowText(table, row, "MemberNumber"));
    if (member != members.end())
      members.erase(member);
    else
      deleted.push_back(row);
  }
  // A second apply of the same checks replaces what the first put into the sets.
  auto dropOwners = [&](CBaseData* set) {
    // Runs backwards so that deleting a row does not shift the ones still to be visited. Owners
    // keep their map keys even when no members are left, so their earlier rows are found too.
    for (int r = set->GetRecordCount() - 1; r >= 0; --r)
      if (permissions.count(CKernelData::RowText(set, set->GetRecord(r), "OwnerNumber")))
        set->DeleteRecord(r);
  };
  // Both sets are fetched before either is cleared, so if one is missing the other keeps its rows.
  CBaseData* deletions = GetChangeTable(m_sheet->GetDeletions(), kPickupGroupsTable);
  CBaseData* additions = GetChangeTable(m_sheet->GetAdditions(), kPickupGroupsTable);
  if (deletions == nullptr || additions == nullptr) return;
  dropOwners(deletions);
  dropOwners(additions);
  for (const uint8_t* row : deleted) deletions->AddRecord(row);
  deletions->BuildKeys(false);
  for (const auto& [owner, members] : permissions)
    for (const std::string& member : members) {
      additions->AddRecord();
      additions->SetText("OwnerNumber", owner);
      additions->SetText("MemberNumber", member);
      additions->BuildKeys(true);
    }
}

// ---------------------------------------------------------------------------------------
// Server messages

bool CPickupPermisionsPage::OnServerNotify(int hint, CKernelData* object) {
  // The base class handles the message first, and its result is returned whatever happens below.
  const bool result = CNodePropertyPage::OnServerNotify(hint, object);
  // Only finished database changes on the selected server matter, and only once the page and its
  // list exist.
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object) || !IsCreated() || m_list == nullptr)
    return result;
  CDatabaseMsg& last = object->GetLastMessage();
  if (CBaseData* nodes = last.FindTableById(kNodeBaseTableId)) {
    switch (last.GetAction()) {
      case DB_ADDNEW:
        FillCandidates(nodes);
        SortItems();
        break;
      case DB_UPDATE: {
        for (int r = 0; r < nodes->GetRecordCount(); ++r) {
          const uint8_t* row = nodes->GetRecord(r);
          const std::string number = CKernelData::RowText(nodes, row, "Number");
          // List and map still hold the number from before the update, so both are searched by the
          // old one.
          const std::string oldNumber = KeyTextBefore(*nodes, r, "Number");
          if (oldNumber != number) {
            // Extracting the node changes an owner's key without copying its members. The handle
            // is empty, and the step skipped, when the old number is not an owner.
            if (auto entry = m_permissions.extract(oldNumber)) {
              entry.key() = number;
              m_permissions.insert(std::move(entry));
            }
            // Without the rename, StorePermissions would find no row for the old number and send
            // it as an addition.
            RemoveMemberFromOwners(m_permissions, oldNumber, &number);
          }
          const int item = FindItem(oldNumber);
          // Nodes that are not in the list, such as kinds left out by FillCandidates, need no
          // further update.
          if (item < 0) continue;
          PPPItemData* data = ItemData(item);
          // The item's data is changed in place, so its check state and a pending change survive
          // the rename.
          data->number = number;
          data->name = DisplayName(nodes, row);
          m_list->topLevelItem(item)->setText(0, QString::fromStdString(data->name));
          m_list->SetSubItemText(item, 1, QString::fromStdString(number));
        }
        break;
      }
      case DB_DELETE:
        for (int r = 0; r < nodes->GetRecordCount(); ++r) {
          const std::string number = CKernelData::RowText(nodes, nodes->GetRecord(r), "Number");
          const int item = FindItem(number);
          if (item >= 0) m_list->DeleteItem(item);
          // A deleted endpoint left in the map would no longer match a row and would come back as
          // an addition at the next apply.
          RemoveMemberFromOwners(m_permissions, number, nullptr);
        }
        break;
      default:
        break;
    }
  }
  if (CBaseData* pickups = last.FindTableById(kPickupGroupsTable)) {
    for (int i = 0; i < pickups->GetRecordCount(); ++i)
      if (m_permissions.count(
              CKernelData::RowText(pickups, pickups->GetRecord(i), "OwnerNumber"))) {
        // Reloads everything, pending checks included. One reload covers all the rows of the
        // message, so the first match ends the loop.
        Refresh();
        break;
      }
  }
  return result;
}
