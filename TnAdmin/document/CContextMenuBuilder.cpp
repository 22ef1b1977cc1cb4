/*
 * Turns a selection into one pop-up menu. The first entry's menu resource is the base, commands
 * missing from the other entries' menus are erased, and the sub-menus for pages and bandwidth
 * groups are added last. The builder owns the loaded resource and returns a pointer into it, so
 * each build invalidates the previous menu. ShowContextMenu wraps build, tracking and destruction
 * into one call.
 */
#include "CContextMenuBuilder.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "ContextMenus.h"
#include "SelectionRules.h"
#include "data/CBaseData.h"
#include "link/MsgHeader.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"

#include <algorithm>
#include <map>
#include <unordered_set>

namespace {

// Bit 21 shifted by 32 is bit 53. Rows are compared for equality with it, so a node with further
// bits set does not count as a group.
constexpr int64_t kBandwidthGroupMask = int64_t(0x200000) << 32;
constexpr unsigned kReturnToDefaultGroupString = 1145;

// The ids of a resource's first pop-up, as the intersection compares them.
const std::unordered_set<unsigned>& TopLevelIds(
    unsigned resourceId, std::map<unsigned, std::unordered_set<unsigned>>& cache) {
  auto it = cache.find(resourceId);
  if (it != cache.end()) return it->second;
  // The set is cached even when the load fails. It is then empty, and the intersection removes
  // every command.
  std::unordered_set<unsigned>& ids = cache[resourceId];
  CMenuModel resource;
  if (LoadMenuResource(resourceId, resource) && !resource.items.empty()) {
    const CMenuModel& popup = resource.items[0];
    for (size_t i = 0; i < popup.items.size(); ++i) ids.insert(popup.ItemId(i));
  }
  return ids;
}

}  // namespace

// The fallback to the builder's own m_noPages keeps m_pages from being null, so it is used without
// a check.
CContextMenuBuilder::CContextMenuBuilder(IPropertyPageSets* pages)
    : m_pages(pages ? pages : &m_noPages) {}

void CContextMenuBuilder::SetPageSets(IPropertyPageSets* pages) {
  m_pages = pages ? pages : &m_noPages;
}

void CContextMenuBuilder::DestroyContextMenu() { m_held.reset(); }

CMenuModel* CContextMenuBuilder::BuildContextMenu(const CNodeSelection& selection) {
  DestroyContextMenu();
  if (selection.IsEmpty()) return nullptr;
  // The static initializer runs the registration once per process, ahead of the first resource
  // load.
  static const bool registered = (RegisterContextMenus(), true);
  (void)registered;

  m_held = std::make_unique<CMenuModel>();
  LoadMenuResource(MenuIdForItemType(selection.GetType(0)), *m_held);
  // Guarantees that items[0] exists; an empty pop-up later gets the mixed-selection entry.
  if (m_held->items.empty()) m_held->items.push_back(CMenuModel::Popup({}));
  CMenuModel& menu = m_held->items[0];
  RemoveUnsupportedItems(menu, IsSameKindSelection(selection));

  std::map<unsigned, std::unordered_set<unsigned>> cache;
  for (int e = 1; e < selection.GetCount() && !menu.items.empty(); ++e) {
    const auto& ids = TopLevelIds(MenuIdForItemType(selection.GetType(e)), cache);
    // The index advances only past kept items, because an erase moves the next item into the same
    // position.
    for (size_t i = 0; i < menu.items.size();) {
      if (ids.count(menu.ItemId(i)) == 0)
        menu.items.erase(menu.items.begin() + std::ptrdiff_t(i));
      else
        ++i;
    }
  }
  TidySeparators(menu);

  // Nothing is common to all entries, so the menu keeps its text and offers just the first item of
  // the mixed-selection resource.
  if (menu.items.empty()) {
    CMenuModel mixed;
    LoadMenuResource(IDR_MIXED_SELECTION_MENU, mixed);
    menu = CMenuModel::Popup(menu.text);
    if (!mixed.items.empty() && !mixed.items[0].items.empty())
      menu.items.push_back(mixed.items[0].items[0]);
  }

  AddPagesSubmenu(menu, selection, ID_PROPERTIES, IDR_PROPERTY_MENU, false, *m_pages);
  AddBandwidthGroups(menu, selection);
  if (m_pages->CanShowPropertiesOfView(selection)) {
    CNodeSelection members;
    GetGroupMembersSelection(selection, members);
    if (!members.IsEmpty())
      AddPagesSubmenu(menu, members, ID_MEMBER_PROPERTIES, IDR_MEMBER_PROPERTY_MENU, true,
                      *m_pages);
  }
  return &menu;
}

