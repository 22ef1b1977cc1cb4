#pragma once

// Where a node hangs in the main tree: 93 rows of {item mask, parent mask}, in order. A
// parent with bit 63 is a folder of that kind, one without it the node's parent device;
// 1 is the server item and 0 ends the chain. The item styles the tree draws with by
// default are here too.

#include "util/ItemTypes.h"

#include <cstddef>
#include <cstdint>

struct MainTreeTableRow {
  ItemType item;
  ItemType parent;
};

const MainTreeTableRow* MainTreeTable(size_t& count);

// The first row whose item mask equals the type, or -1.
int MainTreeTableRowOf(ItemType item);

// The kinds that act as parent devices of services.
bool IsParentDeviceKind(ItemType type);

// Kinds whose nodes have a live status (not folders).
bool HasLiveStatus(ItemType type);

// The built-in style of one kind.
struct MainTreeItemStyle {
  uint32_t color = 0;  // COLORREF (0x00BBGGRR)
  bool useDefault = true;
  bool inverseBackground = false;
  bool bold = false;
  const char* sound = "";
};
MainTreeItemStyle BuiltInItemStyle(ItemType type);
