/*
 * Builds and edits menus as trees of CMenuModel nodes. The menu tables hold flat entry lists with
 * end markers, which Fill nests into pop-ups; the other functions change such a tree in place,
 * dropping commands, tidying separators or inserting generated page items. AddPagesSubmenu loads a
 * menu resource only to read the caption and first id of its generated range. Removal does not
 * tidy the level it was called on, so stray separators there stay until TidySeparators is called
 * for that level.
 */
#include "ContextMenuModel.h"

#include "CNodeSelection.h"
#include "IPropertyPageSets.h"
#include "MenuTables.h"
#include "SelectionRules.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"

#include <algorithm>
#include <cstdio>

// The index is not checked, so i must be below items.size().
unsigned CMenuModel::ItemId(size_t i) const {
  const CMenuModel& item = items[i];
  switch (item.kind) {
    case Kind::Command:
      return item.id;
    case Kind::Separator:
      return 0;
    case Kind::Popup:
      break;
  }
  return kPopupId;
}

int CMenuModel::FindCommand(unsigned commandId) const {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].kind == Kind::Command && items[i].id == commandId) return int(i);
  return -1;
}

// Searches depth first. Only commands are compared, so a pop-up, whose id stays 0, cannot match by
// itself.
bool CMenuModel::HasCommand(unsigned commandId) const {
  for (const CMenuModel& item : items) {
    if (item.kind == Kind::Command && item.id == commandId) return true;
    if (item.kind == Kind::Popup && item.HasCommand(commandId)) return true;
  }
  return false;
}

CMenuModel CMenuModel::Command(unsigned commandId, std::string text) {
  CMenuModel item;
  item.kind = Kind::Command;
  item.id = commandId;
  item.text = std::move(text);
  return item;
}

CMenuModel CMenuModel::Separator() {
  CMenuModel item;
  item.kind = Kind::Separator;
  return item;
}

// Leaves kind at its default, which is already Popup.
CMenuModel CMenuModel::Popup(std::string text) {
  CMenuModel item;
  item.text = std::move(text);
  return item;
}

namespace {

// Consumes entries from pos and returns the position after the last one used. An EndPopup ends the
// current level, so for the entries Popup A, Item 1, EndPopup, Item 2 the nested call takes Item
// 1, returns 3, and Item 2 lands beside A.
size_t Fill(CMenuModel& menu, const std::vector<MenuEntry>& entries, size_t pos) {
  while (pos < entries.size()) {
    const MenuEntry& entry = entries[pos++];
    switch (entry.kind) {
      case MenuEntryKind::Item:
        menu.items.push_back(CMenuModel::Command(entry.id, entry.text ? entry.text : ""));
        break;
      case MenuEntryKind::Separator:
        menu.items.push_back(CMenuModel::Separator());
        break;
      case MenuEntryKind::Popup:
        menu.items.push_back(CMenuModel::Popup(entry.text ? entry.text : ""));
        // The reference to back() stays valid during the recursion because the nested call appends
        // to the child's items, not to menu.items.
        pos = Fill(menu.items.back(), entries, pos);
        break;
      case MenuEntryKind::EndPopup:
        return pos;
    }
  }
  return pos;
}

}  // namespace

// Clears out before the lookup, so an unknown resource does not leave the previous menu's items
// behind.
bool LoadMenuResource(unsigned resourceId, CMenuModel& out) {
  out = CMenuModel{};
  if (!CMenuTables::HasMenu(resourceId)) return false;
  Fill(out, CMenuTables::Menu(resourceId), 0);
  return true;
}

