/*
 * Builds the menu bars of five table templates as flat lists of entries and registers them under
 * the template ids. In a list MenuPopup opens a level and MenuEnd closes it, so the appends must
 * stay balanced, and their order is the order on screen. The template id alone decides what
 * differs between the windows. The registered lists are kept in static storage, since registration
 * passes a pointer and a size.
 */
#include "TableViewMenus.h"

#include "SharedMenus.h"

#include <iterator>

namespace {

using Entries = std::vector<MenuEntry>;

// Takes entries written in braces; the overload below takes a finished list, such as a shared
// pop-up.
void Append(Entries& to, std::initializer_list<MenuEntry> entries) {
  to.insert(to.end(), entries.begin(), entries.end());
}

void Append(Entries& to, const Entries& entries) {
  to.insert(to.end(), entries.begin(), entries.end());
}

}  // namespace

// An id not tested here, such as 410, gives an empty list.
std::vector<MenuEntry> TableViewMenu(unsigned templateId) {
  const bool login = templateId == 403;
  const bool ldap = templateId == 406;
  const bool pbx = templateId == 408 || templateId == 409;
  const bool log = templateId == 404;
  if (!login && !ldap && !pbx && !log) return {};
  Entries m;
  Append(
      m,
      {MenuPopup("&File"), MenuItem(57600, "&New\tCtrl+N"), MenuItem(57601, "&Open...\tCtrl+O"),
       MenuItem(57602, "&Close"), MenuItem(57603, "&Save\tCtrl+S"), MenuItem(57604, "Save &As..."),
       MenuSeparator(), MenuItem(57607, "&Print...\tCtrl+P"), MenuItem(57609, "Print Pre&view"),
       MenuItem(57606, "P&rint Setup..."), MenuItem(57605, "Pa&ge Setup..."), MenuSeparator()});
  Append(m, WorkspacesPopup());
  Append(m, {MenuSeparator(), MenuItem(33015, "Selec&t Network Adapter..."), MenuSeparator(),
             MenuItem(57616, "Recent File"), MenuSeparator(), MenuItem(57665, "E&xit"), MenuEnd()});
  Append(m,
         {MenuPopup("&Edit"), MenuItem(57643, "&Undo\tCtrl+Z"), MenuItem(57644, "&Redo\tCtrl+R"),
          MenuSeparator(), MenuItem(32773, "Undo R&ecord"), MenuItem(32772, "&Delete Records\tDel"),
          MenuSeparator(), MenuItem(57635, "Cu&t\tCtrl+X"), MenuItem(57634, "&Copy\tCtrl+C"),
          MenuItem(57637, "&Paste\tCtrl+V"), MenuSeparator(), MenuItem(57636, "&Find...\tCtrl+F"),
          MenuItem(57641, "Repl&ace..."), MenuItem(57640, "Find A&gain\tF3"), MenuEnd()});
  Append(m, {MenuPopup("&View"), MenuItem(59393, "&Status Bar")});
  Append(m, WorkbookPopup());
  // Opens &Views inside &View. The MenuEnd that begins the append with the zoom entries closes it,
  // so everything appended in between lands in the submenu.
  Append(m, {MenuSeparator(), MenuItem(33006, "&Customize..."), MenuItem(33012, "&Options..."),
             MenuPopup("&Views")});
  if (!pbx)
    Append(m, {MenuItem(33126, "Mitel &PBX"), MenuSeparator(), MenuItem(33148, "Sonora &PBX"),
               MenuSeparator()});
  Append(m, {MenuItem(32859, "&Main"), MenuItem(32860, "&Node Status")});
  // The login and log windows leave out the entry for their own view. Template 403 therefore lists
  // both PBX entries, Main, Node Status, Event Log, LDAP Servers and Parapet Servers, while 408
  // lists Main, Node Status, Login Status and Event Log.
  if (!login) Append(m, {MenuItem(32844, "&Login Status")});
  if (!log) Append(m, {MenuSeparator(), MenuItem(32845, "Event Lo&g")});
  if (login) Append(m, {MenuItem(33069, "L&DAP Servers"), MenuItem(33070, "&Parapet Servers")});
  Append(m, {MenuEnd(), MenuSeparator(), MenuItem(32806, "Zoom &In"), MenuItem(32816, "Zoom Ou&t"),
             MenuItem(32817, "&100%"), MenuSeparator()});
  // The ids 33041 and 33068 must match those the login and LDAP views pass to
  // AddServerSettingsCommand.
  if (login) Append(m, {MenuItem(33041, "System Sec&urity Settings..."), MenuSeparator()});
  if (ldap) Append(m, {MenuItem(33068, "System &LDAP Settings..."), MenuSeparator()});
  Append(m, {MenuItem(33016, "Display P&roperties..."), MenuSeparator(),
             MenuItem(32850, "&Full Screen"), MenuEnd()});
  Append(m, {MenuPopup("F&ormat"), MenuItem(33020, "&Columns..."), MenuItem(33017, "&Styles..."),
             MenuSeparator(), MenuItem(33018, "Resize Rows"), MenuItem(33019, "Resize C&olumns"),
             MenuEnd()});
  if (log)
    Append(m, {MenuPopup("Even&ts"), MenuItem(32846, "Filt&er..."), MenuItem(32847, "&Refresh"),
               MenuSeparator(), MenuItem(33052, "&Next Events\tCtrl+PgUp"),
               MenuItem(33053, "&Prior Events\tCtrl+PgDn"), MenuSeparator(),
               MenuItem(33024, "System &Logging Settings..."), MenuEnd()});
  // This pop-up is left open so that the update entry can be added for the windows other than the
  // PBX ones; the lone MenuEnd after it closes the level.
  Append(m, {MenuPopup("Z&lM"), MenuItem(32787, "Login To &New ZLM..."), MenuSeparator(),
             MenuItem(32789, "&Disconnect"), MenuItem(32790, "&Connect"), MenuSeparator(),
             MenuItem(32793, "&Remove\tDel"), MenuItem(32791, "Re&fresh\tF5")});
  if (!pbx) Append(m, {MenuSeparator(), MenuItem(33123, "&Update Software...")});
  Append(m, {MenuEnd()});
  Append(m, {MenuPopup("&Window"), MenuItem(57650, "&Cascade"), MenuItem(57651, "&Tile"),
             MenuSeparator(), MenuItem(57653, "S&plit"), MenuEnd()});
  Append(m, HelpPopup());
  return m;
}

void RegisterParapetContextMenu() {
  // Static, so the table outlasts the call that registers it. The function also runs on demand,
  // when the Parapet view finds no menu registered.
  static constexpr MenuEntry kParapetMenu[] = {MenuPopup("Parapet"),
                                               MenuItem(32772, "Delete Record\tDel"), MenuEnd()};
  CMenuTables::RegisterMenu(IDR_PARAPET_MENU, kParapetMenu);
}

void RegisterTableViewMenus() {
  RegisterParapetContextMenu();
  static constexpr unsigned kTemplates[] = {403, 404, 406, 408, 409};
  // The vectors own the entries whose addresses are registered, so they must live on after the
  // return. The array takes its size from kTemplates, so a new id there needs no second change
  // here, only support in TableViewMenu.
  static std::vector<MenuEntry> menus[std::size(kTemplates)];
  for (size_t i = 0; i < std::size(kTemplates); ++i) {
    menus[i] = TableViewMenu(kTemplates[i]);
    CMenuTables::RegisterMenu(kTemplates[i], menus[i].data(), menus[i].size());
  }
}
