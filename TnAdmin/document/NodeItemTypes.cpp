/*
 * Works out the item type of a NodeBase row, and the NodeTypeMask for an item type. The mask first
 * gives a base type through KindItemType, which reads kRows by way of ItemTypeTable;
 * NodeItemTypeOfMask then refines it by build text or by the board type of the node's machine.
 * NodeItemTypeOrTemplate tests for template rows before that, and NodeItemTypeByNumber finds the
 * row first. The way back uses the same table, but several item types share one mask, so it does
 * not undo the refinement.
 */
#include "NodeItemTypes.h"

#include "CKernelData.h"
#include "ServerTables.h"

#include "trace/DebugTrace.h"

namespace {

constexpr int16_t kZRTHWGeneralTableId = 126;
// NodeTypeMask bits, not item bits: a template row whose mask shares a bit with this gets type 0
// instead of ITEM_TEMPLATE.
constexpr uint64_t kHiddenTemplateKinds = 0x0027342C0EDC0809ull;

constexpr uint64_t B(int bit) { return 1ull << bit; }

// bit, name, folder name, from NodeTypeMask, back to NodeTypeMask.
constexpr ItemTypeRow kRows[] = {
    {0, 1012, 0, 0, 0},
    {1, 1021, 1021, B(0), B(0)},
    {2, 1022, 1022, 0, 0},
    {3, 1040, 1040, B(17), B(18)},  // back to the group's bit, not the hunting group's
    {4, 1506, 1506, B(24), B(24)},
    {5, 34013, 34013, 0, 0},
    {6, 2019, 2019, B(18), B(18)},
    {7, 0, 2002, 0, 0},
    {8, 1072, 0, B(27), B(27)},
    {9, 1507, 1507, B(9), B(9)},
    {10, 1503, 1503, B(30) | B(35), B(30)},
    {11, 1504, 0, B(8), B(8)},
    {12, 1502, 1502, B(31), B(31)},
    {13, 1505, 0, B(29), B(29)},
    {14, 1169, 1169, B(33), B(33)},
    {15, 1163, 1177, B(32), B(32)},
    {16, 1531, 1532, B(34), B(34)},
    {17, 1543, 1543, 0, B(9)},
    {18, 1544, 1544, 0, B(9)},
    {19, 1559, 1545, 0, B(9)},
    {20, 1546, 1546, 0, B(9)},
    {23, 1181, 0, B(37), B(37)},
    {24, 1180, 0, B(36), B(36)},
    {25, 1560, 0, B(10), B(10)},
    {26, 1565, 1565, B(2), B(2)},
    {28, 2066, 2066, B(5), B(5)},
    {29, 34009, 34009, B(6), B(6)},
    {30, 34011, 34011, B(4), B(4)},
    {31, 1191, 1191, B(38), B(38)},
    {32, 2070, 2070, B(15), B(15)},
    {33, 1606, 0, B(11), B(11)},
    {34, 1607, 1628, B(7), B(7)},
    {35, 1616, 0, 0, B(9)},
    {36, 1702, 0, B(40), B(40)},
    {39, 2106, 0, B(44), B(44)},
    {40, 1642, 0, B(42), B(42)},
    {41, 1643, 1643, B(43), B(43)},
    {42, 2107, 2107, B(39), B(39)},
    {43, 1654, 0, 0, 0},
    {44, 1669, 1669, B(12), B(12)},
    {45, 1546, 1546, 0, B(12)},
    {46, 1670, 1670, 0, B(12)},
    {47, 1260, 0, B(46), B(46)},
    {48, 1685, 0, B(47), B(47)},
    {49, 1700, 1700, B(52), B(52)},
    {50, 1091, 1091, B(53), B(53)},
    {51, 1266, 1269, B(16), B(16)},
    {52, 1267, 1270, B(13), B(13)},
    {53, 2118, 0, B(49), B(49)},
    {54, 2017, 2017, 0, B(15)},
    {55, 1708, 1708, B(51), B(51)},
    {56, 2018, 2018, 0, B(15)},
    {57, 1685, 0, 0, B(47)},
    {58, 1685, 0, 0, B(47)},
};

// Column layout for reading a NodeBase row, never null: without a server or its table, the
// declared layout is used, built once. The row must match the layout chosen.
const CBaseData* Layout(const CKernelData* server) {
  if (server != nullptr)
    if (const CBaseData* nodes = server->GetTable(kNodeBaseTableId)) return nodes;
  static const CNodeBaseData declared;
  return &declared;
}

bool Contains(std::string_view text, const char* part) {
  return text.find(part) != std::string_view::npos;
}

// The bridge refinement by build: the second test wins when both appear.
ItemType ByBuild(std::string_view build, ItemType k, ItemType first, ItemType second) {
  if (Contains(build, "TnB410")) k = first;
  if (Contains(build, "TnB460")) k = second;
  return k;
}

}  // namespace

const ItemTypeRow* ItemTypeTable(size_t& count) {
  count = sizeof kRows / sizeof kRows[0];
  return kRows;
}

uint64_t NodeRowMask(const uint8_t* row, const CKernelData* server) {
  return uint64_t(CKernelData::RowInt(Layout(server), row, "NodeTypeMask"));
}

namespace {
ItemType NodeItemTypeOfMask(const uint8_t* row, const CKernelData* server, uint64_t mask);
}

ItemType NodeItemType(const uint8_t* row, const CKernelData* server) {
  if (row == nullptr) return 0;
  return NodeItemTypeOfMask(row, server, NodeRowMask(row, server));
}

