/*
 * Turns item types and server rows into the texts shown for them, and NodeTypeMask values into
 * item types. An item type is one kind bit, with a separate flag for folders: SingleBit finds the
 * bit and the constant tables give its string ids. KindItemType maps a server mask through
 * ItemTypeTable; GetNodeTypeName and the template caption go through it before they ask
 * GetItemTypeName. GetItemCaption sends folders to the caption tables, servers and users to
 * helpers of their own, and other named kinds to the row's Description.
 */
#include "ItemNames.h"

#include "CKernelData.h"
#include "NodeItemTypes.h"
#include "NodeKinds.h"

#include "util/StringTable.h"

#include <array>
#include <cstdio>

namespace {

constexpr int16_t kTolvanTableId = 103;
constexpr int16_t kRoutingLocationsTableId = 89;
constexpr int16_t kDeskTopUserTableId = 120;

// Name of one kind bit and of its folder (0: none; kSame: the item's name).
constexpr unsigned kSame = 1;
struct KindName {
  int bit;
  unsigned item;
  unsigned group;
};
// The bits are item-type bits, not NodeTypeMask bits. An item id of 0 also keeps the kind out of
// the captions taken from Description, see kNamed in GetItemCaption.
constexpr KindName kKindNames[] = {
    {0, 1012, 0},      {1, 1021, kSame},   {2, 1022, kSame},   {3, 1040, kSame},  {4, 1506, kSame},
    {5, 34013, kSame}, {6, 2019, kSame},   {7, 0, 2002},       {8, 1072, 0},      {9, 1507, kSame},
    {10, 1503, kSame}, {11, 1504, 0},      {12, 1502, kSame},  {13, 1505, 0},     {14, 1169, kSame},
    {15, 1163, 1177},  {16, 1531, 1532},   {17, 1543, kSame},  {18, 1544, kSame}, {19, 1559, 1545},
    {20, 1546, kSame}, {23, 1181, 0},      {24, 1180, 0},      {25, 1560, 0},     {26, 1565, kSame},
    {28, 2066, kSame}, {29, 34009, kSame}, {30, 34011, kSame}, {31, 1191, kSame}, {32, 2070, kSame},
    {33, 1606, 0},     {34, 1628, kSame},  {35, 1616, 0},      {36, 1702, 0},     {39, 2106, 0},
    {40, 1642, 0},     {41, 1643, kSame},  {42, 2107, kSame},  {43, 1654, 0},     {44, 1669, kSame},
    {45, 1546, kSame}, {46, 1670, kSame},  {47, 1260, 0},      {48, 1685, 0},     {49, 1700, kSame},
    {50, 1091, kSame}, {51, 1266, 1269},   {52, 1267, 1270},   {53, 2118, 0},     {54, 2017, kSame},
    {55, 1708, kSame}, {56, 2018, kSame},  {57, 1685, 0},      {58, 1685, 0},
};

// Fixed captions of folder items (bit 63 with the kind bit).
struct FolderCaption {
  int bit;
  unsigned id;
};
// A bit listed here must not be in kProductFolders too: this table is searched first, so the
// product name would not be reached.
constexpr FolderCaption kFolderCaptions[] = {
    {1, 1071},  {2, 1070},  {3, 1069},   {4, 1509},   {5, 2001},  {6, 2003},  {7, 2002},
    {9, 1508},  {10, 1511}, {12, 1510},  {14, 1162},  {15, 1177}, {16, 1532}, {17, 1550},
    {18, 1549}, {19, 1548}, {20, 1547},  {21, 1176},  {22, 1175}, {23, 1183}, {24, 1182},
    {26, 1566}, {28, 2067}, {29, 34010}, {30, 34012}, {31, 1192}, {32, 2071}, {34, 1608},
    {37, 1625}, {41, 1644}, {42, 2108},  {45, 1547},  {46, 1673}, {47, 1261}, {49, 1701},
    {50, 1138}, {52, 1270}, {54, 2017},  {56, 2018},
};
// Folders captioned "%s Systems" after the product, with their fallback.
constexpr FolderCaption kProductFolders[] = {{44, 1672}, {55, 1672}, {51, 1269}};

// Index of the only set bit, or -1 for zero or several bits. value & (value - 1) clears the lowest
// set bit: 8 leaves 0 and gives 3, while 12 leaves 8 and gives -1.
int SingleBit(uint64_t value) {
  if (value == 0 || (value & (value - 1)) != 0) return -1;
  return __builtin_ctzll(value);
}

// The string resource is the printf pattern, so it may use no more than one %s. The name is passed
// as an argument, so a percent sign in it stays plain text. Results over 511 bytes are cut.
std::string Format(unsigned id, const std::string& a) {
  const std::string pattern = LoadResString(id);
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern.c_str(), a.c_str());
  return buffer;
}

