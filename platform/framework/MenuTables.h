#pragma once

// Menus and accelerator tables as data, keyed by resource id: the texts the user sees
// ("&" before the mnemonic, "\t" before the shortcut text), separators and submenus, and
// for each command id the keys that run it. The widget side builds QMenus from them.

#include <cstddef>
#include <vector>

enum class MenuEntryKind { Item, Separator, Popup, EndPopup };

struct MenuEntry {
  MenuEntryKind kind;
  unsigned id;       // Item: the command id
  const char* text;  // Item and Popup
};

constexpr MenuEntry MenuItem(unsigned id, const char* text) {
  return {MenuEntryKind::Item, id, text};
}
constexpr MenuEntry MenuSeparator() { return {MenuEntryKind::Separator, 0, nullptr}; }
constexpr MenuEntry MenuPopup(const char* text) { return {MenuEntryKind::Popup, 0, text}; }
constexpr MenuEntry MenuEnd() { return {MenuEntryKind::EndPopup, 0, nullptr}; }

struct AccelEntry {
  unsigned id;      // command id
  const char* key;  // portable key text, e.g. "Ctrl+N", "Del", "Shift+F10"
};

class CMenuTables {
 public:
  // Tables are static data; registering an id again replaces it.
  static void RegisterMenu(unsigned menuId, const MenuEntry* entries, size_t count);
  static void RegisterAccelerators(unsigned acceleratorId, const AccelEntry* entries, size_t count);
  template <size_t N>
  static void RegisterMenu(unsigned menuId, const MenuEntry (&entries)[N]) {
    RegisterMenu(menuId, entries, N);
  }
  template <size_t N>
  static void RegisterAccelerators(unsigned acceleratorId, const AccelEntry (&entries)[N]) {
    RegisterAccelerators(acceleratorId, entries, N);
  }

  // The entries of a menu or accelerator table; empty when unknown.
  static std::vector<MenuEntry> Menu(unsigned menuId);
  static std::vector<AccelEntry> Accelerators(unsigned acceleratorId);
  static bool HasMenu(unsigned menuId);
};
