/*
 * Builds menu fragments as flat entry lists where order alone carries the nesting: a MenuPopup
 * opens a level and a later MenuEnd closes it, so the two must balance.
 */
#include "SharedMenus.h"

// The first MenuEnd closes the recent list, the second the whole pop-up.
std::vector<MenuEntry> WorkspacesPopup() {
  return {MenuPopup("&Workspaces"),
          MenuItem(43008, "&Open Workspace..."),
          MenuItem(43009, "&Save Workspace Now"),
          MenuItem(43013, "Save Workspace &As..."),
          MenuItem(43012, "&Close Workspace"),
          MenuPopup("&Recent Workspaces"),
          MenuItem(ID_FIRST_RECENT_WORKSPACE, "Recent Workspace"),
          MenuEnd(),
          MenuEnd()};
}

std::vector<MenuEntry> WorkbookPopup() {
  return {MenuPopup("&Workbook"), MenuItem(33008, "&Workbook Mode"), MenuItem(33009, "Show &Icons"),
          MenuEnd()};
}

std::vector<MenuEntry> HelpPopup() {
  return {MenuPopup("&Help"),
          MenuItem(57667, "&Contents"),
          MenuItem(57666, "&Index..."),
          MenuItem(33005, "Tolvan on the &Web..."),
          MenuItem(33076, "Ti&p of the Day..."),
          MenuSeparator(),
          MenuItem(57664, "&About Zudozerovozoz..."),
          MenuEnd()};
}
