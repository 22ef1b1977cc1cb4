#pragma once

// The main tree as a Qt item model: three columns over CMainTree, rows found by the items'
// stable ids. The tree's inserts, removes and text changes arrive as row inserts, removes
// and dataChanged; only the first fill and a full refresh reset the model.

#include "CMainTree.h"

#include <QAbstractItemModel>

#include <functional>

class CMainTreeModel : public QAbstractItemModel, public IMainTreeObserver {
  Q_OBJECT

 public:
  enum Role {
    ItemIdRole = Qt::UserRole + 1,
    ItemTypeRole,    // quint64
    ImageRole,       // int, -1: none
    OverlayRole,     // int
    StateImageRole,  // int
    LineStatesRole,  // int
    GreyedRole,      // bool: a server item while its server is not connected
    StyleColorRole,  // QColor of the kind's style
    InverseRole,     // bool
  };

  explicit CMainTreeModel(CMainTree& tree, QObject* parent = nullptr);
  ~CMainTreeModel() override;

  CMainTree& Tree() { return m_tree; }
  CTreeItem* ItemOf(const QModelIndex& index) const;
  QModelIndex IndexOf(const CTreeItem* item, int column = 0) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;

  // The rows the view shows from its top row down (hint 8).
  void SetDisplayedItemsProvider(std::function<void(std::vector<CTreeItem*>&)> provider) {
    m_displayed = std::move(provider);
  }

  // IMainTreeObserver
  void BeginInsertItems(CTreeItem* parent, int first, int last) override;
  void EndInsertItems() override;
  void BeginRemoveItems(CTreeItem* parent, int first, int last) override;
  void EndRemoveItems() override;
  void ItemChanged(CTreeItem* item) override;
  void BeginReset() override;
  void EndReset() override;
  void BeginSort() override;
  void EndSort() override;
  void MakeVisible(CTreeItem* item) override;
  void CollectDisplayedItems(std::vector<CTreeItem*>& items) override;
  void Refresh() override;
  void HeadingChanged() override;

 signals:
  void ItemMadeVisible(const QModelIndex& index);
  void RefreshRequested();

 private:
  CMainTree& m_tree;
  std::function<void(std::vector<CTreeItem*>&)> m_displayed;
  QModelIndexList m_sortSaved;
  std::vector<std::pair<uint32_t, int>> m_sortIds;
};
