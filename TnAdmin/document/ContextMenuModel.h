#pragma once

// A menu as plain data, free of widgets: commands (id and text), separators and pop-ups
// with their own items. The context menu of a selection is built and changed in this form
// and rendered by the widget side.

#include "util/ItemTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class CNodeSelection;
class IPropertyPageSets;

struct CMenuModel {
  enum class Kind { Command, Separator, Popup };

  Kind kind = Kind::Popup;
  unsigned id = 0;                // Command: its id
  std::string text;               // Command and Popup
  std::vector<CMenuModel> items;  // Popup

  // The id of item i as a menu reports it: a separator 0, a pop-up 0xFFFFFFFF.
  static constexpr unsigned kPopupId = 0xFFFFFFFFu;
  unsigned ItemId(size_t i) const;
  // Position of the top-level command with that id, -1 when none.
  int FindCommand(unsigned id) const;
  // The same through every pop-up.
  bool HasCommand(unsigned id) const;

  static CMenuModel Command(unsigned id, std::string text);
  static CMenuModel Separator();
  static CMenuModel Popup(std::string text);
};

// Loads a menu resource of the menu tables: a pop-up whose items are the resource's
// top-level pop-ups. False (and an empty menu) when the resource is unknown.
bool LoadMenuResource(unsigned resourceId, CMenuModel& out);

// The menu resource of an item kind (a value with bit 63 set is the kind's folder item).
unsigned MenuIdForItemType(ItemType type);

// Deletes 33051 and 33066 everywhere; a pop-up is deleted unless sameKind, else cleaned
// the same way and tidied.
void RemoveUnsupportedItems(CMenuModel& menu, bool sameKind);
// Deletes a separator that is first, follows another separator or is last.
void TidySeparators(CMenuModel& menu);

// "&" doubled so that a name from the server makes no mnemonic.
std::string EscapeMenuText(const std::string& text);

// Adds the numbered items of the titles with ids first, first + 1, ... up to `last`; the
// titles that would pass `last` are left out (and traced). Returns the number added.
size_t AddNumberedPageItems(CMenuModel& popup, const std::vector<std::string>& titles,
                            unsigned firstId, unsigned lastId);

// The selection's property pages as a pop-up after the anchor command (ids from the first
// item of the menu resource), with a separator before the anchor when asked.
void AddPagesSubmenu(CMenuModel& menu, const CNodeSelection& selection, unsigned anchor,
                     unsigned resourceId, bool separator, IPropertyPageSets& pages);

// Ids of the generated parts.
constexpr unsigned ID_PROPERTIES = 32792;
constexpr unsigned ID_PIN_INTO_BWGROUP = 32812;
constexpr unsigned ID_MEMBER_PROPERTIES = 34003;
constexpr unsigned ID_MIXED_SELECTION = 33010;
constexpr unsigned ID_NEW_DESKTOP = 33051;
constexpr unsigned ID_NEW_QUILL = 33066;
// Last id of each generated range.
constexpr unsigned kLastMemberPageId = 34399;
constexpr unsigned kLastPageId = 34699;
constexpr unsigned kLastBWGroupId = 34999;
// Pages per category and categories that fit in a range.
constexpr unsigned kPagesPerCategory = 20;
