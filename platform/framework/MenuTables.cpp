/*
 * Keeps two process-wide maps from resource id to a pointer and a count. Registering stores the
 * caller's pointer, not the entries, so the array must outlive every later lookup. Lookups copy
 * the entries out under the same mutex, though the text pointers inside the copies still lead to
 * the registrant's strings.
 */
#include "MenuTables.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

struct Tables {
  std::mutex lock;
  std::map<unsigned, std::pair<const MenuEntry*, size_t>> menus;
  std::map<unsigned, std::pair<const AccelEntry*, size_t>> accelerators;
};

// Built on the first call, so a registration made during static initialization finds the maps
// ready.
Tables& TheTables() {
  static Tables tables;
  return tables;
}

}  // namespace

void CMenuTables::RegisterMenu(unsigned menuId, const MenuEntry* entries, size_t count) {
  std::lock_guard<std::mutex> guard(TheTables().lock);
  TheTables().menus[menuId] = {entries, count};
}

void CMenuTables::RegisterAccelerators(unsigned acceleratorId, const AccelEntry* entries,
                                       size_t count) {
  std::lock_guard<std::mutex> guard(TheTables().lock);
  TheTables().accelerators[acceleratorId] = {entries, count};
}

std::vector<MenuEntry> CMenuTables::Menu(unsigned menuId) {
  std::lock_guard<std::mutex> guard(TheTables().lock);
  auto it = TheTables().menus.find(menuId);
  if (it == TheTables().menus.end()) return {};
  return {it->second.first, it->second.first + it->second.second};
}

std::vector<AccelEntry> CMenuTables::Accelerators(unsigned acceleratorId) {
  std::lock_guard<std::mutex> guard(TheTables().lock);
  auto it = TheTables().accelerators.find(acceleratorId);
  if (it == TheTables().accelerators.end()) return {};
  return {it->second.first, it->second.first + it->second.second};
}

// Tells a menu registered with count 0 from an unknown id; Menu returns an empty vector for both.
bool CMenuTables::HasMenu(unsigned menuId) {
  std::lock_guard<std::mutex> guard(TheTables().lock);
  return TheTables().menus.count(menuId) != 0;
}
