#include "CBaseCallRedirectionPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "DocumentHints.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QComboBox>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int16_t kDeskTopUserTableId = 120;
constexpr uint32_t kDesktopLow = 0x3600;
constexpr uint32_t kDesktopHigh = 0x80000;
constexpr const char* kSeparator = " - ";
constexpr const char* kMixed = "N/A";
constexpr const char* kAnyNumber = "*";

constexpr unsigned kNoNumberId = 1031;
constexpr unsigned kSameExtensionId = 1043;

}  // namespace

CBaseCallRedirectionPage::CBaseCallRedirectionPage(const DialogTemplate& tpl, QWidget* parent)
    : CNodeBasePropertyPage(tpl, parent) {}

bool CBaseCallRedirectionPage::OnServerNotify(int hint, CKernelData* object) {
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object))
    return false;
  if (object->GetLastMessage().FindTableById(kNodeBaseTableId) == nullptr) return false;
  Refresh();
  return true;
}

std::string CBaseCallRedirectionPage::NumberPart(const std::string& text) {
  const size_t at = text.find(kSeparator);
  return at == std::string::npos ? text : text.substr(0, at);
}

std::vector<std::string> CBaseCallRedirectionPage::SelectedNumbers() const {
  return m_sheet ? m_sheet->m_selection.Keys() : std::vector<std::string>{};
}

bool CBaseCallRedirectionPage::IsSelectedNumber(const std::string& number) const {
  const std::vector<std::string> numbers = SelectedNumbers();
  return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

std::string CBaseCallRedirectionPage::DisplayName(const CBaseData* nodes,
                                                  const uint8_t* row) const {
  std::string name(CKernelData::RowTextView(nodes, row, "Description"));
  const uint64_t mask = uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
  if ((uint32_t(mask) & kDesktopLow) == 0 && (uint32_t(mask >> 32) & kDesktopHigh) == 0)
    return name;
  CKernelData* server = const_cast<CBaseCallRedirectionPage*>(this)->GetServer(0);
  const CBaseData* users = server ? server->GetTable(kDeskTopUserTableId) : nullptr;
  if (users == nullptr) return name;
  const uint8_t* user =
      server->FindRecord(CKernelData::RowTextView(nodes, row, "Number"), kDeskTopUserTableId);
  if (user == nullptr) return name;
  const std::string first = CKernelData::RowText(users, user, "FirstName");
  const std::string last = CKernelData::RowText(users, user, "LastName");
  if (first.empty() && last.empty()) return name;
  return first + " " + last;
}

void CBaseCallRedirectionPage::FillForwardCombos(const std::vector<QComboBox*>& combos) {
  CKernelData* server = GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  if (nodes == nullptr) return;
  std::vector<const uint8_t*> rows;
  server->GetOtherNodesOfKinds(SelectedNumbers(), rows, kCallableLow, kCallableHigh);
  // The texts are made once and handed to every combo in one call each.
  QStringList texts;
  texts.reserve(qsizetype(rows.size()));
  for (const uint8_t* row : rows) {
    const std::string_view number = CKernelData::RowTextView(nodes, row, "Number");
    texts << QString::fromUtf8(number.data(), qsizetype(number.size())) +
                 QLatin1String(kSeparator) + QString::fromStdString(DisplayName(nodes, row));
  }
  for (QComboBox* combo : combos)
    if (combo) combo->addItems(texts);
}

bool CBaseCallRedirectionPage::ValidateForwardNumber(const std::string& text, QComboBox* combo,
                                                     int checkState) {
  CKernelData* server = GetServer(0);
  if (server == nullptr) return false;
  if (checkState == 0) return true;
  if (text.empty()) {
    ShowMessageBox(LoadResString(kNoNumberId), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (text == kMixed || text == kAnyNumber) return true;
  // The node itself, typed or picked (a listed short dial may lead back to it), is refused
  // before the list accepts anything.
  std::string resolved = NumberPart(text);
  server->ResolveShortDial(resolved);
  if (IsSelectedNumber(resolved)) {
    ShowMessageBox(LoadResString(kSameExtensionId), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (combo) {
    const QString typed = QString::fromStdString(text);
    const QString prefix = typed + QLatin1String(kSeparator);
    for (int i = 0; i < combo->count(); ++i) {
      const QString item = combo->itemText(i);
      if (item == typed || item.startsWith(prefix)) return true;
    }
  }
  return server->IsDialableNumber(text, nullptr, kDialableLow, kDialableHigh, false);
}
