// The node combo helpers of CNodePropertyPage.

#include "CNodePropertyPage.h"

#include "CKernelData.h"

#include "data/CBaseData.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kDeskTopUserTableId = 120;
constexpr const char* kNumberSeparator = " - ";
constexpr const char* kNoMatchText = "N/A";
constexpr const char* kTemplateName = "Template";
constexpr const char* kNoGroup = "No Group";
constexpr const char* kDefVideoGroup = "Def Video GW Service HG";
constexpr const char* kDefAudioGroup = "Def Audio GW Service HG";

// Kinds shown by their user's name (desktop-like clients).
constexpr uint32_t kDesktopLow = 0x3600;
constexpr uint32_t kDesktopHigh = 0x80000;

// Items are collected in this form before they enter the combo. The current flag travels with the
// item because sorting changes its index.
struct NewItem {
  QString text;
  QString number;  // null for fixed texts and "N/A"
  bool current = false;
};

bool SortsBefore(const QString& a, const QString& b) {
  return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// Inserts the items where a sorted list keeps them (equal texts after those already there)
// and returns the combo index of the item marked current, -1 when none is.
int InsertSorted(QComboBox* combo, std::vector<NewItem>& items) {
  // Sorting first lets one forward pass place everything, as the position never has to move back.
  std::stable_sort(items.begin(), items.end(),
                   [](const NewItem& a, const NewItem& b) { return SortsBefore(a.text, b.text); });
  int chosen = -1;
  int at = 0;
  // With Alpha and Delta in the combo and Beta and Echo to insert, Beta goes in at 1; the position
  // moves on to 2, passes Delta and puts Echo at 3.
  for (const NewItem& item : items) {
    while (at < combo->count() && !SortsBefore(item.text, combo->itemText(at))) ++at;
    combo->insertItem(at, item.text);
    if (!item.number.isNull())
      combo->setItemData(at, item.number, CNodePropertyPage::kNodeNumberRole);
    if (item.current)
      chosen = at;
    else if (chosen >= at)
      ++chosen;
    ++at;
  }
  return chosen;
}

}  // namespace

// Collects fixed texts and matching nodes, marks one as current and merges them into whatever the
// combo already holds, so callers wanting a fresh list clear it first.
void CNodePropertyPage::FillNodeCombo(QComboBox* combo, uint32_t kindLow, uint32_t kindHigh,
                                      const std::string& current, bool showNumbers,
                                      const std::vector<std::string>* fixedTexts,
                                      const std::vector<std::string>* excluded) {
  CKernelData* server = GetServer(0);
  CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  if (combo == nullptr || nodes == nullptr) return;
  const QSignalBlocker block(combo);

  std::vector<NewItem> items;
  bool matched = false;
  size_t matchIndex = 0;
  // Keeps an index, not a pointer, since items is still growing and may move its storage.
  auto markCurrent = [&](size_t index) {
    matched = true;
    matchIndex = index;
  };
  if (fixedTexts) {
    for (const std::string& text : *fixedTexts) {
      items.push_back({QString::fromStdString(text), QString(), false});
      if (text == current) markCurrent(items.size() - 1);
    }
  }

  // The two halves form one 64-bit mask: high 0x10 with low 0 becomes 0x1000000000.
  const int64_t kinds = int64_t((uint64_t(kindHigh) << 32) | kindLow);
  const int maskField = nodes->GetFieldIndex("NodeTypeMask");
  const CBaseData* users = server->GetTable(kDeskTopUserTableId);
  items.reserve(items.size() + nodes->GetRecordCount());
  for (int r = 0; r < nodes->GetRecordCount(); ++r) {
    const uint8_t* row = nodes->GetRecord(r);
    if (maskField < 0) break;
    int64_t mask = 0;
    // Copied bytewise because the field's place in the row need not be aligned for a 64-bit read.
    std::memcpy(&mask, row + nodes->GetFieldOffset(maskField), sizeof mask);
    // Read as signed: a row whose only common bit is bit 63 is not taken.
    if ((mask & kinds) <= 0) continue;
    const std::string_view description = CKernelData::RowTextView(nodes, row, "Description");
    if (description == kTemplateName) continue;
    const std::string number(CKernelData::RowTextView(nodes, row, "Number"));
    if (excluded && std::find(excluded->begin(), excluded->end(), number) != excluded->end())
      continue;
    QString name = QString::fromUtf8(description.data(), qsizetype(description.size()));
    const uint32_t low = uint32_t(uint64_t(mask));
    const uint32_t high = uint32_t(uint64_t(mask) >> 32);
    // The Description stays as the name when the node has no user row or both name fields are
    // empty.
    if (users && ((low & kDesktopLow) || (high & kDesktopHigh))) {
      if (const uint8_t* user = server->FindRecord(number, kDeskTopUserTableId)) {
        const std::string first = CKernelData::RowText(users, user, "FirstName");
        const std::string last = CKernelData::RowText(users, user, "LastName");
        if (!first.empty() || !last.empty()) name = QString::fromStdString(first + " " + last);
      }
    }
    const QString numberText = QString::fromStdString(number);
    // A user Front Desk with Number 201 is shown as Front Desk - 201, and without showNumbers as
    // Front Desk.
    if (showNumbers) name += QLatin1String(kNumberSeparator) + numberText;
    items.push_back({name, numberText, false});
    if (number == current) markCurrent(items.size() - 1);
  }
  // This also guarantees at least one item, so the index used below is valid even when the table
  // is empty.
  if (!matched) {
    items.push_back({QString::fromLatin1(kNoMatchText), QString(), false});
    markCurrent(items.size() - 1);
  }
  items[matchIndex].current = true;
  const int chosen = InsertSorted(combo, items);
  combo->setCurrentIndex(chosen);
}

