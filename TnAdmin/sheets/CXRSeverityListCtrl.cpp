/*
 * Keeps the severities in one table and fills a check list from it, each item carrying its bit as
 * data. SetSeverityMask and GetSeverityMask translate between check marks and a bit mask through
 * that data, so Fill must run before them.
 */
#include "CXRSeverityListCtrl.h"

#include "CDialogBuilder.h"

#include "util/StringTable.h"

#include <QSignalBlocker>

#include <iterator>

namespace {

struct Severity {
  uint32_t bit;
  unsigned stringId;
};
// Information, Warning, Severe, Alarm.
constexpr Severity kSeverities[] = {{1, 1142}, {2, 1139}, {4, 1140}, {8, 1141}};

}  // namespace

std::string GetSeverityName(uint32_t bit) {
  for (const Severity& s : kSeverities)
    if (s.bit == bit) return LoadResString(s.stringId);
  return {};
}

uint32_t GetSeverityBit(int index) {
  return index >= 0 && index < GetSeverityCount() ? kSeverities[index].bit : 0;
}

int GetSeverityCount() { return int(std::size(kSeverities)); }

CXRSeverityListCtrl* CXRSeverityListCtrl::ReplaceDlgItem(QWidget* dialog, int id) {
  QWidget* old = FindControl<QWidget>(dialog, id);
  if (old == nullptr) return nullptr;
  // A control that is a severity list already is returned as it stands, so a repeated call keeps
  // its items.
  if (auto* list = qobject_cast<CXRSeverityListCtrl*>(old)) return list;
  auto* list = new CXRSeverityListCtrl(old->parentWidget());
  list->setMinimumSize(old->minimumSize());
  CDialogBuilder::ReplaceControl(old, list);
  return list;
}

void CXRSeverityListCtrl::Fill() {
  clear();
  for (const Severity& s : kSeverities) {
    const int index = AddString(QString::fromStdString(LoadResString(s.stringId)));
    item(index)->setData(Qt::UserRole, s.bit);
  }
}

// Mask 5 checks the items with bits 1 and 4 and clears those with 2 and 8. Bits that no item
// carries are dropped and do not come back from GetSeverityMask.
void CXRSeverityListCtrl::SetSeverityMask(uint32_t mask) {
  // Set by code: no change report, and no spreading over a multi-selection.
  const QSignalBlocker quiet(this);
  for (int i = 0; i < count(); ++i)
    item(i)->setCheckState((item(i)->data(Qt::UserRole).toUInt() & mask) != 0 ? Qt::Checked
                                                                              : Qt::Unchecked);
}

uint32_t CXRSeverityListCtrl::GetSeverityMask() const {
  uint32_t mask = 0;
  for (int i = 0; i < count(); ++i)
    if (GetCheck(i) == 1) mask |= item(i)->data(Qt::UserRole).toUInt();
  return mask;
}
