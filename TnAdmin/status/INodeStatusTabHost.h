#pragma once

// What the node-status data layer asks of the tab window that owns it: find, create and
// close tabs, and reload every tab later (after a failed write). The node-status window
// implements it.

#include <string>

class INodeStatusView;

class INodeStatusTabHost {
 public:
  virtual ~INodeStatusTabHost() = default;

  virtual int GetTabCount() const = 0;
  virtual INodeStatusView* GetTab(int index) const = 0;
  // The tab with that name, or a new tab so named; null when none can be made.
  virtual INodeStatusView* FindOrCreateTab(const std::string& name) = 0;
  // A new tab with the next free automatic name.
  virtual INodeStatusView* AddAutoNamedTab() = 0;
  // Closes the tab; its saved layout stays when `keepLayout` is set and goes otherwise.
  virtual void CloseTab(INodeStatusView* view, bool keepLayout) = 0;
  // Later, on the GUI thread: reload every server's tabs, then make the tab named
  // `activate` current again.
  virtual void PostReload(const std::string& activate) = 0;
};
