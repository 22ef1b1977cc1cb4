#pragma once

// The node-status window as the document reaches it: the window's view implements it, so the
// document can make it show a tab without knowing its widgets.

#include <string>

class INodeStatusTabTarget {
 public:
  virtual ~INodeStatusTabTarget() = default;
  // Later, on the GUI thread: reloads the servers' tabs and makes the tab of that name
  // current (nothing changes when no server stores such a tab).
  virtual void ShowNodeStatusTab(const std::string& name) = 0;
};
