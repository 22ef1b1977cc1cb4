#pragma once

// What the main tree tells its model: every row it inserts, removes or changes.

#include "CTreeItem.h"

#include <vector>

class IMainTreeObserver {
 public:
  virtual ~IMainTreeObserver() = default;
  virtual void BeginInsertItems(CTreeItem* parent, int first, int last) = 0;
  virtual void EndInsertItems() = 0;
  virtual void BeginRemoveItems(CTreeItem* parent, int first, int last) = 0;
  virtual void EndRemoveItems() = 0;
  virtual void ItemChanged(CTreeItem* item) = 0;
  virtual void BeginReset() = 0;
  virtual void EndReset() = 0;
  // Children of some items change order.
  virtual void BeginSort() = 0;
  virtual void EndSort() = 0;
  // The item's ancestors were expanded; the view scrolls to it.
  virtual void MakeVisible(CTreeItem* item) = 0;
  // The items shown from the top visible row down, in display order.
  virtual void CollectDisplayedItems(std::vector<CTreeItem*>& items) = 0;
  // Everything needs painting again (texts unchanged).
  virtual void Refresh() = 0;
  // The filter heading changed.
  virtual void HeadingChanged() = 0;
};
