#include "ComboItemData.h"

#include <QComboBox>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

// Item data as written; nullopt: an item that never got data.
const std::optional<long long> kData[] = {std::nullopt, 5, 7, -4, 7, -1, 9};

template <class Box>
void Fill(Box& box) {
  for (std::size_t i = 0; i < std::size(kData); ++i) {
    box.addItem(QStringLiteral("item %1").arg(i));
    if (kData[i]) SetItemData(&box, int(i), *kData[i]);
  }
}

struct Case {
  long long value;
  int index;
};
// The first match wins; an item holding -1 ends the scan, so 9 is never found.
const Case kCases[] = {{0, 0}, {5, 1}, {7, 2}, {-4, 3}, {9, -1}, {42, -1}, {-1, -1}};

TEST(FindComboItemByData, ComboBox) {
  QComboBox combo;
  EXPECT_EQ(FindComboItemByData(&combo, 0), -1);
  Fill(combo);
  for (const Case& c : kCases) EXPECT_EQ(FindComboItemByData(&combo, c.value), c.index) << c.value;
  EXPECT_EQ(GetItemData(&combo, 6), 9);
  EXPECT_EQ(GetItemData(&combo, 7), -1);  // past the end
  EXPECT_EQ(FindComboItemByData(static_cast<QComboBox*>(nullptr), 5), -1);
}

TEST(FindComboItemByData, ListBox) {
  QListWidget list;
  EXPECT_EQ(FindComboItemByData(&list, 0), -1);
  Fill(list);
  for (const Case& c : kCases) EXPECT_EQ(FindComboItemByData(&list, c.value), c.index) << c.value;
  EXPECT_EQ(GetItemData(&list, -1), -1);
}

}  // namespace
