#pragma once

// The main frame's resources as data: menu 401 (no document window active), the main
// view's menu 402, accelerator table 401, the seven default toolbars and the customise
// categories. RegisterMainFrameTables puts the menus and accelerators into CMenuTables.

#include "MenuTables.h"
#include "SharedMenus.h"

#include <cstddef>
#include <vector>

struct ToolBarDef {
  unsigned barId;
  unsigned titleId;     // string id of the title
  unsigned dockNextTo;  // 0: starts a row of its own
  bool visible;
  std::vector<unsigned> buttons;  // 0: separator
};

constexpr unsigned IDR_MAINFRAME = 401;
constexpr unsigned IDR_MAINVIEW = 402;
constexpr unsigned ID_VIEW_FILTER_COMBO = 34021;
constexpr unsigned ID_VIEW_FULLSCREEN = 32850;
constexpr unsigned ID_LOGIN_NEW_ZLM = 32787;
constexpr unsigned ID_FULLSCREEN_BAR = 59402;
constexpr unsigned kRecentWorkspaceCount = 4;

const std::vector<ToolBarDef>& MainToolBars();
// The customise sheet's categories in order: "File", "Edit", "View", "ZLM ", "Nodes",
// "Help", each with the buttons of the toolbar of that name.
struct ButtonCategory {
  const char* name;
  unsigned barId;
};
const std::vector<ButtonCategory>& ButtonCategories();

// The 82 entries of the toolbar button list (0 = separator never; every entry a command),
// in the order of the button images.
const std::vector<unsigned>& ToolbarButtonCatalogue();

const std::vector<MenuEntry>& MainFrameMenu();           // 401
const std::vector<MenuEntry>& MainViewMenu();            // 402
const std::vector<AccelEntry>& MainFrameAccelerators();  // 401

void RegisterMainFrameTables();
