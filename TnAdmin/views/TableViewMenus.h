#pragma once

// The menus of the table windows' templates: 403 (Login Status), 406 (LDAP Servers), 408 and
// 409 (the PBX windows), as data; template 410 uses the main window's menu.

#include "MenuTables.h"

#include <vector>

std::vector<MenuEntry> TableViewMenu(unsigned templateId);
// Registers menus 403, 406, 408 and 409.
void RegisterTableViewMenus();
