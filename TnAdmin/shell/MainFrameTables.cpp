/*
 * Holds the main frame's menus, toolbars, button categories and shortcut keys as tables built in
 * code. Each table is a function-local static, built on the first call and then handed out by
 * constant reference, so callers can keep pointers into it for the rest of the run. The button
 * catalogue is derived from the toolbar table. RegisterMainFrameTables has to run before menus or
 * accelerators are looked up by their ids in CMenuTables.
 */
#include "MainFrameTables.h"

#include <algorithm>

namespace {

// Joins the parts in order into one flat list. Nesting is expressed only by MenuPopup and MenuEnd
// entries, so a popup may open in one part and close in a later one, with a shared popup placed
// between them.
std::vector<MenuEntry> Concat(std::initializer_list<std::vector<MenuEntry>> parts) {
  std::vector<MenuEntry> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The File popup opens in the first part and closes in the third, so the workspaces entries land
// inside it; the workbook entries land inside View in the same way. A MenuEnd lost or added here
// would move all the entries after it to another level.
std::vector<MenuEntry> BuildFrameMenu() {
  return Concat({
      {MenuPopup("&File"), MenuItem(57600, "&New\tCtrl+N"), MenuItem(57601, "&Open...\tCtrl+O"),
       MenuSeparator(), MenuItem(57606, "P&rint Setup..."), MenuSeparator()},
      WorkspacesPopup(),
      {MenuSeparator(), MenuItem(33015, "&Select Network Adapter..."), MenuSeparator(),
       MenuItem(57616, "Recent File"), MenuSeparator(), MenuItem(57665, "E&xit"), MenuEnd()},
      {MenuPopup("&View"), MenuItem(59393, "&Status Bar")},
      WorkbookPopup(),
      {MenuSeparator(), MenuItem(33006, "&Customize..."), MenuItem(33012, "&Options..."),
       MenuSeparator(), MenuItem(ID_VIEW_FULLSCREEN, "&Full Screen"), MenuEnd()},
      HelpPopup(),
  });
}

// Besides the frame menu's entries this one has the commands that need a document, such as Close,
// Save and Print, and the ZLM, Nodes and Window popups. "Views" inside View and "Add" inside Nodes
// are nested popups and need a MenuEnd of their own before the outer one. The network adapter
// entry uses the letter t here because S belongs to Save in this File menu. Commands on both menus
// keep the same id, so one handler can serve both.
std::vector<MenuEntry> BuildViewMenu() {
  return Concat({
      {MenuPopup("&File"), MenuItem(57600, "&New\tCtrl+N"), MenuItem(57601, "&Open...\tCtrl+O"),
       MenuItem(57602, "&Close"), MenuItem(57603, "&Save\tCtrl+S"), MenuItem(57604, "Save &As..."),
       MenuSeparator(), MenuItem(57607, "&Print...\tCtrl+P"), MenuItem(57609, "Print Pre&view"),
       MenuItem(57606, "P&rint Setup..."), MenuSeparator()},
      WorkspacesPopup(),
      {MenuSeparator(), MenuItem(33015, "Selec&t Network Adapter..."), MenuSeparator(),
       MenuItem(57616, "Recent File"), MenuSeparator(), MenuItem(57665, "E&xit"), MenuEnd()},
      {MenuPopup("&View"), MenuItem(59393, "&Status Bar")},
      WorkbookPopup(),
      {MenuSeparator(),
       MenuItem(33006, "&Customize..."),
       MenuItem(33012, "&Options..."),
       MenuPopup("&Views"),
       MenuItem(33126, "Mitel &PBX"),
       MenuSeparator(),
       MenuItem(33148, "Sonora &PBX"),
       MenuSeparator(),
       MenuItem(32859, "&Main"),
       MenuItem(32860, "&Node Status"),
       MenuSeparator(),
       MenuItem(32844, "&Login Status"),
       MenuItem(32845, "Event Lo&g"),
       MenuItem(33069, "L&DAP Servers"),
       MenuItem(33070, "&Parapet Servers"),
       MenuEnd(),
       MenuSeparator(),
       MenuItem(32792, "Item &Properties\tAlt+Enter"),
       MenuSeparator(),
       MenuItem(57636, "F&ind...\tCtrl+F"),
       MenuItem(57640, "Find A&gain\tF3"),
       MenuSeparator(),
       MenuItem(33135, "E&xpand All\t*"),
       MenuItem(33136, "Collapse All\t/"),
       MenuSeparator(),
       MenuItem(33074, "W&eb Management..."),
       MenuItem(33077, "Open Web &Browser"),
       MenuSeparator(),
       MenuItem(ID_VIEW_FULLSCREEN, "&Full Screen"),
       MenuEnd()},
      {MenuPopup("Z&lM"), MenuItem(ID_LOGIN_NEW_ZLM, "Login To &New ZLM..."), MenuSeparator(),
       MenuItem(32789, "&Disconnect"), MenuItem(32790, "&Connect"), MenuSeparator(),
       MenuItem(32793, "&Remove\tDel"), MenuItem(32791, "Re&fresh\tF5"), MenuSeparator(),
       MenuItem(33154, "&Import Users File"), MenuSeparator(),
       MenuItem(33123, "&Update Software..."), MenuEnd()},
      {MenuPopup("&Nodes"),
       MenuItem(32798, "&Delete\tDel"),
       MenuItem(33045, "&Remove Group Node"),
       MenuPopup("&Add"),
       MenuItem(33094, "N&ew Mitel Phone"),
       MenuSeparator(),
       MenuItem(32807, "New &Zudozerovozoz"),
       MenuItem(33042, "New Administrative &Group"),
       MenuItem(32799, "New &Group"),
       MenuItem(32804, "New &Hunting Group"),
       MenuItem(33062, "New Gateway &Service Hunting Group"),
       MenuItem(33080, "New MCU &Permission Group"),
       MenuItem(33081, "New &Zone"),
       MenuItem(33084, "New Short &Dial"),
       MenuItem(33088, "New Permanent &Non-Registered Device"),
       MenuItem(33091, "New Accord &Meeting Room"),
       MenuItem(33130, "New Accord Gate&way"),
       MenuItem(33134, "&New Ad-Hoc Permission Group"),
       MenuSeparator(),
       MenuItem(33043, "New Ga&teway Service"),
       MenuEnd(),
       MenuSeparator(),
       MenuItem(32811, "Change &Numbers..."),
       MenuSeparator(),
       MenuItem(33085, "&Initiate Point-to-Point Call..."),
       MenuItem(33095, "Initiate I&SDN Call..."),
       MenuItem(33125, "&Test least cost routing rules..."),
       MenuItem(33155, "Show in Node Status View"),
       MenuSeparator(),
       MenuItem(33082, "&Hang all calls"),
       MenuSeparator(),
       MenuItem(57634, "&Copy\tCtrl+C"),
       MenuItem(57637, "&Paste\tCtrl+V"),
       MenuEnd()},
      {MenuPopup("&Window"), MenuItem(57650, "&Cascade"), MenuItem(57651, "&Tile"), MenuEnd()},
      HelpPopup(),
  });
}

}  // namespace

// A bar's dockNextTo names a bar further up in the table: 59396 goes beside 59398 and 59397 beside
// 59396, which makes one row of three, while 59400 starts another row that 59401 joins. Keep that
// order when adding a bar, so that the neighbour is known first. The help bar and the full-screen
// bar start hidden. The customise dialog lists every bar of this table on its first page.
const std::vector<ToolBarDef>& MainToolBars() {
  static const std::vector<ToolBarDef> bars = {
      {59398, 1106, 0, true, {57600, 57601, 57603, 0, 57607, 57609}},
      {59396, 1104, 59398, true, {32787, 32793, 0, 32790, 32789, 0, 32791, 0, 33123}},
      {59397, 1105, 59396, true, {32798, 33045, 0,     32811, 33085, 0,     33082, 0,
                                  32807, 0,     32804, 33042, 0,     33043, 33062, 33080,
                                  33081, 33084, 33088, 33091, 33130, 33134}},
      {59399, 1107, 0, false, {57664}},
      {59400,
       1108,
       0,
       true,
       {57635, 57634, 57637, 0, 57636, 57640, 0, 57643, 57644, 0, 32772, 32773}},
      {59401,
       1109,
       59400,
       true,
       {ID_VIEW_FILTER_COMBO, 0, 32792, 0, 32817, 32806, 32816, 0, 32859, 32860, 0, 32844, 32845,
        33069, 33093, 33097, 0, ID_VIEW_FULLSCREEN}},
      {ID_FULLSCREEN_BAR, 1110, 0, false, {ID_VIEW_FULLSCREEN}},
  };
  return bars;
}

// Each bar id must exist in MainToolBars. The full-screen bar 59402 has no category, so the
// customise dialog can show or hide it but not change its buttons. The dialog passes positions in
// this list as category indexes.
const std::vector<ButtonCategory>& ButtonCategories() {
  static const std::vector<ButtonCategory> categories = {
      {"File", 59398}, {"Edit", 59400},  {"View", 59401},
      {"ZLM ", 59396}, {"Nodes", 59397}, {"Help", 59399},
  };
  return categories;
}

// Because the bars are walked first, adding or moving a button on a default bar also shifts
// entries of this list, whose order follows the button images.
const std::vector<unsigned>& ToolbarButtonCatalogue() {
  // The buttons of the default bars first, then the other commands that have images.
  static const std::vector<unsigned> catalogue = [] {
    std::vector<unsigned> ids;
    // Separators are left out and an id on several bars is taken once: ID_VIEW_FULLSCREEN is on
    // two bars and keeps its place from the first. The seven bars give 51 different ids.
    for (const ToolBarDef& bar : MainToolBars())
      for (unsigned id : bar.buttons)
        if (id && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    const unsigned more[] = {57602, 57604, 57606, 57664, 57665, 57667, 57666, 33005, 33076,
                             33006, 33012, 33126, 33148, 32790, 33154, 33094, 32799, 33051,
                             33132, 33066, 33142, 33049, 33050, 33048, 33044, 34003, 34008,
                             33095, 33125, 33121, 33074, 33077, 33139, 33141, 33087, 33135,
                             33136, 33155, 33070, 57650, 57651, 43008, 43009, 43013};
    // The same duplicate check applies, so 57664 and 32790, already taken from the bars, are not
    // added again. The list stops at 82 entries, which leaves room for 31 ids after the 51 from
    // the bars; 33139 is the last to fit. A new id on a default bar therefore pushes one off the
    // end.
    for (unsigned id : more)
      if (ids.size() < 82 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    return ids;
  }();
  return catalogue;
}

const std::vector<MenuEntry>& MainFrameMenu() {
  static const std::vector<MenuEntry> menu = BuildFrameMenu();
  return menu;
}

const std::vector<MenuEntry>& MainViewMenu() {
  static const std::vector<MenuEntry> menu = BuildViewMenu();
  return menu;
}

// A command may have several rows, one for each key: 57634 answers to Ctrl+C and to Ctrl+Ins. The
// key shown after the tab in a menu label is separate text, so a changed shortcut has to be edited
// in both places.
const std::vector<AccelEntry>& MainFrameAccelerators() {
  static const std::vector<AccelEntry> table = {
      {57600, "Ctrl+N"},    {57601, "Ctrl+O"},      {57603, "Ctrl+S"},     {57607, "Ctrl+P"},
      {57634, "Ctrl+C"},    {57634, "Ctrl+Ins"},    {57637, "Ctrl+V"},     {57637, "Shift+Ins"},
      {57635, "Ctrl+X"},    {57635, "Shift+Del"},   {57643, "Ctrl+Z"},     {57643, "Alt+Backspace"},
      {57644, "Ctrl+R"},    {57636, "Ctrl+F"},      {57640, "F3"},         {32791, "F5"},
      {57670, "F1"},        {57669, "Shift+F1"},    {57680, "F6"},         {57681, "Shift+F6"},
      {33052, "Ctrl+PgUp"}, {33053, "Ctrl+PgDown"}, {32792, "Alt+Return"},
  };
  return table;
}

// Pointer and size are taken from the same static vector, which does not change once built. The
// accelerators are registered under the frame's id only; no table is registered here for
// IDR_MAINVIEW.
void RegisterMainFrameTables() {
  CMenuTables::RegisterMenu(IDR_MAINFRAME, MainFrameMenu().data(), MainFrameMenu().size());
  CMenuTables::RegisterMenu(IDR_MAINVIEW, MainViewMenu().data(), MainViewMenu().size());
  CMenuTables::RegisterAccelerators(IDR_MAINFRAME, MainFrameAccelerators().data(),
                                    MainFrameAccelerators().size());
}
