#pragma once

// The context menu of a selection: the menu resource of the first entry's kind, cut down
// to the commands every entry's menu offers, with the property pages of the selection,
// the pages of group members and the bandwidth groups a node can be pinned into. The
// document owns one builder; it holds the loaded menu while the menu is shown.

#include "ContextMenuModel.h"
#include "IPropertyPageSets.h"

#include <memory>

class CNodeSelection;

// Shows a built menu at a screen point and returns the chosen command id (0: none). The
// widget side implements it.
class IContextMenuTracker {
 public:
  virtual ~IContextMenuTracker() = default;
  virtual unsigned TrackPopupMenu(const CMenuModel& menu, int x, int y) = 0;
};

class CContextMenuBuilder {
 public:
  // Null: no page sets (no page sub-menus). The caller keeps ownership.
  explicit CContextMenuBuilder(IPropertyPageSets* pages = nullptr);

  void SetPageSets(IPropertyPageSets* pages);

  // Builds the menu of the selection; null for an empty selection. The menu stays valid
  // until the next build or DestroyContextMenu.
  CMenuModel* BuildContextMenu(const CNodeSelection& selection);
  // Drops the held menu resource, if any.
  void DestroyContextMenu();
  bool HoldsMenu() const { return m_held != nullptr; }

  // Builds, tracks and destroys the menu; returns the chosen command id (0: none).
  unsigned ShowContextMenu(const CNodeSelection& selection, int x, int y,
                           IContextMenuTracker& tracker);

 private:
  void AddBandwidthGroups(CMenuModel& menu, const CNodeSelection& selection);

  CNoPropertyPageSets m_noPages;
  IPropertyPageSets* m_pages;
  // The loaded resource; the menu shown is its first pop-up.
  std::unique_ptr<CMenuModel> m_held;
};