// Compares the whole mask, not single bits: ITEM_ZONE gives 532, ITEM_ZONE with ITEM_GROUP_FLAG
// gives 533, and a mask combining bits that no row holds falls through to 509. Zero is answered
// before the table with 508.
unsigned MenuIdForItemType(ItemType type) {
  struct Row {
    ItemType type;
    unsigned item;
    unsigned group;
  };
  static constexpr Row kRows[] = {
      {ITEM_SERVER, 507, 509},
      {ITEM_ZUDOZEROVOZOZ, 515, 514},
      {ITEM_TEMPLATE, 554, 509},
      {ITEM_HUNTING_GROUP, 512, 513},
      {ITEM_H323_ENDPOINT, 511, 534},
      {ITEM_LOGIN_REQUEST, 1551, 509},
      {ITEM_GROUP, 520, 519},
      {1ull << 7, 509, 545},
      {ITEM_GATEKEEPER, 521, 509},
      {ITEM_DESKTOP, 511, 535},
      {ITEM_MCU, 523, 536},
      {ITEM_MCU_SERVICE, 556, 509},
      {ITEM_GATEWAY, 522, 537},
      {ITEM_GATEWAY_SERVICE, 555, 509},
      {ITEM_GWSERVICE_HUNTING_GROUP, 525, 524},
      {ITEM_QUILL, 527, 538},
      {ITEM_LDAP_PROXY, 528, 509},
      {ITEM_BASTION, 511, 539},
      {ITEM_SKIFF, 511, 540},
      {ITEM_CASTOR14, 511, 544},
      {ITEM_MIRO, 511, 541},
      {1ull << 21, 509, 542},
      {1ull << 22, 509, 543},
      {ITEM_ACCORD_HUNTING_GROUP, 531, 547},
      {ITEM_MCU_PERMISSION_GROUP, 530, 529},
      {ITEM_CASTOR12, 511, 509},
      {ITEM_ZONE, 532, 533},
      {1ull << 27, 546, 509},
      {ITEM_NONREGISTERED, 552, 553},
      {ITEM_PERMANENT_NONREGISTERED, 568, 567},
      {ITEM_SHORT_DIAL, 511, 548},
      {ITEM_ACCORD_MEETING_ROOM, 549, 550},
      {ITEM_TNB, 523, 536},
      {ITEM_ZQA_SERVER, 557, 509},
      {ITEM_SONORA_PHONE, 558, 559},
      {ITEM_CASTOR16, 511, 509},
      {ITEM_AUTH_PROXY, 691, 509},
      {ITEM_LATTIX, 560, 509},
      {ITEM_SIP_PROXY, 564, 509},
      {ITEM_SIP_USER_AGENT, 511, 534},
      {ITEM_ACCORD_GATEWAY, 561, 562},
      {ITEM_ORBIS, 511, 541},
      {ITEM_MIRO_SOFT, 511, 541},
      {ITEM_SOFTWARE_ONLY, 511, 541},
      {ITEM_ADHOC_PERMISSION_GROUP, 565, 566},
      {ITEM_TNB_SERVICE, 556, 509},
      {ITEM_ALG_PROXY, 1248, 509},
      {ITEM_BANDWIDTH_GROUP, 1272, 1273},
      {ITEM_KT70, 569, 538},
      {ITEM_KT90, 1255, 541},
      {ITEM_STEWARD, 560, 509},
      {ITEM_TNB410_BRIDGES, 523, 536},
      {ITEM_ORBIS_PRO, 511, 541},
      {ITEM_TNB460_BRIDGES, 523, 536},
      {ITEM_TNB_SERVICE_B, 556, 509},
      {ITEM_TNB_SERVICE_C, 556, 509},
  };
  if (type == 0) return 508;
  for (const Row& row : kRows) {
    if (type == row.type) return row.item;
    if (type == (row.type | ITEM_GROUP_FLAG)) return row.group;
  }
  return 509;
}

