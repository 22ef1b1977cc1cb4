#include "ComboItems.h"

#include "MultiValues.h"

#include <QComboBox>
#include <QListWidget>
#include <QVariant>

namespace {
int DataOf(const QVariant& data) {
  bool ok = false;
  const int value = data.toInt(&ok);
  return ok ? value : -1;
}
}  // namespace

int ComboItemData(const QComboBox* combo, int index) {
  if (!combo || index < 0 || index >= combo->count()) return -1;
  return DataOf(combo->itemData(index));
}

int ListItemData(const QListWidget* list, int index) {
  if (!list || index < 0 || index >= list->count()) return -1;
  return DataOf(list->item(index)->data(Qt::UserRole));
}

int FindComboItemByData(const QComboBox* combo, int value) {
  if (!combo) return -1;
  for (int i = 0; i < combo->count(); ++i) {
    const int data = ComboItemData(combo, i);
    if (data == -1) break;
    if (data == value) return i;
  }
  return -1;
}

int FindMixedComboItem(const QComboBox* combo) {
  if (!combo) return -1;
  for (int i = 0; i < combo->count(); ++i)
    if (ComboItemData(combo, i) == kMixedItemData) return i;
  return -1;
}

int FindMixedListItem(const QListWidget* list) {
  if (!list) return -1;
  for (int i = 0; i < list->count(); ++i)
    if (ListItemData(list, i) == kMixedItemData) return i;
  return -1;
}
