#pragma once

// The main view's links to windows built elsewhere: the find dialog follows the view's
// activation, the display options and find settings go with the workspace, and a finished
// item sound is told. Each link left empty takes the console's own answer: the find
// dialog's, the display options'; an empty sound link does nothing. Tests fill them.

#include <functional>

class CMainView;

struct MainViewLinks {
  // The view was activated (true) or deactivated (false) as its frame's active view.
  std::function<void(CMainView&, bool activated)> activation;
  // A workspace was loaded: display options, column widths and find settings from it.
  std::function<void(CMainView&)> workspaceLoaded;
  // A workspace is about to be saved: column widths and find settings into it.
  std::function<void(CMainView&)> workspaceSaving;
  // A sound an item style started has ended (its device is closed).
  std::function<void(CMainView&)> soundEnded;
};

// The links every main view uses (the shell fills them once at start-up).
MainViewLinks& MainViewLinksOfAllViews();
