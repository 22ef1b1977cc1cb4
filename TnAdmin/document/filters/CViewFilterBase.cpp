/*
 * Each filter works from the server's present tables and node statuses in two ways: Passes judges
 * one node, and CollectChanges turns a hint into a list of entering and leaving nodes. The call
 * and login filters react to status hints and look at the one node the server names as its last
 * status node. The version and bandwidth filters react to HINT_DB_AFTER and walk table rows.
 * Results say where a node belongs now, not that it moved, so a node already shown may be reported
 * as entering again.
 */
#include "CViewFilterBase.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "DocumentHints.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr int16_t kApplicationVersionsTableId = 6;
constexpr int16_t kAppUpgradeTableId = 7;
constexpr uint64_t kNotLoggedOnItemMask = 0x87FF779F367FBF12ull;
constexpr uint32_t kLoggedInBits = 0x1 | 0x40000;
constexpr int64_t kZoneMask = 4;

// The node a selection's first entry names.
struct FirstNode {
  CKernelData* server = nullptr;
  std::string key;
  ItemType type = 0;
};

bool First(const CNodeSelection& selection, FirstNode& node) {
  if (selection.IsEmpty() || selection.GetServer(0) == nullptr) return false;
  node.server = selection.GetServer(0);
  node.key = selection.GetKey(0);
  node.type = selection.GetType(0);
  return true;
}

// Either bit is enough: a node word of 0x40000 counts as logged in just as 0x1 does.
bool IsLoggedIn(CNodeStatus& status) { return (status.GetNodeWord() & kLoggedInBits) != 0; }

size_t CallCount(CNodeStatus& status) {
  return status.GetPBXCalls().size() + status.GetEndpointCalls().size();
}

// The filters that follow a status read the server's last status node only after this test; under
// another hint that node need not have anything to do with the change.
bool IsStatusHint(int hint) {
  return hint == HINT_DISTRIBUTION_STATUS || hint == HINT_ENDPOINT_STATUS;
}

// A field of a table resolved once for a pass over many rows.
class CRowField {
 public:
  // Any failure leaves m_index negative, and the readers below then give empty text or 0 instead
  // of touching the row. The end of the field is checked once here because they do not check it
  // again: offset 30 with size 4 in a record of 32 bytes ends at 34 and is rejected. The sum is
  // made in 64 bits so that a large offset cannot wrap round.
  CRowField(const CBaseData* table, const char* name) {
    if (table == nullptr) return;
    m_index = table->GetFieldIndex(name);
    if (m_index < 0) return;
    m_offset = table->GetFieldOffset(m_index);
    m_size = table->GetFieldSizeByIndex(m_index);
    m_bool = table->GetFieldType(m_index) == FT_BOOL;
    if (uint64_t(m_offset) + m_size > table->GetRecordLength()) m_index = -1;
  }
  // The view points into the row itself, so it must not be kept longer than the row.
  std::string_view Text(const uint8_t* row) const {
    if (row == nullptr || m_index < 0) return {};
    const char* p = reinterpret_cast<const char*>(row + m_offset);
    return {p, FieldTextLength(reinterpret_cast<const uint8_t*>(p), m_size)};
  }
  // Whether the field holds `text` (no NUL in it), without measuring the whole field: far
  // from the field's end the text ends at a NUL right behind it; near the end a cut may end it.
  bool Holds(const uint8_t* row, std::string_view text) const {
    if (row == nullptr || m_index < 0) return text.empty();
    // "Template" has 8 characters: in a field of 32 bytes just 9 bytes are read below, while a
    // field of 12 bytes or fewer takes this slower way, which also keeps memcmp inside the field.
    if (text.size() + 4 >= m_size) return Text(row) == text;
    const uint8_t* p = row + m_offset;
    return std::memcmp(p, text.data(), text.size()) == 0 && p[text.size()] == 0;
  }
  int64_t Int(const uint8_t* row) const {
    if (row == nullptr || m_index < 0) return 0;
    const uint8_t* p = row + m_offset;
    return FieldIntValue(p, m_size, m_bool);
  }

 private:
  int m_index = -1;
  uint32_t m_offset = 0;
  uint16_t m_size = 0;
  bool m_bool = false;
};

// The NodeBase fields the filters read.
struct CNodeFields {
  // Looks the four names up once, so a loop over rows only adds offsets. The offsets belong to the
  // table given here and must not be used on rows of another one.
  explicit CNodeFields(const CBaseData* nodes)
      : number(nodes, "Number"),
        description(nodes, "Description"),
        mask(nodes, "NodeTypeMask"),
        group(nodes, "BWGroup") {}
  // Templates and nodes with bit 0 of their kind are no systems of filters 5 and 6.
  bool IsExcluded(const uint8_t* row) const {
    return description.Holds(row, "Template") || (mask.Int(row) & 1) != 0;
  }
  CRowField number, description, mask, group;
};