// The order of the tests matters: the detailed caption comes before the connection state and so
// does not depend on it, and the login reply code is consulted only once the connection is up but
// the server does not yet count as connected.
std::string ServerCaption(const CKernelData* server, bool serverDetail) {
  if (server == nullptr) return LoadResString(1012);
  const CAdminKernelConnection* connection = server->GetConnection();
  if (serverDetail)
    return server->GetSysName() + " - " + (connection ? connection->GetServerAddress() : "");
  if (connection == nullptr || !connection->IsConnected())
    return LoadResString(connection && connection->IsRunning() ? 1088 : 1086);
  if (server->IsConnected()) return LoadResString(1090);
  const int32_t code = server->GetLoginReplyCode();
  if (code == 1)
    return server->GetSysName() + " - " + server->GetUserName() + " " + LoadResString(1082);
  if (code == 9 || code == 10) return LoadResString(1083);
  // The code is shown unsigned, so -1 reads 4294967295.
  return LoadResString(1085) + " (" + std::to_string(uint32_t(code)) + ")";
}

std::string UserCaption(const CKernelData* server, const uint8_t* row) {
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  const std::string description = CKernelData::RowText(nodes, row, "Description");
  if (server == nullptr || row == nullptr) return description;
  const std::string number = CKernelData::RowText(nodes, row, "Number");
  // The user row is found by the node's Number, which serves as the key in the desktop user table.
  const uint8_t* user = server->FindRecord(number, kDeskTopUserTableId);
  if (user == nullptr) return description;
  const CBaseData* users = server->GetTable(kDeskTopUserTableId);
  const std::string first = CKernelData::RowText(users, user, "FirstName");
  const std::string last = CKernelData::RowText(users, user, "LastName");
  // With both names empty only the joining space is left, size 1, and the description stands
  // alone. Otherwise description "x200" with Ann Lee gives "[x200] Ann Lee".
  if ((first + " " + last).size() <= 1) return description;
  return "[" + description + "] " + first + " " + last;
}

}  // namespace

void GetItemTypeName(ItemType type, std::string& name, const CKernelData*) {
  // The folder flag is taken off before the bit is looked up, since with it a folder value has two
  // bits set and SingleBit would refuse it.
  const bool folder = (type & ITEM_GROUP_FLAG) != 0;
  const int bit = SingleBit(type & ~ITEM_GROUP_FLAG);
  if (bit < 0) return;
  for (const KindName& k : kKindNames) {
    if (k.bit != bit) continue;
    // Bit 15 gives 1163 for an item and 1177 for its folder; bit 1 gives 1021 for both through
    // kSame. Bit 7 has only a folder name, so as an item it yields 0 and leaves the name alone.
    const unsigned id = folder ? (k.group == kSame ? k.item : k.group) : k.item;
    if (id != 0) name = LoadResString(id);
    return;
  }
}

void GetNodeTypeName(uint32_t maskLow, uint32_t maskHigh, std::string& name, const uint8_t* row,
                     const CKernelData* server) {
  // An unknown mask becomes type 0, which GetItemTypeName ignores, so the name keeps its old
  // value.
  GetItemTypeName(KindItemType(maskLow, maskHigh, server, row), name, server);
}