// After an erase the next item moves into position i, so i advances only when the item is kept.
// Without sameKind the pop-ups go as a whole, so the recursion runs only with sameKind set. Each
// nested level is tidied here because the removal may leave separators at its edges; the level
// passed in is left to the caller.
void RemoveUnsupportedItems(CMenuModel& menu, bool sameKind) {
  auto& items = menu.items;
  for (size_t i = 0; i < items.size();) {
    CMenuModel& item = items[i];
    bool remove = false;
    if (item.kind == CMenuModel::Kind::Command)
      remove = item.id == ID_NEW_DESKTOP || item.id == ID_NEW_QUILL;
    else if (item.kind == CMenuModel::Kind::Popup) {
      remove = !sameKind;
      if (!remove) {
        RemoveUnsupportedItems(item, sameKind);
        TidySeparators(item);
      }
    }
    if (remove)
      items.erase(items.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
}

// Separator, A, separator, separator, B, separator becomes A, separator, B. The loop compares each
// separator with the item kept before it, so runs collapse to one, and the trailing one is popped
// at the end. Pop-ups are not entered.
void TidySeparators(CMenuModel& menu) {
  auto& items = menu.items;
  auto isSeparator = [&](size_t i) { return items[i].kind == CMenuModel::Kind::Separator; };
  for (size_t i = 0; i < items.size();) {
    if (isSeparator(i) && (i == 0 || isSeparator(i - 1)))
      items.erase(items.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
  while (!items.empty() && isSeparator(items.size() - 1)) items.pop_back();
}

std::string EscapeMenuText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '&') out += '&';
  }
  return out;
}

// The first nine titles get "&1. " to "&9. ", the tenth "1&0. " so that its mnemonic is 0, and
// later ones no number, as the digits are used up. With firstId 100, lastId 102 and five titles,
// 100 to 102 are added, the trace reports two left out and 3 is returned.
size_t AddNumberedPageItems(CMenuModel& popup, const std::vector<std::string>& titles,
                            unsigned firstId, unsigned lastId) {
  size_t added = 0;
  for (size_t i = 0; i < titles.size(); ++i) {
    const unsigned id = firstId + unsigned(i);
    if (id > lastId) {
      dbg_PrintModule(TRC_MAINVIEW, DBG_WARN,
                      "Context menu: %u page(s) from \"%s\" on left out, no ids beyond %u\n",
                      unsigned(titles.size() - i), titles[i].c_str(), lastId);
      break;
    }
    const std::string title = EscapeMenuText(titles[i]);
    char number[16];
    if (i < 9)
      std::snprintf(number, sizeof number, "&%u. ", unsigned(i + 1));
    else if (i == 9)
      std::snprintf(number, sizeof number, "1&0. ");
    else
      number[0] = 0;
    popup.items.push_back(CMenuModel::Command(id, number + title));
    ++added;
  }
  return added;
}

// Every check that can fail comes before the first insertion, so an absent anchor, a selection
// without page categories or an unusable resource leaves the menu as it was.
void AddPagesSubmenu(CMenuModel& menu, const CNodeSelection& selection, unsigned anchor,
                     unsigned resourceId, bool separator, IPropertyPageSets& pages) {
  int anchorPos = menu.FindCommand(anchor);
  if (anchorPos < 0) return;
  const CPageSet set = pages.GetPageSet(selection);
  if (set.categories.empty()) return;
  CMenuModel resource;
  if (!LoadMenuResource(resourceId, resource) || resource.items.empty() ||
      resource.items[0].items.empty())
    return;
  // The first item of the resource's first pop-up supplies both the caption of the new pop-up and
  // the first id of the range.
  const CMenuModel& first = resource.items[0].items[0];
  const unsigned base = first.id;
  // Each generated range holds 300 ids (15 categories of 20 pages).
  const unsigned last = base + 15 * kPagesPerCategory - 1;
  CMenuModel popup = CMenuModel::Popup(first.text);
  if (set.categorised) {
    for (size_t k = 0; k < set.categories.size(); ++k) {
      const CategoryPages& category = set.categories[k];
      // Each category owns a fixed block of 20 ids, however few pages it has, so an id gives back
      // both positions: base + 43 is page index 3 of category index 2. Category index 15 would
      // start at base + 300, past last, and ends the loop.
      const unsigned firstId = base + kPagesPerCategory * unsigned(k);
      if (firstId > last) {
        dbg_PrintModule(TRC_MAINVIEW, DBG_WARN,
                        "Context menu: %u page categories from category %d on left out\n",
                        unsigned(set.categories.size() - k), category.category);
        break;
      }
      const unsigned stringId = pages.GetPageCategoryStringId(category.category);
      // Category names are names, not mnemonics ("H.323 & SIP").
      CMenuModel sub =
          CMenuModel::Popup(stringId ? EscapeMenuText(LoadResString(stringId)) : std::string());
      std::vector<std::string> titles;
      pages.GetPageTitles(category.pageClasses, titles);
      AddNumberedPageItems(sub, titles, firstId, firstId + kPagesPerCategory - 1);
      popup.items.push_back(std::move(sub));
    }
  } else {
    std::vector<std::string> titles;
    pages.GetPageTitles(set.categories[0].pageClasses, titles);
    AddNumberedPageItems(popup, titles, base, last);
  }
  // With the anchor at 3, the separator takes 3 and pushes the anchor to 4, so anchorPos must
  // follow for the pop-up to land at 5, directly after the anchor.
  if (separator) {
    menu.items.insert(menu.items.begin() + anchorPos, CMenuModel::Separator());
    ++anchorPos;
  }
  menu.items.insert(menu.items.begin() + anchorPos + 1, std::move(popup));
}

// Passing the selection rule is not enough: the groups are expanded to their members, and groups
// that yield none give false.
bool IPropertyPageSets::CanShowPropertiesOfView(const CNodeSelection& selection) {
  if (!CanApplyToSelection(selection, uint32_t(ITEM_GROUP), 0, false, true, 2, true)) return false;
  CNodeSelection members;
  GetGroupMembersSelection(selection, members);
  return !members.IsEmpty();
}
