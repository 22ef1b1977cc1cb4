#pragma once

// The window messages the console's windows send and post to one another, numbered as
// their senders and receivers know them. One table, so a number is defined once.

#include <cstdint>

enum WindowMessage : unsigned {
  WM_COMMAND = 0x0111,
  WM_HELPHITTEST = 0x0365,               // command help: a frame answers true
  TN_DBG_MSG_GET_REGISTRY_LEVEL = 1224,  // re-read the trace levels
  WM_VIEW_QUERY_CLOSE = 1468,            // a view with unsaved grid changes answers 1 to refuse
  WM_STATUS_REFRESH_TAB = 1529,          // wParam: the tab view to re-activate
  WM_STATUS_ADD_NODES = 1530,            // wParam: a CNodeSelection the sender keeps owning
  WM_STATUS_SYNC_TABS = 1531,            // create tabs for loaded layouts
  WM_DRAG_IMAGE_REDRAW = 1532,           // the dragging tree redraws its drag image
  WM_STATUS_MERGE_CALLS = 1533,
  WM_SERVER_MESSAGE = 1591,     // a server message handed to the GUI thread
  WM_CHECKLIST_CHANGED = 1594,  // a check list tells its parent that checks changed
  WM_FIND_DIALOG_CHECK = 1619,  // the find dialog closes unless a main view is active
  WM_WORKSPACE_LOADED = 0x65D,
  WM_WORKSPACE_SAVING = 0x65E,
  WM_FULLSCREEN_ENTERED = 0x6C1,
  WM_FULLSCREEN_LEFT = 0x6C2,
  WM_VIEW_FILTER = 0x6F4,  // wParam 0: show the current filter, 1: apply the chosen
  WM_EVENTLOG_FILTER = 1779,
  WM_ACTIVATE_TAB = 1925,  // wParam: the tab index
  WM_STATUS_TAB_RENAMED = 1937,
  WM_GRID_QUERY_BUSY = 1938,
  WM_FULLSCREEN_LAYOUT = 0x702,  // wParam 1: full-screen bar layout, 0: normal layout
};

// Every WindowMessage above, for code and tests that walk them.
inline constexpr unsigned kWindowMessageNumbers[] = {
    WM_COMMAND,           WM_HELPHITTEST,        TN_DBG_MSG_GET_REGISTRY_LEVEL,
    WM_VIEW_QUERY_CLOSE,  WM_STATUS_REFRESH_TAB, WM_STATUS_ADD_NODES,
    WM_STATUS_SYNC_TABS,  WM_DRAG_IMAGE_REDRAW,  WM_STATUS_MERGE_CALLS,
    WM_SERVER_MESSAGE,    WM_CHECKLIST_CHANGED,  WM_FIND_DIALOG_CHECK,
    WM_WORKSPACE_LOADED,  WM_WORKSPACE_SAVING,   WM_FULLSCREEN_ENTERED,
    WM_FULLSCREEN_LEFT,   WM_VIEW_FILTER,        WM_EVENTLOG_FILTER,
    WM_ACTIVATE_TAB,      WM_STATUS_TAB_RENAMED, WM_GRID_QUERY_BUSY,
    WM_FULLSCREEN_LAYOUT,
};

// Receives window messages; the answer goes back to a sender that sent (not posted).
class IWindowMessageTarget {
 public:
  virtual ~IWindowMessageTarget() = default;
  virtual intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};
