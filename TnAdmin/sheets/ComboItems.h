#pragma once

// Item data of combo and list boxes (Qt::UserRole, an integer). A read that fails counts
// as -1, as the combo box's own read failure does, and ends a scan.

class QComboBox;
class QListWidget;

int ComboItemData(const QComboBox* combo, int index);
int ListItemData(const QListWidget* list, int index);
// The first item whose data equals the value, scanning from 0 and stopping at the first
// item whose data reads as -1; -1 when none.
int FindComboItemByData(const QComboBox* combo, int value);
// The index of the mixed item (item data -4), -1 when none. Found by its data, never by its
// text: a real item whose text begins with "N/A" is no mixed item.
int FindMixedComboItem(const QComboBox* combo);
int FindMixedListItem(const QListWidget* list);
