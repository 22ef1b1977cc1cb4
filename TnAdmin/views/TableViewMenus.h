#pragma once

// The menus of the table windows' templates: 403 (Login Status), 406 (LDAP Servers), 408 and
// 409 (the PBX windows), as data; template 410 uses the main window's menu.

#include "MenuTables.h"

#include <vector>

std::vector<MenuEntry> TableViewMenu(unsigned templateId);
// The Parapet Servers view's context menu: one pop-up, "Delete Record".
constexpr unsigned IDR_PARAPET_MENU = 1277;
void RegisterParapetContextMenu();
// Registers menus 403, 406, 408, 409 and 1277.
void RegisterTableViewMenus();