void CContextMenuBuilder::AddBandwidthGroups(CMenuModel& menu, const CNodeSelection& selection) {
  // The command is a placeholder. It is removed even when no groups are found, and otherwise the
  // sub-menu takes its place.
  const int p = menu.FindCommand(ID_PIN_INTO_BWGROUP);
  if (p < 0) return;
  menu.items.erase(menu.items.begin() + p);

  CKernelData* server = selection.GetServer(0);
  CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  if (nodes == nullptr) return;
  const int maskField = nodes->GetFieldIndex("NodeTypeMask");
  // The mask is read as eight raw bytes below, so a field of another size must be turned away
  // first.
  if (maskField < 0 || nodes->GetFieldSizeByIndex(maskField) != sizeof(int64_t)) return;
  const uint32_t maskOffset = nodes->GetFieldOffset(maskField);
  std::vector<const uint8_t*> groups;
  // Rows are taken from last to first, and the command ids follow this order. Changing it would
  // assign the ids to other groups.
  for (int i = int(nodes->GetRecordCount()) - 1; i >= 0; --i) {
    const uint8_t* row = nodes->GetRecord(i);
    if (ReadWire<int64_t>(row + maskOffset) == kBandwidthGroupMask) groups.push_back(row);
  }
  if (groups.empty()) return;

  CMenuModel resource;
  LoadMenuResource(IDR_BWGROUP_MENU, resource);
  unsigned base = 34700;
  std::string caption = "Pin into Bandwidth Group";
  if (!resource.items.empty() && !resource.items[0].items.empty()) {
    base = resource.items[0].items[0].id;
    caption = resource.items[0].items[0].text;
  }
  CMenuModel popup = CMenuModel::Popup(caption);
  // The base id itself stands for the return to the default group; the groups start at base + 1.
  popup.items.push_back(CMenuModel::Command(base, LoadResString(kReturnToDefaultGroupString)));
  popup.items.push_back(CMenuModel::Separator());
  for (size_t i = 0; i < groups.size(); ++i) {
    const std::string description = CKernelData::RowText(nodes, groups[i], "Description");
    // A skipped row still uses up its id. With base 34700 and a template in the middle of three
    // rows, the other two get 34701 and 34703.
    if (description == "Template") continue;
    const unsigned id = base + unsigned(i) + 1;
    if (id > kLastBWGroupId) {
      dbg_PrintModule(TRC_MAINVIEW, DBG_WARN,
                      "Context menu: %u bandwidth group(s) from \"%s\" on left out, no ids "
                      "beyond %u\n",
                      unsigned(groups.size() - i), description.c_str(), kLastBWGroupId);
      break;
    }
    popup.items.push_back(CMenuModel::Command(id, EscapeMenuText(description)));
  }
  // The sub-menu goes two places past the placeholder's old index, or to the end: with p = 3 and
  // four items left, min(5, 4) gives 4.
  const size_t at = std::min(size_t(p) + 2, menu.items.size());
  menu.items.insert(menu.items.begin() + std::ptrdiff_t(at), std::move(popup));
}

unsigned CContextMenuBuilder::ShowContextMenu(const CNodeSelection& selection, int x, int y,
                                              IContextMenuTracker& tracker) {
  unsigned chosen = 0;
  if (CMenuModel* menu = BuildContextMenu(selection)) chosen = tracker.TrackPopupMenu(*menu, x, y);
  DestroyContextMenu();
  return chosen;
}