std::string GetItemCaption(ItemType type, const CKernelData* server, const uint8_t* row,
                           const char* key, bool serverDetail) {
  // Servers and gateway locations are left out because their key is not looked up in NodeBase;
  // folders fetch a row below, and only when their caption depends on it.
  if (row == nullptr && key != nullptr && server != nullptr && (type & ITEM_GROUP_FLAG) == 0 &&
      type != ITEM_SERVER && type != ITEM_GATEWAY_LOCATION)
    row = server->FindRecord(key, kNodeBaseTableId);
  const int bit = SingleBit(type & ~ITEM_GROUP_FLAG);
  if (bit < 0) return {};
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;

  if ((type & ITEM_GROUP_FLAG) != 0) {
    for (const FolderCaption& f : kFolderCaptions)
      if (f.bit == bit) return LoadResString(f.id);
    for (const FolderCaption& f : kProductFolders) {
      if (f.bit != bit) continue;
      if (server != nullptr && key != nullptr && row == nullptr)
        row = server->FindRecord(key, kNodeBaseTableId);
      // The product name is put into string 1671; without a product the folder falls back to its
      // own fixed caption.
      const std::string app = ProductNameOf(server, row);
      return app.empty() ? LoadResString(f.id) : Format(1671, app);
    }
    return {};
  }

  switch (type) {
    case ITEM_SERVER:
      return ServerCaption(server, serverDetail);
    case ITEM_LOGIN_REQUEST:
      return {};
    // A template is captioned by the kind in its mask, because its Description is just the word
    // "Template" and would not tell one from another.
    case ITEM_TEMPLATE: {
      if (row == nullptr) return {};
      const uint64_t mask = uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
      std::string name;
      GetItemTypeName(KindItemType(uint32_t(mask), uint32_t(mask >> 32), server, row), name,
                      server);
      return name;
    }
    case ITEM_GATEWAY_LOCATION: {
      if (server == nullptr || key == nullptr) return {};
      // Here the key belongs to the routing locations table, so a row passed by the caller is not
      // used.
      const uint8_t* location = server->FindRecord(key, kRoutingLocationsTableId);
      return CKernelData::RowText(server->GetTable(kRoutingLocationsTableId), location, "Name");
    }
    case ITEM_ORBIS:
    case ITEM_MIRO_SOFT:
    case ITEM_SOFTWARE_ONLY:
    case ITEM_KT90:
    case ITEM_ORBIS_PRO:
      return UserCaption(server, row);
    default:
      break;
  }
  // Kinds with a name of their own are captioned by the row's description.
  static const std::array<bool, 64> kNamed = [] {
    // Built once from kKindNames, so that captioning many nodes costs an index instead of a
    // search. Kinds missing there, or with item id 0, get an empty caption.
    std::array<bool, 64> named{};
    for (const KindName& k : kKindNames)
      if (k.bit >= 0 && k.bit < 64 && k.item != 0) named[size_t(k.bit)] = true;
    return named;
  }();
  if (kNamed[size_t(bit)]) return CKernelData::RowText(nodes, row, "Description");
  return {};
}

std::string ProductNameOf(const CKernelData* server, const uint8_t* row) {
  if (server == nullptr || row == nullptr) return {};
  return ProductNameOfNumber(
      server, CKernelData::RowText(server->GetTable(kNodeBaseTableId), row, "Number"));
}

std::string ProductNameOfNumber(const CKernelData* server, const std::string& number) {
  if (server == nullptr) return {};
  const uint8_t* product = server->FindRecord(number, kTolvanTableId);
  return CKernelData::RowText(server->GetTable(kTolvanTableId), product, "AppName");
}

// Follows the folder branch of GetItemCaption, fixed captions first; the two must stay in step, or
// a caller would treat a row-dependent caption as common to all folders of the kind.
bool FolderCaptionFromRow(ItemType type) {
  const int bit = SingleBit(type & ~ITEM_GROUP_FLAG);
  if ((type & ITEM_GROUP_FLAG) == 0 || bit < 0) return false;
  for (const FolderCaption& f : kFolderCaptions)
    if (f.bit == bit) return false;
  for (const FolderCaption& f : kProductFolders)
    if (f.bit == bit) return true;
  return false;
}

ItemType KindItemType(uint32_t maskLow, uint32_t maskHigh, const CKernelData* server,
                      const uint8_t* row) {
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  const uint64_t mask = (uint64_t(maskHigh) << 32) | maskLow;
  const int bit = SingleBit(mask);
  if (bit < 0) return 0;
  // The first table row taking each mask bit, worked out once: every node of a fill asks.
  static const std::array<int, 64> kRowOfBit = [] {
    std::array<int, 64> rowOf;
    rowOf.fill(-1);
    size_t count = 0;
    const ItemTypeRow* rows = ItemTypeTable(count);
    // Both bits of a row that takes two lead to it: mask bits 30 and 35 each give item bit 10.
    // Bits no row takes stay -1 and end as type 0.
    for (int b = 0; b < 64; ++b)
      for (size_t r = 0; r < count && rowOf[size_t(b)] < 0; ++r)
        if ((rows[r].fromMask & (1ull << b)) != 0) rowOf[size_t(b)] = int(r);
    return rowOf;
  }();
  size_t count = 0;
  const ItemTypeRow* rows = ItemTypeTable(count);
  if (const int r = kRowOfBit[size_t(bit)]; r >= 0) {
    ItemType type = 1ull << rows[r].bit;
    // This 15 is a NodeTypeMask bit, not an item bit; the table turns it into item bit 32. When
    // the build holds both texts, the later test wins.
    if (bit == 15 && server != nullptr && row != nullptr) {
      const std::string build =
          CKernelData::RowText(server->GetTable(kNodeBaseTableId), row, "BuildNumber");
      if (build.find("TnB410") != std::string::npos) type = ITEM_TNB410_BRIDGES;
      if (build.find("TnB460") != std::string::npos) type = ITEM_TNB460_BRIDGES;
    }
    return type;
  }
  return 0;
}

const char* NodeKindName(uint32_t maskLow, uint32_t maskHigh) {
  return NodeKindName((uint64_t(maskHigh) << 32) | maskLow);
}
