/*
 * Composes the title of a property sheet from localized texts, the name of the type its items
 * share and, for a single item that is no group, that item's own caption.
 */
#include "CAdminDoc.h"

#include "ItemNames.h"
#include "SelectionRules.h"

#include "util/StringTable.h"

namespace {
constexpr unsigned kPropertiesId = 1023;
constexpr unsigned kItemsId = 1113;
}  // namespace

std::string CAdminDoc::GetSheetTitle(const CNodeSelection& selection) {
  const std::string properties = LoadResString(kPropertiesId);
  std::string typeName;
  // For mixed kinds typeName stays empty, and the multi-item title then starts directly with the
  // properties text.
  if (IsSameKindSelection(selection))
    GetItemTypeName(selection.GetType(0), typeName, selection.GetServer(0));
  if (selection.GetCount() == 1) {
    std::string caption;
    if ((selection.GetType(0) & ITEM_GROUP_FLAG) == 0)
      caption = GetItemCaption(selection.GetType(0), selection.GetServer(0), nullptr,
                               selection.GetKey(0).c_str(), true);
    return (caption.empty() ? std::string() : caption + " ") + properties + " (" + typeName + ")";
  }
  // " (%d Items)" with the count; formatted here so that a broken table entry cannot read
  // arguments that are not there.
  std::string items = LoadResString(kItemsId);
  // With three items, " (%d Items)" becomes " (3 Items)"; a text without %d is appended unchanged.
  const size_t at = items.find("%d");
  if (at != std::string::npos) items.replace(at, 2, std::to_string(selection.GetCount()));
  return (typeName.empty() ? std::string() : typeName + " ") + properties + items;
}