namespace {
// The caller passes the row's own mask, so that it is not read a second time.
ItemType NodeItemTypeOfMask(const uint8_t* row, const CKernelData* server, uint64_t mask) {
  const CBaseData* nodes = Layout(server);
  ItemType k = KindItemType(uint32_t(mask), uint32_t(mask >> 32), server, row);

  // KindItemType looks at the build only when it has a server; this step also works without one,
  // since Layout then supplies the columns.
  if (k == ITEM_TNB)
    return ByBuild(CKernelData::RowTextView(nodes, row, "BuildNumber"), k, ITEM_TNB410_BRIDGES,
                   ITEM_TNB460_BRIDGES);
  if (k == ITEM_TNB_SERVICE) {
    // A service is told apart by the build of the node above it, not by its own; without a parent
    // it keeps the general type.
    const uint8_t* parent = server ? server->GetParentNode(row) : nullptr;
    if (parent == nullptr) return k;
    return ByBuild(CKernelData::RowTextView(nodes, parent, "BuildNumber"), k, ITEM_TNB_SERVICE_B,
                   ITEM_TNB_SERVICE_C);
  }
  // Only these three kinds depend on the machine's board; the others skip the hardware lookup.
  if (k != ITEM_ORBIS && k != ITEM_DESKTOP && k != ITEM_KT90) return k;

  // Board type of the node's machine.
  if (server == nullptr || server->GetTable(kNodeBaseTableId) == nullptr) return k;
  const CBaseData* hardware = server->GetTable(kZRTHWGeneralTableId);
  if (hardware == nullptr) return k;
  // The machine is found by the row's own MAC address (its Number is the table's key, so
  // looking the row up again by it gives this row).
  const uint8_t* machine =
      server->FindRecord(CKernelData::RowTextView(nodes, row, "MACAddress"), kZRTHWGeneralTableId);
  if (machine == nullptr) return k;
  // Narrowed to a signed 16-bit value, so 65535 becomes -1 and ends in the default branches below.
  const int board = int16_t(CKernelData::RowInt(hardware, machine, "BoardType"));

  if (k == ITEM_ORBIS) {
    switch (board) {
      case 9:
      case 10:
        return ITEM_MIRO_SOFT;
      case 11:
        return ITEM_SOFTWARE_ONLY;
      case 12:
      case 14:
        return ITEM_ORBIS_PRO;
      default:
        dbg_PrintModule(TRC_DBIN, DBG_WARN, "Unknown Orbis board type %d\n", board);
        // An unknown board here still changes the type, unlike the two kinds below, which keep the
        // one they came with.
        return ITEM_SOFTWARE_ONLY;
    }
  }
  if (k == ITEM_DESKTOP) {
    switch (board) {
      case 1:
      case 2:
      case 3:
      case 8:
        return ITEM_SKIFF;
      case 4:
        return ITEM_BASTION;
      case 5:
      case 6:
      case 7:
        // Boards 5 to 7 do not settle the model alone, so the build decides: "CS16" in it gives
        // ITEM_CASTOR16, anything else ITEM_CASTOR14.
        return Contains(CKernelData::RowTextView(nodes, row, "BuildNumber"), "CS16")
                   ? ITEM_CASTOR16
                   : ITEM_CASTOR14;
      case 9:
      case 10:
        return ITEM_MIRO;
      case 11:
        // Board 11 is a known one that keeps the plain type, listed so that it is not logged as
        // unknown.
        return k;
      default:
        dbg_PrintModule(TRC_DBIN, DBG_WARN, "Unknown RLX board type %d\n", board);
        return k;
    }
  }
  // KT 90
  switch (board) {
    case 12:
    case 14:
      return ITEM_ORBIS_PRO;
    case 13:
      return ITEM_KT90;
    default:
      dbg_PrintModule(TRC_DBIN, DBG_WARN, "Unknown Orbis board type %d\n", board);
      return k;
  }
}
}  // namespace

ItemType NodeItemTypeOrTemplate(const uint8_t* row, const CKernelData* server, bool templates) {
  if (row == nullptr) return 0;
  return NodeItemTypeOrTemplate(row, server, templates, NodeRowMask(row, server));
}

ItemType NodeItemTypeOrTemplate(const uint8_t* row, const CKernelData* server, bool templates,
                                uint64_t mask) {
  if (row == nullptr) return 0;
  // The Description must equal "Template" exactly. With templates false such a row is typed like
  // an ordinary node of its kind.
  if (templates && CKernelData::RowTextView(Layout(server), row, "Description") == "Template")
    return (mask & kHiddenTemplateKinds) != 0 ? 0 : ITEM_TEMPLATE;
  return NodeItemTypeOfMask(row, server, mask);
}

ItemType NodeItemTypeByNumber(const CKernelData* server, const std::string& number) {
  if (server == nullptr) return 0;
  // A null row from the lookup gives type 0.
  return NodeItemType(server->FindRecord(number, kNodeBaseTableId), server);
}

uint64_t NodeTypeMaskOfItemType(uint32_t typeLow, uint32_t typeHigh, bool,
                                const CKernelData* server, const uint8_t* row) {
  const uint64_t type = (uint64_t(typeHigh) << 32) | typeLow;
  if (type == 0 || (type & ITEM_GROUP_FLAG) != 0 || (type & (type - 1)) != 0) return 0;
  const int bit = __builtin_ctzll(type);
  // For these three types the row's own mask is preferred; without a row, the table gives B(12)
  // for each.
  if (bit >= 44 && bit <= 46 && row != nullptr) return NodeRowMask(row, server);
  for (const ItemTypeRow& r : kRows)
    if (r.bit == bit) return r.backMask;
  return 0;
}
