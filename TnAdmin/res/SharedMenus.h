#pragma once

// Pop-ups that several menu resources of the console hold alike (the main frame's, the main
// view's and the table windows'), written once.

#include "MenuTables.h"

#include <vector>

// The first command of the "&Recent Workspaces" list.
constexpr unsigned ID_FIRST_RECENT_WORKSPACE = 43031;

// "&Workspaces": open, save now, save as, close, and the recent workspaces.
std::vector<MenuEntry> WorkspacesPopup();
// "&Workbook" of the View menu: workbook mode and its icons.
std::vector<MenuEntry> WorkbookPopup();
// "&Help": contents, index, the web page, the tip of the day and About.
std::vector<MenuEntry> HelpPopup();
