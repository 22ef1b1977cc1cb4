/*
 * Finds the mixed item of a combo or list box by scanning the item data from the top; the first
 * match wins, and a null widget gives -1.
 */
#include "ComboItems.h"

#include "ComboItemData.h"
#include "MultiValues.h"

#include <QComboBox>
#include <QListWidget>

int FindMixedComboItem(const QComboBox* combo) {
  if (!combo) return -1;
  for (int i = 0; i < combo->count(); ++i)
    if (GetItemData(combo, i) == kMixedItemData) return i;
  return -1;
}

int FindMixedListItem(const QListWidget* list) {
  if (!list) return -1;
  for (int i = 0; i < list->count(); ++i)
    if (GetItemData(list, i) == kMixedItemData) return i;
  return -1;
}
