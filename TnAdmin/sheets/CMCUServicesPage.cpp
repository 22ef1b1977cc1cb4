/*
 * Fills three combo boxes from the server's cached tables and, on apply, turns the choices into
 * rows of the sheet's change sets. FillFromNodeRecords merges the selected nodes' group texts,
 * lists the services on offer and stores the combos' indexes as the baseline for spotting a user's
 * change. The handlers compare against that baseline, and a service change also sets a dirty bit.
 * OnOK writes the group texts for the selected nodes, but handles the service only for a single
 * node with that bit set. It leaves m_service and m_formerOwner behind for CanApply's questions,
 * so those depend on OnOK having run first.
 */
#include "CMCUServicesPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeFields.h"
#include "ChangeRows.h"
#include "DocumentHints.h"
#include "MultiValues.h"

#include "CDataExchange.h"
#include "data/CBaseData.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace {

constexpr int16_t kDedicatedTableId = 24;
constexpr int16_t kHuntingGroupsTableId = 58;
constexpr int16_t kHuntingGroupsDirTableId = 59;
constexpr int16_t kMCUServiceTableId = 72;
// Shown when the node's present service is not in the list. OnOK reads it, like an empty text, as
// "leave the stored value alone".
constexpr const char* kMixed = "N/A";
constexpr const char* kTemplateName = "Template";
constexpr uint8_t kAdHocGroupType = 8;
// NodeTypeMask is 64 bits wide and tested in halves: the Low constants apply to bits 0-31, the
// High ones to the value shifted right by 32. So 0x8040 in the high half means bits 38 and 47 of
// the whole mask.
constexpr uint32_t kServiceLow = 0x100;
constexpr uint32_t kServiceHigh = 0x8040;
constexpr uint32_t kServiceParentLow = 0x40000000u | 0x8000u;
// Holds both bits of kServiceHigh and two more (0xc050 = 0x8040 | 0x4010), so a node that passes
// the list's type test also passes the refresh test.
constexpr uint32_t kRefreshHigh = 0xc050;
constexpr uint32_t kZoneLow = 0x4;
constexpr int kZoneHelp = 193;
constexpr int kDefaultHelp = 19;
constexpr unsigned kDedicatedElsewhereId = 2112;
constexpr unsigned kAdHocServiceId = 2114;

using Page = CMCUServicesPage;

const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "&MCU Service Permission Group:"},
    {.id = Page::IDC_MCU_GROUP, .kind = DlgKind::ComboDropList, .cx = 180},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Ad-&Hoc Service Permission Group:"},
    {.id = Page::IDC_ADHOC_GROUP, .kind = DlgKind::ComboDropList, .cx = 180},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "&Dedicated MCU Service:"},
    {.id = Page::IDC_SERVICE, .kind = DlgKind::ComboDropList, .cx = 180},
};

}  // namespace

