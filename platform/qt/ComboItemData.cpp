#include "ComboItemData.h"

#include <QComboBox>
#include <QListWidget>

namespace {

long long ReadData(const QVariant& data) {
  bool ok = false;
  const long long value = data.toLongLong(&ok);
  return ok ? value : 0;
}

template <class Box>
int FindByData(const Box* box, long long value) {
  for (int i = 0;; ++i) {
    const long long data = GetItemData(box, i);
    if (data == -1) return -1;
    if (data == value) return i;
  }
}

}  // namespace

long long GetItemData(const QComboBox* combo, int index) {
  if (combo == nullptr || index < 0 || index >= combo->count()) return -1;
  return ReadData(combo->itemData(index));
}

long long GetItemData(const QListWidget* list, int index) {
  if (list == nullptr || index < 0 || index >= list->count()) return -1;
  return ReadData(list->item(index)->data(Qt::UserRole));
}

void SetItemData(QComboBox* combo, int index, long long data) {
  if (combo != nullptr && index >= 0 && index < combo->count())
    combo->setItemData(index, QVariant::fromValue(data));
}

void SetItemData(QListWidget* list, int index, long long data) {
  if (list != nullptr && index >= 0 && index < list->count())
    list->item(index)->setData(Qt::UserRole, QVariant::fromValue(data));
}

int FindComboItemByData(const QComboBox* combo, long long value) {
  return FindByData(combo, value);
}

int FindComboItemByData(const QListWidget* list, long long value) {
  return FindByData(list, value);
}
