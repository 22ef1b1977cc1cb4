#pragma once

// Which pages a sheet shows: one static table from an item type to its page classes in
// order, each with a category, and the builder that keeps, for a selection of several
// items, only the classes every item's type offers. A page class is known by its name
// (the page factory's key, CPageClassRegistry).

#include "CNodeSelection.h"
#include "IPropertyPageSets.h"

#include "util/ItemTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PageTableRow {
  uint32_t typeLow;
  uint32_t typeHigh;
  const char* pageClass;
  int category;

  ItemType Type() const { return (ItemType(typeHigh) << 32) | typeLow; }
};

// The rows in table order (the order of the pages in a sheet).
const std::vector<PageTableRow>& PageTable();

// The type whose rows an item gets: the desktop family as ITEM_DESKTOP, the Orbis family
// as ITEM_ORBIS or ITEM_ORBIS_PRO, a template as the kind of its template row; anything else
// as it is.
ItemType CanonicalItemType(ItemType type, const CKernelData* server, const std::string& key);
ItemType CanonicalItemType(const CNodeSelection& selection, int index);

// Asked once per page class for the first item of a build: may a page of the class show
// the selection? The default creates the page from the factory with the selection's first
// server and asks its IsApplicable; an unknown class answers false.
using PageProbe = std::function<bool(const std::string& pageClass, const CNodeSelection&)>;
bool ProbePageClass(const std::string& pageClass, const CNodeSelection& selection);
// The node pages' rule: every item on one server where the administrator's level is above 1.
bool NodePageRule(const CNodeSelection& selection);

// Adds the rows of item `index`'s canonical type to `target` unless that type is in
// `handled` already (false: the item added nothing). While `handled` is empty the probe
// filters the classes. A row's category other than 21 sets `*categorised`.
bool AddPagesForItem(const CNodeSelection& selection, int index, CPageSet& target,
                     std::vector<ItemType>& handled, bool* categorised, const PageProbe& probe);

// The page set of a selection: the first item's (probed) pages, narrowed by every further
// item of another canonical type; a class one item files under another category is shown
// under both. Without a probe, classes registered with the node pages' rule are answered by
// that rule, asked once per build; the others by ProbePageClass.
CPageSet BuildPageSet(const CNodeSelection& selection, const PageProbe& probe);
CPageSet BuildPageSet(const CNodeSelection& selection);

// Index of the entry with that category, -1 when absent.
int FindCategoryIndex(const CPageSet& set, int category);

bool SelectionHasItems(const CNodeSelection& selection);

// Registers the pages the console has under their page-table class names (before the
// placeholders, which fill in the classes still missing).
void RegisterNodePages();