bool IsExcludedRow(const CBaseData* nodes, const uint8_t* row) {
  return CNodeFields(nodes).IsExcluded(row);
}

// Whether the node row runs an older version than its upgrade row requires; `known` tells
// whether the upgrade and version rows exist.
bool IsOutdated(CKernelData& server, const uint8_t* node, int64_t requiredVersion) {
  // A required version of 0 means that no upgrade is asked for, so the node is not outdated.
  if (requiredVersion == 0) return false;
  // The required version is a record key, not a version number to compare; the numbers stand in
  // the row it leads to.
  const uint8_t* version =
      server.FindRecord(std::to_string(requiredVersion), kApplicationVersionsTableId);
  if (version == nullptr) return false;
  const CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  const CBaseData* versions = server.GetTable(kApplicationVersionsTableId);
  const int64_t app = CKernelData::RowInt(nodes, node, "AppVersion");
  const int64_t wantedApp = CKernelData::RowInt(versions, version, "AppVer");
  // AppVersion decides first and ZRTVersion only breaks a tie. Against a wanted 6 and 10, a node
  // with 5 and 90 is outdated, one with 6 and 9 is too, and one with 7 and 1 is not.
  if (app != wantedApp) return app < wantedApp;
  return CKernelData::RowInt(nodes, node, "ZRTVersion") <
         CKernelData::RowInt(versions, version, "ZRTVer");
}

}  // namespace

// ---------------------------------------------------------------------------------------

bool CVFEntireSystem::Passes(const CNodeSelection&) { return true; }
// A view that shows every node has none to gain or lose by a hint.
void CVFEntireSystem::CollectChanges(CKernelData*, FilterResultList&, int) {}

// ---------------------------------------------------------------------------------------

bool CVFSystemInCall::Passes(const CNodeSelection& selection) {
  FirstNode node;
  if (!First(selection, node)) return true;
  return CallCount(node.server->NodeStatusAt(node.key)) > 0;
}

void CVFSystemInCall::CollectChanges(CKernelData* server, FilterResultList& results, int hint) {
  if (server == nullptr || !IsStatusHint(hint)) return;
  const std::string& key = server->GetLastStatusNode();
  CNodeStatus& status = server->NodeStatusAt(key);
  // The flags tell which way the calls moved, the count where they ended. Removing one of two
  // calls leaves 1 and reports nothing; removing the last leaves 0 and the node leaves. With both
  // flags set the count alone decides.
  const uint32_t flags = status.GetChangeFlags();
  const size_t calls = CallCount(status);
  // Any added call with calls now present enters the node: a message may add two at once,
  // and the tree keeps a node it already shows.
  if ((flags & NODE_CALL_ADDED) && calls >= 1)
    results.push_back({key, FILTER_ENTERS});
  else if ((flags & NODE_CALL_REMOVED) && calls == 0)
    results.push_back({key, FILTER_LEAVES});
}

// ---------------------------------------------------------------------------------------

bool CVFSystemLoggedOn::Passes(const CNodeSelection& selection) {
  FirstNode node;
  if (!First(selection, node)) return true;
  return IsLoggedIn(node.server->NodeStatusAt(node.key));
}

void CVFSystemLoggedOn::CollectChanges(CKernelData* server, FilterResultList& results, int hint) {
  if (server == nullptr || !IsStatusHint(hint)) return;
  const std::string& key = server->GetLastStatusNode();
  results.push_back({key, IsLoggedIn(server->NodeStatusAt(key)) ? FILTER_ENTERS : FILTER_LEAVES});
}

// ---------------------------------------------------------------------------------------

bool CVFSystemNotLoggedOn::Passes(const CNodeSelection& selection) {
  FirstNode node;
  if (!First(selection, node)) return true;
  // A node without a NodeBase row fails here, before its missing login could count as being logged
  // out.
  const uint8_t* row = node.server->FindRecord(node.key, kNodeBaseTableId);
  if (row == nullptr) return false;
  if (IsLoggedIn(node.server->NodeStatusAt(node.key))) return false;
  // One shared bit is enough to go on; a type of 0 shares none and is refused.
  if ((node.type & kNotLoggedOnItemMask) == 0) return false;
  const CBaseData* nodes = node.server->GetTable(kNodeBaseTableId);
  if (CKernelData::RowText(nodes, row, "Description") == "Template") return false;
  // This compares the whole mask: 4 is bit 2 alone, the kind NodeKinds.cpp names "Zone", while a
  // mask of 6 would go on to the next test.
  if (CKernelData::RowInt(nodes, row, "NodeTypeMask") == kZoneMask) return false;
  if (node.server->GetZoneOfNode(row) != nullptr) return false;
  return true;
}

