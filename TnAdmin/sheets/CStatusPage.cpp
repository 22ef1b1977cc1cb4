#include "CStatusPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "MultiValues.h"
#include "SelectionRows.h"

#include "data/CBaseData.h"
#include "util/StringTable.h"

#include <ctime>
#include <optional>
#include <unordered_map>

namespace {

constexpr unsigned kNeverId = 2059;
constexpr const char* kTemplateName = "Template";

const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Last log&on on:"},
    {.id = CStatusPage::IDC_LAST_LOGON,
     .kind = DlgKind::Edit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_READONLY},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Last logou&t on:"},
    {.id = CStatusPage::IDC_LAST_LOGOFF,
     .kind = DlgKind::Edit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_READONLY},
};

}  // namespace

const DialogTemplate& CStatusPage::Template() {
  static const DialogTemplate tpl = {.id = 1682,
                                     .caption = "Status",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 60,
                                     .items = kItems,
                                     .count = sizeof kItems / sizeof kItems[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

CStatusPage::CStatusPage() : CNodeBasePropertyPage(Template()) { m_nIDHelp = kHelpId; }

namespace {

// Whether a node lies below a zone, for many nodes of one server: the node rows are indexed
// by UniqueID once (the first row of an id, as the server's own look-up takes it), so each
// node costs its parent chain rather than a scan of the table per parent.
constexpr int kFewNodes = 4;

class CZoneFinder {
 public:
  explicit CZoneFinder(const CKernelData& server) : m_nodes(server.GetTable(kNodeBaseTableId)) {
    if (m_nodes == nullptr) return;
    m_unique = m_nodes->LocateField("UniqueID");
    m_parent = m_nodes->LocateField("ParentUniqueID");
    m_mask = m_nodes->LocateField("NodeTypeMask");
    m_byId.reserve(m_nodes->GetRecordCount());
    for (int i = 0; i < m_nodes->GetRecordCount(); ++i)
      m_byId.emplace(Int(m_nodes->GetRecord(i), m_unique), m_nodes->GetRecord(i));
  }
  bool InZone(const uint8_t* node) const {
    if (m_nodes == nullptr) return false;
    const uint8_t* current = Parent(node);
    // Bounded by the row count, so that a loop in the parent chain ends.
    for (int steps = 0; current != nullptr && steps <= m_nodes->GetRecordCount(); ++steps) {
      if (Int(current, m_mask) == 4) return true;
      current = Parent(current);
    }
    return false;
  }

 private:
  static int64_t Int(const uint8_t* row, const CBaseData::FieldLocation& at) {
    return at.index < 0 ? 0 : FieldIntValue(row + at.offset, at.size, at.type == FT_BOOL);
  }
  const uint8_t* Parent(const uint8_t* node) const {
    const int64_t parent = Int(node, m_parent);
    if (parent < 0) return nullptr;
    auto it = m_byId.find(parent);
    return it == m_byId.end() ? nullptr : it->second;
  }

  const CBaseData* m_nodes;
  CBaseData::FieldLocation m_unique, m_parent, m_mask;
  std::unordered_map<int64_t, const uint8_t*> m_byId;
};

}  // namespace

bool CStatusPage::IsApplicable(const CNodeSelection& selection) {
  return CNodeBasePropertyPage::IsApplicable(selection) && !(m_sheet && m_sheet->IsNewItemMode()) &&
         FitsSelection(selection);
}

bool CStatusPage::FitsSelection(const CNodeSelection& selection) {
  if (selection.IsEmpty()) return false;
  // The node page test puts every item on one server.
  CKernelData* server = selection.GetServer(0);
  if (server == nullptr) return false;
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  // The first nodes walk their chains through the server's look-up; past them the rest share
  // one index (most selections are answered by their first node).
  std::optional<CZoneFinder> zones;
  // While a sheet opens, the rows its other tests and its first page read too.
  const std::vector<const uint8_t*>* open = OpenSelectionRows(selection, server);
  if (open && open->size() != size_t(selection.GetCount())) return false;
  for (int i = 0; i < selection.GetCount(); ++i) {
    if (i == kFewNodes) zones.emplace(*server);
    const uint8_t* row =
        open ? (*open)[size_t(i)] : server->FindRecord(selection.GetKey(i), kNodeBaseTableId);
    if (row == nullptr) return false;
    if (CKernelData::RowTextView(nodes, row, "Description") == kTemplateName) return false;
    if (zones ? zones->InZone(row) : server->GetZoneOfNode(row) != nullptr) return false;
  }
  return true;
}

std::string CStatusPage::TimeText(int64_t seconds) {
  if (seconds < 1) return LoadResString(kNeverId);
  const std::time_t when = std::time_t(seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return LoadResString(kNeverId);
  char text[128] = {};
  // The user's locale decides the date and time formats.
  if (std::strftime(text, sizeof text, "%x %X", &local) == 0) return {};
  return text;
}

void CStatusPage::FillFromNodeRecords(const std::vector<const uint8_t*>& rows) {
  CKernelData* server = GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  std::string logon = kMultiNoneText, logoff = kMultiNoneText;
  const bool several = rows.size() > 1;
  for (const uint8_t* row : rows) {
    if (nodes == nullptr) break;
    MergeMultiText(logon, TimeText(CKernelData::RowInt(nodes, row, "LastConnectTime")), several,
                   false);
    MergeMultiText(logoff, TimeText(CKernelData::RowInt(nodes, row, "LastDisconnectTime")), several,
                   false);
  }
  // No node left (all deleted on the server): empty fields, never the marker.
  if (logon == kMultiNoneText) logon.clear();
  if (logoff == kMultiNoneText) logoff.clear();
  SetText(control(IDC_LAST_LOGON), QString::fromStdString(logon));
  SetText(control(IDC_LAST_LOGOFF), QString::fromStdString(logoff));
  m_nIDHelp = kHelpId;
}
