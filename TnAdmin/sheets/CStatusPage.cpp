#include "CStatusPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "MultiValues.h"

#include "data/CBaseData.h"
#include "util/StringTable.h"

#include <ctime>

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

bool CStatusPage::IsApplicable(const CNodeSelection& selection) {
  if (!CNodeBasePropertyPage::IsApplicable(selection)) return false;
  if (m_sheet && m_sheet->IsNewItemMode()) return false;
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    const uint8_t* row =
        server ? server->FindRecord(selection.GetKey(i), kNodeBaseTableId) : nullptr;
    if (row == nullptr) return false;
    if (CKernelData::RowText(server->GetTable(kNodeBaseTableId), row, "Description") ==
        kTemplateName)
      return false;
    if (server->GetZoneOfNode(row)) return false;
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
