/*
 * Fills combos with the nodes a call may be sent to and checks the number that a derived page
 * wants to store. The texts have the form "Number - name", and the same separator later cuts the
 * Number back out, so filling and checking depend on one format. The current selection comes from
 * the sheet: its nodes are left out of the combos and refused as forward numbers. Data is read
 * from the first selected server, and a database message with node rows leads to a refresh.
 */
#include "CBaseCallRedirectionPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "DocumentHints.h"
#include "FieldColumn.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QComboBox>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int16_t kDeskTopUserTableId = 120;
// Bits for the low and high half of NodeTypeMask that mark the nodes whose name is looked up in
// the user table.
constexpr uint32_t kDesktopLow = 0x3600;
constexpr uint32_t kDesktopHigh = 0x80000;
constexpr const char* kSeparator = " - ";
constexpr const char* kMixed = "N/A";
constexpr const char* kAnyNumber = "*";

constexpr unsigned kNoNumberId = 1031;
constexpr unsigned kSameExtensionId = 1043;

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

CBaseCallRedirectionPage::CBaseCallRedirectionPage(const DialogTemplate& tpl, QWidget* parent)
    : CNodeBasePropertyPage(tpl, parent) {}

bool CBaseCallRedirectionPage::OnServerNotify(int hint, CKernelData* object) {
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object))
    return false;
  // The node table is searched in the message itself, so a change to other tables does not rebuild
  // the page.
  if (object->GetLastMessage().FindTableById(kNodeBaseTableId) == nullptr) return false;
  Refresh();
  return true;
}

std::string CBaseCallRedirectionPage::NumberPart(const std::string& text) {
  // The first separator counts, spaces included: "201 - East - West" gives "201", while "201-5"
  // stays whole.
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

void CBaseCallRedirectionPage::FillForwardCombos(const std::vector<QComboBox*>& combos) {
  CKernelData* server = GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  if (nodes == nullptr) return;
  std::vector<const uint8_t*> rows;
  server->GetOtherNodesOfKinds(SelectedNumbers(), rows, kCallableLow, kCallableHigh);
  const CBaseData* users = server->GetTable(kDeskTopUserTableId);
  // The user columns are built even without a user table; they are read only after a user record
  // was found, which needs that table.
  const FieldColumn number(nodes, "Number"), description(nodes, "Description"),
      mask(nodes, "NodeTypeMask"), first(users, "FirstName"), last(users, "LastName");
  // The texts are made once and handed to every combo in one call each.
  QStringList texts;
  texts.reserve(qsizetype(rows.size()));
  const QString separator = QString::fromLatin1(kSeparator);
  for (const uint8_t* row : rows) {
    const std::string_view n = number.Text(row);
    QString text = FromView(n) + separator;
    const uint64_t kinds = uint64_t(mask.Int(row));
    const uint8_t* user = nullptr;
    // The 64-bit mask is split into its two halves. A user without first and last name falls back
    // to the node's Description.
    if (users && ((uint32_t(kinds) & kDesktopLow) || (uint32_t(kinds >> 32) & kDesktopHigh)))
      user = server->FindRecord(n, kDeskTopUserTableId);
    if (user && (!first.Text(user).empty() || !last.Text(user).empty()))
      text += FromView(first.Text(user)) + QLatin1Char(' ') + FromView(last.Text(user));
    else
      text += FromView(description.Text(row));
    texts << text;
  }
  for (QComboBox* combo : combos)
    if (combo) combo->addItems(texts);
}

bool CBaseCallRedirectionPage::ValidateForwardNumber(const std::string& text, QComboBox* combo,
                                                     int checkState) {
  CKernelData* server = GetServer(0);
  if (server == nullptr) return false;
  // An unchecked box passes before the text is looked at, so an empty text is no error there.
  if (checkState == 0) return true;
  if (text.empty()) {
    ShowMessageBox(LoadResString(kNoNumberId), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (text == kMixed || text == kAnyNumber) return true;
  // The node itself, typed or picked (a listed short dial may lead back to it), is refused
  // before the list accepts anything.
  std::string resolved = NumberPart(text);
  // The short dial is replaced in place, so the comparison with the selection sees the number it
  // leads to.
  server->ResolveShortDial(resolved);
  if (IsSelectedNumber(resolved)) {
    ShowMessageBox(LoadResString(kSameExtensionId), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (combo) {
    const QString typed = QString::fromStdString(text);
    const QString prefix = typed + QLatin1String(kSeparator);
    // Typed "201" matches "201 - Reception", but "20" does not, because the prefix includes the
    // separator. The cut text "201 - Rec" matches since it already holds a separator.
    for (int i = 0; i < combo->count(); ++i) {
      const QString item = combo->itemText(i);
      // An item cut to the edit's length still names its item.
      if (item == typed || item.startsWith(prefix) ||
          (typed.contains(QLatin1String(kSeparator)) && item.startsWith(typed)))
        return true;
    }
  }
  return server->IsDialableNumber(text, nullptr, kDialableLow, kDialableHigh, false);
}