// The template is a function-local static, so the reference handed to the base constructor stays
// valid for the life of the program.
const DialogTemplate& CMCUServicesPage::Template() {
  static const DialogTemplate tpl = {.id = 1695,
                                     .caption = "MCU Services",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 140,
                                     .items = kItems,
                                     .count = sizeof kItems / sizeof kItems[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

CMCUServicesPage::CMCUServicesPage() : CNodeBasePropertyPage(Template()) {
  // An update of a selected node or of its dedicated service refreshes the page.
  m_watchedTables.push_back(uint32_t(kDedicatedTableId));
  m_watchedTables.push_back(uint32_t(kNodeBaseTableId));
}

// The activated signal reports a user's choice, not a setCurrentIndex from code, so filling the
// combos does not reach these handlers.
void CMCUServicesPage::OnInitDialog() {
  if (QComboBox* c = Control<QComboBox>(IDC_MCU_GROUP))
    connect(c, &QComboBox::activated, this, [this] { OnMCUGroupChanged(); });
  if (QComboBox* c = Control<QComboBox>(IDC_ADHOC_GROUP))
    connect(c, &QComboBox::activated, this, [this] { OnAdHocGroupChanged(); });
  if (QComboBox* c = Control<QComboBox>(IDC_SERVICE))
    connect(c, &QComboBox::activated, this, [this] { OnDedicatedServiceChanged(); });
  CNodeBasePropertyPage::OnInitDialog();
}

// Empty for no selection as well as for several nodes; OnOK takes that as the sign to leave the
// dedicated service alone.
std::string CMCUServicesPage::SelectedNumber() const {
  return m_sheet && m_sheet->m_selection.GetCount() == 1 ? m_sheet->m_selection.GetKey(0)
                                                         : std::string();
}

// Choosing the entry that is already current changes nothing and does not mark the page modified.
// A slot is the combo's place in m_indexes: 0 MCU group, 1 ad-hoc group, 2 service.
void CMCUServicesPage::OnComboChanged(int id, int slot) {
  QComboBox* combo = Control<QComboBox>(id);
  if (combo == nullptr || combo->currentIndex() == m_indexes[slot]) return;
  RemoveMixedComboItem(combo);
  // Read again after the removal, because taking out an entry above the chosen one moves it up: a
  // choice at 3 becomes 2 when entry 0 goes.
  m_indexes[slot] = combo->currentIndex();
  SetModified(true);
}

void CMCUServicesPage::OnMCUGroupChanged() { OnComboChanged(IDC_MCU_GROUP, 0); }
void CMCUServicesPage::OnAdHocGroupChanged() { OnComboChanged(IDC_ADHOC_GROUP, 1); }
void CMCUServicesPage::OnDedicatedServiceChanged() {
  QComboBox* combo = Control<QComboBox>(IDC_SERVICE);
  // This test has to come before OnComboChanged, which overwrites slot 2; afterwards a real change
  // would look like none and the dirty bit would stay clear.
  if (combo == nullptr || combo->currentIndex() == m_indexes[2]) return;
  OnComboChanged(IDC_SERVICE, 2);
  SetDirty(kServiceBit);
}

void CMCUServicesPage::FillFromNodeRecords(const std::vector<const uint8_t*>& rows) {
  CKernelData* server = GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  CFilling filling(*this);
  // 1.
  std::string mcuGroup = kMultiNoneText, adHocGroup = kMultiNoneText;
  // The union of the type masks of the selected nodes, used at the end to pick the help topic.
  uint64_t kinds = 0;
  bool isTemplate = false;
  const bool several = rows.size() > 1;
  for (const uint8_t* row : rows) {
    if (nodes == nullptr) break;
    kinds |= uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
    isTemplate = isTemplate || CKernelData::RowTextView(nodes, row, "Description") == kTemplateName;
    MergeMultiText(mcuGroup, CKernelData::RowText(nodes, row, "MCUPermissionGroup"), several,
                   false);
    MergeMultiText(adHocGroup, CKernelData::RowText(nodes, row, "ADHOCPermissionGroup"), several,
                   false);
  }
  // The start marker survives when no row was merged; it is cleared so that it does not reach the
  // combos as a group name.
  if (mcuGroup == kMultiNoneText) mcuGroup.clear();
  if (adHocGroup == kMultiNoneText) adHocGroup.clear();

  // 2.
  QComboBox* mcuCombo = Control<QComboBox>(IDC_MCU_GROUP);
  QComboBox* adHocCombo = Control<QComboBox>(IDC_ADHOC_GROUP);
  QComboBox* serviceCombo = Control<QComboBox>(IDC_SERVICE);
  {
    const QSignalBlocker a(mcuCombo), b(adHocCombo);
    FillGroupCombo(mcuCombo, mcuGroup, 1);
    FillAdHocGroupCombo(adHocCombo, adHocGroup);
  }

  // 3. One node (no template) may have a service of its own.
  std::string current;
  // With several nodes or a template, current stays empty and the service combo is not enabled,
  // which also keeps OnOK from reading it.
  const bool one = rows.size() == 1 && !isTemplate;
  const CBaseData* dedicated = server ? server->GetTable(kDedicatedTableId) : nullptr;
  if (one && dedicated) {
    const std::string number = CKernelData::RowText(nodes, rows[0], "Number");
    for (int r = 0; r < dedicated->GetRecordCount(); ++r)
      if (CKernelData::RowTextView(dedicated, dedicated->GetRecord(r), "OwnerNumber") == number) {
        current = CKernelData::RowText(dedicated, dedicated->GetRecord(r), "MemberNumber");
        break;
      }
  }
  // Comes after the ad-hoc combo is filled, since the service combo follows that combo's enabled
  // state.
  ApplyToControl(serviceCombo, one && adHocCombo && adHocCombo->isEnabled());

  // 4. "No Service" and the ad-hoc services of MCUs and conference bridges (or of none).
  if (serviceCombo) {
    const QSignalBlocker block(serviceCombo);
    serviceCombo->clear();
    serviceCombo->addItem(QString::fromLatin1(kNoService), QString::fromLatin1(kNoService));
    const CBaseData* services = server ? server->GetTable(kMCUServiceTableId) : nullptr;
    // Index 0 is "No Service" and doubles as "not found", because an offered service sits at 1 or
    // higher.
    int chosen = 0;
    for (int r = 0; nodes && services && r < nodes->GetRecordCount(); ++r) {
      const uint8_t* row = nodes->GetRecord(r);
      const uint64_t mask = uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
      // A node qualifies by a bit in either half of its mask; it is skipped only when both tests
      // fail.
      if ((uint32_t(mask) & kServiceLow) == 0 && (uint32_t(mask >> 32) & kServiceHigh) == 0)
        continue;
      if (CKernelData::RowTextView(nodes, row, "Description") == kTemplateName) continue;
      // A node without a parent stays in the list; one with a parent needs bit 15 or bit 30 in the
      // parent's mask.
      if (const uint8_t* parent = server->GetParentNode(row)) {
        const uint64_t parentMask = uint64_t(CKernelData::RowInt(nodes, parent, "NodeTypeMask"));
        if ((uint32_t(parentMask) & kServiceParentLow) == 0) continue;
      }
      const std::string number = CKernelData::RowText(nodes, row, "Number");
      const uint8_t* service = server->FindRecord(number, kMCUServiceTableId);
      if (service == nullptr || CKernelData::RowInt(services, service, "IsAdHoc") == 0) continue;
      // The label is the Description, while the Number travels as item data; that number is what
      // the dedication rows hold as MemberNumber.
      serviceCombo->addItem(
          QString::fromStdString(CKernelData::RowText(nodes, row, "Description")));
      serviceCombo->setItemData(serviceCombo->count() - 1, QString::fromStdString(number),
                                kNodeNumberRole);
      if (number == current) chosen = serviceCombo->count() - 1;
    }
    // Example: with "No Service", A, B and a current service A, chosen is 1. If the current
    // service is C, "N/A" goes in at 0, "No Service" moves to 1, and the combo shows "N/A".
    if (!current.empty() && chosen == 0) {
      // A dedication to a service the list does not offer shows as such.
      serviceCombo->insertItem(0, QString::fromLatin1(kMixed));
      chosen = 0;
    }
    serviceCombo->setCurrentIndex(chosen);
  }

  // 5.
  m_indexes[0] = mcuCombo ? mcuCombo->currentIndex() : -1;
  m_indexes[1] = adHocCombo ? adHocCombo->currentIndex() : -1;
  m_indexes[2] = serviceCombo ? serviceCombo->currentIndex() : -1;
  m_formerOwner.clear();
  // The union must equal 0x4 exactly: two nodes of mask 0x4 give the zone topic, but adding one of
  // 0x100 makes 0x104 and gives the default.
  m_nIDHelp = kinds == kZoneLow ? kZoneHelp : kDefaultHelp;
}

void CMCUServicesPage::DoDataExchange(CDataExchange& dx) {
  DDX_CBIndex(dx, IDC_MCU_GROUP, m_indexes[0]);
  DDX_CBIndex(dx, IDC_ADHOC_GROUP, m_indexes[1]);
  DDX_CBIndex(dx, IDC_SERVICE, m_indexes[2]);
}

// Looks up m_service as OnOK last set it. Rows owned by the selected node are passed over and the
// search goes on, so choosing the node's own present service yields no former owner.
std::string CMCUServicesPage::FindDedicatedOwner() {
  CKernelData* server = GetServer(0);
  const CBaseData* dedicated = server ? server->GetTable(kDedicatedTableId) : nullptr;
  const std::string node = SelectedNumber();
  for (int r = 0; dedicated && r < dedicated->GetRecordCount(); ++r) {
    const uint8_t* row = dedicated->GetRecord(r);
    if (CKernelData::RowTextView(dedicated, row, "MemberNumber") != m_service) continue;
    const std::string owner = CKernelData::RowText(dedicated, row, "OwnerNumber");
    if (owner != node) return owner;
  }
  return {};
}

// Goes from the service's membership rows to the group each one names. A membership whose group is
// not found is skipped, and one group of type 8 is enough for true.
bool CMCUServicesPage::IsServiceInAdHocGroup() {
  CKernelData* server = GetServer(0);
  const CBaseData* members = server ? server->GetTable(kHuntingGroupsTableId) : nullptr;
  const CBaseData* groups = server ? server->GetTable(kHuntingGroupsDirTableId) : nullptr;
  if (members == nullptr || groups == nullptr || m_service.empty()) return false;
  for (int r = 0; r < members->GetRecordCount(); ++r) {
    const uint8_t* row = members->GetRecord(r);
    if (CKernelData::RowTextView(members, row, "MemberNumber") != m_service) continue;
    const uint8_t* group = server->FindRecord(
        CKernelData::RowTextView(members, row, "HuntingGroupNumber"), kHuntingGroupsDirTableId);
    if (group && CKernelData::RowInt(groups, group, "HuntingGroupType") == kAdHocGroupType)
      return true;
  }
  return false;
}

void CMCUServicesPage::OnOK() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return;
  // Cleared before the early returns below, so an owner found by an earlier apply cannot make
  // CanApply ask about a choice no longer made.
  m_formerOwner.clear();
  // 1.
  std::string mcuGroup, adHocGroup;
  GetComboText(Control<QComboBox>(IDC_MCU_GROUP), mcuGroup);
  GetComboText(Control<QComboBox>(IDC_ADHOC_GROUP), adHocGroup);
  CBaseData* nodeChanges = GetChangeTable(m_sheet->GetUpdates(), kNodeBaseTableId);
  for (const uint8_t* row : SelectedNodeRows()) {
    if (nodeChanges == nullptr) break;
    bool added = false;
    const uint8_t* change = GetChangeRecord(*nodeChanges, row, &added);
    if (change == nullptr) continue;
    bool changed = false;
    // An empty or "N/A" text leaves each node its own group, so several nodes with different
    // groups keep them.
    if (!mcuGroup.empty() && mcuGroup != kMixed)
      changed |= PutChangeText(*nodeChanges, change, "MCUPermissionGroup", mcuGroup);
    if (!adHocGroup.empty() && adHocGroup != kMixed)
      changed |= PutChangeText(*nodeChanges, change, "ADHOCPermissionGroup", adHocGroup);
    // Only a row this call added is taken out again; one that was already in the set may carry
    // other changes to the same node.
    if (!changed && added) nodeChanges->DeleteByKey(KeyImageOf(*nodeChanges, row).data());
  }

  // 2. The dedicated service.
  QComboBox* serviceCombo = Control<QComboBox>(IDC_SERVICE);
  m_service.clear();
  if (serviceCombo && serviceCombo->isEnabled()) GetComboText(serviceCombo, m_service);
  const std::string node = SelectedNumber();
  // The group changes above are already written at this point; these conditions end only the
  // service part.
  if (!IsDirty(kServiceBit) || m_service.empty() || m_service == kMixed || node.empty()) return;
  const CBaseData* dedicated = server->GetTable(kDedicatedTableId);
  CBaseData* deletions = GetChangeTable(m_sheet->GetDeletions(), kDedicatedTableId);
  if (dedicated == nullptr || deletions == nullptr) return;
  const uint8_t* own = nullptr;
  for (int r = 0; r < dedicated->GetRecordCount() && own == nullptr; ++r)
    if (CKernelData::RowTextView(dedicated, dedicated->GetRecord(r), "OwnerNumber") == node)
      own = dedicated->GetRecord(r);

  // Dropping the service means deleting the node's own dedication row; a node without one needs no
  // change.
  if (m_service == kNoService) {
    if (own) {
      deletions->AddRecord(own);
      deletions->BuildKeys(false);
    }
    return;
  }
  // A service taken from another node gives up that node's row first. Example: A holds 5, B holds
  // 7, and B now chooses 5: A's row goes to the deletions and B's row is updated from 7 to 5. Had
  // B no row, (B, 5) would go to the additions.
  m_formerOwner = FindDedicatedOwner();
  if (!m_formerOwner.empty()) {
    for (int r = 0; r < dedicated->GetRecordCount(); ++r) {
      const uint8_t* row = dedicated->GetRecord(r);
      // Both fields must match, so that another dedication of the same owner is not deleted.
      if (CKernelData::RowTextView(dedicated, row, "OwnerNumber") == m_formerOwner &&
          CKernelData::RowTextView(dedicated, row, "MemberNumber") == m_service) {
        deletions->AddRecord(row);
        deletions->BuildKeys(false);
        break;
      }
    }
  }
  if (own) {
    CBaseData* updates = GetChangeTable(m_sheet->GetUpdates(), kDedicatedTableId);
    if (updates == nullptr) return;
    bool added = false;
    const uint8_t* change = GetChangeRecord(*updates, own, &added);
    const bool changed = PutChangeText(*updates, change, "MemberNumber", m_service);
    // Choosing the service the node already has leaves no update row behind.
    if (!changed && added) updates->DeleteByKey(KeyImageOf(*updates, own).data());
    return;
  }
  CBaseData* additions = GetChangeTable(m_sheet->GetAdditions(), kDedicatedTableId);
  if (additions == nullptr) return;
  additions->AddRecord();
  additions->SetText("OwnerNumber", node);
  additions->SetText("MemberNumber", m_service);
  // The keys are built last, once the new row holds both its numbers.
  additions->BuildKeys(true);
}

// At most one question is asked, and the former owner's takes precedence over the ad-hoc group's.
// Any answer but Yes gives false; an untouched service gives true without asking.
bool CMCUServicesPage::CanApply() {
  if (!IsDirty(kServiceBit)) return true;
  if (!m_formerOwner.empty()) {
    std::string text = LoadResString(kDedicatedElsewhereId);
    // Only the first "%s" is replaced; a text without one is shown unchanged.
    if (const size_t at = text.find("%s"); at != std::string::npos)
      text.replace(at, 2, m_formerOwner);
    return ShowMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  if (IsServiceInAdHocGroup())
    return ShowMessageBox(LoadResString(kAdHocServiceId), MB_YESNO | MB_ICONQUESTION) == IDYES;
  return true;
}

// The base class handles the notification first, and its answer is returned whether or not the
// page refreshes.
bool CMCUServicesPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodeBasePropertyPage::OnServerNotify(hint, object);
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object))
    return result;
  // Looks at the nodes in the server's last message, selected or not, because a change to any
  // service node can alter the list this page offers.
  const CBaseData* nodes = object->GetLastMessage().FindTableById(kNodeBaseTableId);
  for (int r = 0; nodes && r < nodes->GetRecordCount(); ++r) {
    const uint64_t mask = uint64_t(CKernelData::RowInt(nodes, nodes->GetRecord(r), "NodeTypeMask"));
    if ((uint32_t(mask) & kServiceLow) || (uint32_t(mask >> 32) & kRefreshHigh)) {
      // One matching node is enough: Refresh covers the whole page, so the loop ends here.
      Refresh();
      break;
    }
  }
  return result;
}
