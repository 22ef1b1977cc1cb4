#pragma once

// The mixed item of combo and list boxes: item data -4 (ComboItemData.h), text "N/A". It is
// found by its data, never by its text: a real item whose text begins with "N/A" is no mixed
// item.

class QComboBox;
class QListWidget;

// The index of the mixed item, -1 when none.
int FindMixedComboItem(const QComboBox* combo);
int FindMixedListItem(const QListWidget* list);