void CVFSystemNotLoggedOn::CollectChanges(CKernelData* server, FilterResultList& results,
                                          int hint) {
  if (server == nullptr || !IsStatusHint(hint)) return;
  const std::string& key = server->GetLastStatusNode();
  if (server->FindRecord(key, kNodeBaseTableId) == nullptr) return;
  // The mirror image of CVFSystemLoggedOn: the login that brings a node into that view takes it
  // out of this one.
  results.push_back({key, IsLoggedIn(server->NodeStatusAt(key)) ? FILTER_LEAVES : FILTER_ENTERS});
}

// ---------------------------------------------------------------------------------------

bool CVFSystemOutdated::AnyCanPass(CKernelData* server) {
  const CBaseData* upgrades = server != nullptr ? server->GetTable(kAppUpgradeTableId) : nullptr;
  return upgrades != nullptr && upgrades->GetRecordCount() > 0;
}

bool CVFSystemOutdated::Passes(const CNodeSelection& selection) {
  FirstNode node;
  if (!First(selection, node)) return true;
  CKernelData& server = *node.server;
  const uint8_t* row = server.FindRecord(node.key, kNodeBaseTableId);
  if (row == nullptr || server.GetTables() == nullptr) return false;
  if (IsExcludedRow(server.GetTable(kNodeBaseTableId), row)) return false;
  // The upgrade row is found under the same key as the node row, so a node has at most one
  // required version here.
  const uint8_t* upgrade = server.FindRecord(node.key, kAppUpgradeTableId);
  if (upgrade == nullptr) return false;
  return IsOutdated(
      server, row,
      CKernelData::RowInt(server.GetTable(kAppUpgradeTableId), upgrade, "RequiredVersionID"));
}

void CVFSystemOutdated::CollectChanges(CKernelData* server, FilterResultList& results, int hint) {
  if (server == nullptr || hint != HINT_DB_AFTER) return;
  // The rows come from the last message, not from the server's stored table, so only nodes named
  // in that message are judged; their node and version rows are still looked up in the server.
  const CBaseData* upgrades = server->GetLastMessage().FindTableById(kAppUpgradeTableId);
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  if (upgrades == nullptr || nodes == nullptr) return;
  for (int i = 0; i < upgrades->GetRecordCount(); ++i) {
    const uint8_t* upgrade = upgrades->GetRecord(i);
    const std::string number = CKernelData::RowText(upgrades, upgrade, "Number");
    const uint8_t* row = server->FindRecord(number, kNodeBaseTableId);
    if (row == nullptr) continue;
    // Reported as leaving rather than skipped, so that a node shown before it became excluded is
    // taken out.
    if (IsExcludedRow(nodes, row)) {
      results.push_back({number, FILTER_LEAVES});
      continue;
    }
    // The row is read with the message's own table, which it came from. A required version of 0
    // makes the node leave.
    const bool outdated =
        IsOutdated(*server, row, CKernelData::RowInt(upgrades, upgrade, "RequiredVersionID"));
    results.push_back({number, outdated ? FILTER_ENTERS : FILTER_LEAVES});
  }
}

// ---------------------------------------------------------------------------------------

bool CVFSystemNoBWGroup::Passes(const CNodeSelection& selection) {
  FirstNode node;
  if (!First(selection, node)) return true;
  const uint8_t* row = node.server->FindRecord(node.key, kNodeBaseTableId);
  if (row == nullptr || node.server->GetTables() == nullptr) return false;
  const CBaseData* nodes = node.server->GetTable(kNodeBaseTableId);
  if (IsExcludedRow(nodes, row)) return false;
  return CKernelData::RowInt(nodes, row, "BWGroup") == -1;
}

void CVFSystemNoBWGroup::CollectChanges(CKernelData* server, FilterResultList& results, int hint) {
  if (server == nullptr || hint != HINT_DB_AFTER) return;
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return;
  const CNodeFields fields(nodes);
  const int count = nodes->GetRecordCount();
  // Each row adds exactly one result: with 5 already in the list and 200 rows, room for 205 is
  // needed.
  results.reserve(results.size() + size_t(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    // If the table has no BWGroup field, the reader gives 0, not -1, and no node enters.
    const bool enters = !fields.IsExcluded(row) && fields.group.Int(row) == -1;
    // The number is copied because the results may outlive the row that the view points into.
    results.push_back(
        {std::string(fields.number.Text(row)), enters ? FILTER_ENTERS : FILTER_LEAVES});
  }
}
