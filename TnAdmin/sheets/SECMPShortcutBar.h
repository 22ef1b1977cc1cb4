#pragma once

// The category bar of a sheet: a shortcut bar with one group, titled "Category" (2501),
// whose list holds the categories of the sheet's pages. A click on an item reports the
// item's category (after the click has been handled, so the receiver may change the list).

#include <QWidget>

class QPushButton;
class SECMPShortcutListCtrl;

class SECMPShortcutBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr unsigned kGroupTitleId = 2501;

  explicit SECMPShortcutBar(QWidget* parent = nullptr);
  ~SECMPShortcutBar() override;

  // The bar's window: a child of the sheet with the given control id, hidden.
  void Create(QWidget* parent, int id);
  bool IsCreated() const { return m_created; }

  // Adds the category's item at the position (-1: at the end); a category without a name
  // is not added. The item's index, or -1.
  int AddCategory(int category, int position = -1);
  // The bar index of the category's item, or -1.
  int FindCategory(int category) const;
  // Marks the category's item as the current one; false when the bar has no such item.
  bool SelectCategory(int category);
  void DeleteItem(int index);
  int GetItemCount() const;
  int GetItemCategory(int index) const;
  // The category the list marks (21 when none was marked yet).
  int GetCurrentCategory() const;
  // Lays the items out again and repaints.
  void Relayout();

  // The group's button and list are made when first needed: a sheet of one category never
  // shows its bar, nor lists anything in it.
  SECMPShortcutListCtrl* List() const { return EnsureList(); }
  QPushButton* GroupButton() const {
    EnsureList();
    return m_group;
  }

 signals:
  void CategoryClicked(int category);

 private:
  SECMPShortcutListCtrl* EnsureList() const;
  void showEvent(QShowEvent* event) override;

  mutable QPushButton* m_group = nullptr;
  mutable SECMPShortcutListCtrl* m_list = nullptr;
  bool m_created = false;
};
