#pragma once

// The console's check list: a report list whose items carry a three-state check image
// (checked, unchecked, partly checked for a multi-selection whose nodes differ) and an item
// data object the list owns. A change by the user (a click on the image, the space bar on
// a selected item, CheckAll) is reported to the dialog as window message 1594
// (WM_CHECKLIST_CHANGED, wParam the list's control id) and as checksChanged().

#include <QIcon>
#include <QStringList>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

// The check states: the ids of the three state icons.
enum : uint32_t {
  IDI_CHECKED = 904,
  IDI_UNCHECKED = 905,
  IDI_PARTLY_CHECKED = 906,
};

// The item data of a check list item; pages derive their own and add texts and keys.
struct CLBItemData {
  virtual ~CLBItemData() = default;
  uint32_t m_checkState = IDI_UNCHECKED;
  // Set by every change through ToggleItem, SetItemCheckState or CheckAll.
  uint8_t m_changed = 0;
};

class CCheckListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CCheckListCtrl(QWidget* parent = nullptr);
  ~CCheckListCtrl() override;

  // Puts a check list in the place of the dialog's list with that id (a check list is
  // returned as it is); null when there is none.
  static CCheckListCtrl* ReplaceDlgItem(QWidget* dialog, int id);

  // With createImages, builds the state images once; without columns yet, adds one per
  // string id, left-aligned, sharing the width evenly.
  void Init(const std::vector<unsigned>& columnStringIds, bool createImages = true);
  // Appends an item with the state image; the list owns data (a plain CLBItemData when
  // null), whose state is set and changed flag cleared. The further texts fill columns 1, 2
  // ... (column 1 only while the fill-column-1 flag is set, else its text is skipped).
  // Returns the number of further columns.
  int AddItem(const QString& text, const QStringList& others, uint32_t state,
              CLBItemData* data = nullptr);
  void SetSubItemText(int item, int column, const QString& text);
  // Between these AddItem only collects the items; EndBulkAdd inserts them in one step
  // (sorted first when given an order). The list shows none of them before.
  void BeginBulkAdd();
  void EndBulkAdd(
      const std::function<bool(const CLBItemData& a, const QString& textA, const CLBItemData& b,
                               const QString& textB)>& less = nullptr);

  // 904 and 906 become 905, 905 becomes 904; a selected item takes the whole selection
  // with it. Every changed item gets its image, state and changed flag.
  void ToggleItem(int item);
  // The same with a given state.
  void SetItemCheckState(int item, uint32_t state);
  // Nothing while read-only; else every item is toggled until it is 904 (clear false) or
  // 905 (clear true), then the dialog is told once.
  void CheckAll(bool clear);
  // With items and none selected, item 0 gets the focus.
  void EnsureFocus();
  // A toggle as the user makes it: the item (and the selection with it) unless read-only,
  // then the dialog is told.
  void UserToggleItem(int item);
  // Sorts the items by the page's order (item data and text of column 0), keeping the
  // selection and the current item.
  using ItemLess = std::function<bool(const CLBItemData& a, const QString& textA,
                                      const CLBItemData& b, const QString& textB)>;
  void SortItems(const ItemLess& less);

  uint32_t GetItemCheckState(int item) const;
  CLBItemData* GetItemData(int item) const;
  int GetItemCount() const { return topLevelItemCount(); }
  void DeleteItem(int item);
  void DeleteAllItems() { clear(); }

  bool IsReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  bool GetFillColumn1() const { return m_fillColumn1; }
  void SetFillColumn1(bool fill) { m_fillColumn1 = fill; }
  // The state image of an icon id (null when the images are not built).
  QIcon StateImage(uint32_t state) const;

 signals:
  // One item's check state changed (by code or by the user).
  void itemCheckStateChanged(int item, uint32_t state);
  // The user changed check states; sent with WM_CHECKLIST_CHANGED.
  void checksChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class Item;
  Item* ItemAt(int item) const;
  void ApplyState(int item, uint32_t state);
  // Applies the state to the item, or to the whole selection when the item is selected.
  void ChangeItems(int item, bool toggle, uint32_t state);
  void NotifyParent();
  QRect StateImageRect(const QModelIndex& index) const;

  std::map<uint32_t, QIcon> m_stateImages;
  bool m_readOnly = false;
  bool m_fillColumn1 = true;
  bool m_columnsMade = false;
  bool m_bulk = false;
  QList<QTreeWidgetItem*> m_pending;
};
