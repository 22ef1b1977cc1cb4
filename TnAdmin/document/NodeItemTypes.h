#pragma once

// Between the console's item kinds (ItemType) and the server's node kinds (NodeTypeMask):
// the bit table, the item type of one node refined by its board, build and parent, and the
// node-kind equivalent of an item type. KindItemType (which reads the table here) and
// NodeKindName live in ItemNames.h.

#include "ItemNames.h"

#include "util/ItemTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CKernelData;

// Item kinds without a name of their own in ItemTypes.h.
constexpr ItemType ITEM_SYSTEM_ITEMS = 1ull << 7;
constexpr ItemType ITEM_CALL = 1ull << 27;
constexpr ItemType ITEM_LINE = 1ull << 38;

// One row of the item-type bit table.
struct ItemTypeRow {
  int bit;
  unsigned nameId;    // 0: none
  unsigned folderId;  // 0: none; equal to nameId: same
  uint64_t fromMask;  // NodeTypeMask bits that map to this kind unrefined (0: none)
  uint64_t backMask;  // its NodeTypeMask equivalent (0: none)
};

// The table in bit order.
const ItemTypeRow* ItemTypeTable(size_t& count);

// The item type of one NodeBase row of `server`, refined by board type, build and parent.
// Without a server the row is read with the declared NodeBase layout and not refined by
// board or parent.
ItemType NodeItemType(const uint8_t* row, const CKernelData* server);

// With `templates` a row whose Description is "Template" gives ITEM_TEMPLATE, or 0 for the
// kinds whose templates are not shown; otherwise NodeItemType.
ItemType NodeItemTypeOrTemplate(const uint8_t* row, const CKernelData* server, bool templates);
// The same with the row's NodeTypeMask read already.
ItemType NodeItemTypeOrTemplate(const uint8_t* row, const CKernelData* server, bool templates,
                                uint64_t mask);

// NodeItemType of the server's node with that Number; 0 when there is none.
ItemType NodeItemTypeByNumber(const CKernelData* server, const std::string& number);

// The NodeTypeMask equivalent of one item kind; 0 for folders and kinds without one. For the
// Orbis family a given row answers with its own NodeTypeMask. `flag` has no effect.
uint64_t NodeTypeMaskOfItemType(uint32_t typeLow, uint32_t typeHigh, bool flag = false,
                                const CKernelData* server = nullptr, const uint8_t* row = nullptr);

// Reads the row's NodeTypeMask (the server's layout, or the declared one without server).
uint64_t NodeRowMask(const uint8_t* row, const CKernelData* server);