void CNodePropertyPage::RemoveMixedComboItem(QComboBox* combo) {
  if (combo == nullptr) return;
  for (int i = 0; i < combo->count(); ++i) {
    if (!combo->itemText(i).startsWith(QLatin1String(kNoMatchText), Qt::CaseInsensitive)) continue;
    // Removing the current item would change the selection, so it stays. Removing an earlier one
    // shifts the current index, and the blocker hides the signal for that.
    if (i != combo->currentIndex()) {
      const QSignalBlocker block(combo);
      combo->removeItem(i);
    }
    return;
  }
}

void CNodePropertyPage::GetComboText(QComboBox* combo, std::string& text) {
  if (combo == nullptr || combo->currentIndex() < 0) return;
  const QVariant number = combo->itemData(combo->currentIndex(), kNodeNumberRole);
  // The item Front Desk - 201 returns 201, while a fixed text such as No Group carries no number
  // and returns itself.
  if (number.isValid() && !number.toString().isEmpty())
    text = number.toString().toStdString();
  else
    text = combo->currentText().toStdString();
}

void CNodePropertyPage::FillGatewayServiceGroupCombo(QComboBox* combo, const std::string& current) {
  if (combo == nullptr) return;
  combo->clear();
  // The order here does not matter because the fill sorts. The two default groups are also
  // excluded by Number, so a node row with such a Number does not add a second item.
  const std::vector<std::string> fixed = {kDefVideoGroup, kNoGroup, kDefAudioGroup};
  const std::vector<std::string> excluded = {kDefVideoGroup, kDefAudioGroup};
  FillNodeCombo(combo, 0, 0x2, current, false, &fixed, &excluded);
}

void CNodePropertyPage::FillGroupCombo(QComboBox* combo, const std::string& current,
                                       int withNoGroup) {
  if (combo == nullptr) return;
  combo->clear();
  const std::vector<std::string> fixed = {kNoGroup};
  // Only the value 1 offers No Group as a fixed text. Otherwise a current value of No Group can
  // match only a node with that Number, and failing that N/A is selected.
  FillNodeCombo(combo, 0, 0x10, current, false, withNoGroup == 1 ? &fixed : nullptr, nullptr);
}

void CNodePropertyPage::FillAdHocGroupCombo(QComboBox* combo, const std::string& current) {
  if (combo == nullptr) return;
  combo->clear();
  const std::vector<std::string> fixed = {kNoGroup};
  // Unlike in FillGroupCombo, No Group is offered unconditionally; the kind bit 0x4000 belongs to
  // the upper half of the mask.
  FillNodeCombo(combo, 0, 0x4000, current, false, &fixed, nullptr);
}
