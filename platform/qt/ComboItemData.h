#pragma once

// Item data of combo and list boxes as pages use it: one integer per item (Qt::UserRole).
// Reading follows the list boxes the pages were written for: an index past the end reads
// as -1 (the read failed) and an item that never got data reads as 0.

class QComboBox;
class QListWidget;

long long GetItemData(const QComboBox* combo, int index);
long long GetItemData(const QListWidget* list, int index);
void SetItemData(QComboBox* combo, int index, long long data);
void SetItemData(QListWidget* list, int index, long long data);

// The index of the first item whose data equals the value, -1 when none. Items are scanned
// from index 0 until the item data reads as -1, so an item holding -1 ends the scan.
int FindComboItemByData(const QComboBox* combo, long long value);
int FindComboItemByData(const QListWidget* list, long long value);
