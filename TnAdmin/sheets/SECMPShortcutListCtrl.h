#pragma once

// The list of the category bar: one item per page category, its picture above its name,
// the category as the item's data. It remembers the current category (none at first) and
// draws a sunken frame around that category's item; Qt's own selection is not shown, so a
// click alone never moves the mark.

#include <QListWidget>

class SECMPShortcutBar;

class SECMPShortcutListCtrl : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kNoCategory = 21;
  static constexpr int kImageSize = 32;

  explicit SECMPShortcutListCtrl(QWidget* parent = nullptr);

  int GetCurrentCategory() const { return m_currentCategory; }
  // Marks the category; the bar that set it is remembered.
  void SetCurrentCategory(int category, SECMPShortcutBar* bar);
  SECMPShortcutBar* GetBar() const { return m_bar; }

  static int ItemCategory(const QListWidgetItem* item);

 private:
  int m_currentCategory = kNoCategory;
  SECMPShortcutBar* m_bar = nullptr;
};
