/*
 * Builds server tables from text values, packs them into database messages and feeds these to a
 * CKernelData, with a scripted document behind the main tree. CTables gathers rows per table id;
 * its Load resets a server and fills it without telling a tree, while the free Deliver merges a
 * message into a loaded server and notifies the tree before and after. CFakeDocument answers the
 * tree from public fields that a test sets and records the calls it receives. MisplacedItems then
 * checks the resulting tree structure.
 */
#pragma once

// Server tables for the main-tree tests, row by row with any table of the catalogue, a
// scripted document, and database messages delivered with the tree's two hints around the
// merge as the document sends them.

#include "CMainTree.h"

#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "DocumentHints.h"
#include "KernelDataFixtures.h"
#include "ServerTableFactory.h"

#include "data/CDatabaseMsg.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace treetest {

using Fields = std::vector<std::pair<const char*, std::string>>;

// The field's own type picks the setter. Numbers are parsed with base 0, so "0x200" and "512" are
// equal but "010" is 8; empty text for a numeric field throws.
inline void SetField(CBaseData& t, const char* name, const std::string& value) {
  const int index = t.GetFieldIndex(name);
  ASSERT_GE(index, 0) << name;
  switch (t.GetFieldType(index)) {
    case FT_TEXT:
      t.SetText(name, value);
      break;
    case FT_INT64:
      // Parsed unsigned so that a mask using bit 63 fits; "-1" wraps round and still ends up as
      // -1.
      t.SetInt64(name, int64_t(std::stoull(value, nullptr, 0)));
      break;
    case FT_INT32:
      t.SetLong(name, int32_t(std::stol(value, nullptr, 0)));
      break;
    case FT_INT16:
      t.SetShort(name, int16_t(std::stol(value, nullptr, 0)));
      break;
    default:
      // Remaining types are treated as one byte, so a larger value is cut: 300 is stored as 44.
      t.SetByte(name, uint8_t(std::stol(value, nullptr, 0)));
      break;
  }
}

// One table's rows; keyFields are set before the key is built, the rest after (an update
// row carries its old key).
inline void AddRow(CBaseData& t, const Fields& keyFields, const Fields& fields) {
  t.AddRecord();
  for (const auto& [name, value] : keyFields) SetField(t, name, value);
  // When Number changes from 2000 to 2001, the key is built while the field still reads 2000,
  // which lets the update find the stored row.
  t.BuildKeys(true);
  for (const auto& [name, value] : fields) SetField(t, name, value);
}

class CTables {
 public:
  CTables& Row(int16_t id, const Fields& fields, const Fields& oldKey = {}) {
    CBaseData& t = Table(id);
    // Without an old key the same fields are set twice, before and after the key is built, so key
    // and row agree.
    AddRow(t, oldKey.empty() ? fields : oldKey, fields);
    return *this;
  }
  // A NodeBase row with the usual defaults; uid given or counted from 100.
  CTables& Node(const std::string& number, const std::string& description, uint64_t mask,
                Fields more = {}, const Fields& oldKey = {}) {
    bool hasUid = false, hasParent = false, hasBw = false;
    for (const auto& [name, value] : more) {
      hasUid |= std::string(name) == "UniqueID";
      hasParent |= std::string(name) == "ParentUniqueID";
      hasBw |= std::string(name) == "BWGroup";
    }
    Fields f{
        {"Number", number}, {"Description", description}, {"NodeTypeMask", std::to_string(mask)}};
    // The counter moves only when it is used: a first node gets 100, a second with its own
    // UniqueID takes none, and a third gets 101.
    if (!hasUid) f.push_back({"UniqueID", std::to_string(m_nextUid++)});
    if (!hasParent) f.push_back({"ParentUniqueID", "-1"});
    if (!hasBw) f.push_back({"BWGroup", "-1"});
    // The caller's fields come last, and a later value overwrites an earlier one of the same name.
    f.insert(f.end(), more.begin(), more.end());
    return Row(76, f, oldKey);
  }
  CDatabaseMsg& Message() {
    // Emptied first, so repeated calls do not pile up tables. The returned reference is to a
    // member that the next call refills.
    m_message.RemoveAll();
    for (auto& [id, table] : m_tables) m_message.AddTableCopy(table.get());
    return m_message;
  }
  bool Load(CKernelData& server, const std::string& admin = {}) {
    // Old data is cleared, and the administrator number and connected state are set, before the
    // rows arrive.
    server.ResetData();
    server.SetAdminNodeNumber(admin);
    server.SetConnected(true);
    return kdtest::Deliver(server, Message(), 1);
  }
  CBaseData& Table(int16_t id) {
    auto& slot = m_tables[id];
    if (!slot) slot = CreateServerTable(id);
    return *slot;
  }

 private:
  std::map<int16_t, std::unique_ptr<CBaseData>> m_tables;
  CDatabaseMsg m_message;
  int m_nextUid = 100;
};

class CFakeDocument : public IMainTreeDocument {
 public:
  std::vector<CKernelData*> servers;
  int filterId = 1;
  std::string filterName = "Systems in a call";
  std::function<bool(const CNodeSelection&)> passes;
  std::vector<std::pair<std::string, int>> changes;
  std::vector<std::pair<std::string, int>> outdatedChanges;
  std::set<std::string> outdated;  // Numbers
  std::vector<std::string> sounds;
  int sheetRefreshes = 0;
  int menus = 0;
  // Stays 99 until the first menu is tracked.
  int lastGroupState = 99;
  std::vector<int> collectedHints;

  CFakeDocument() { RegisterConsoleStrings(); }

  std::vector<CKernelData*> GetServers() override { return servers; }
  int GetViewFilterId() override { return filterId; }
  std::string GetViewFilterName() override { return filterName; }
  // With no function set, every node passes the filter.
  bool FilterPasses(const CNodeSelection& s) override { return passes ? passes(s) : true; }
  void CollectFilterChanges(CKernelData*, int hint,
                            std::vector<std::pair<std::string, int>>& out) override {
    collectedHints.push_back(hint);
    // Replaces the caller's list, and hands out the same changes on each call until the test
    // clears them.
    out = changes;
  }
  void CollectOutdatedChanges(CKernelData*,
                              std::vector<std::pair<std::string, int>>& out) override {
    out = outdatedChanges;
  }
  bool IsNodeOutdated(CKernelData* server, const uint8_t* row) override {
    return outdated.count(CKernelData::RowText(server->GetTable(76), row, "Number")) != 0;
  }
  void PlayItemSound(const std::string& file) override { sounds.push_back(file); }
  void RefreshPropertySheet(const CNodeSelection&) override { ++sheetRefreshes; }
  unsigned TrackSelectionMenu(const CNodeSelection&, int groupState, int, int) override {
    ++menus;
    lastGroupState = groupState;
    return 0;
  }
};

// Delivers a database message: hint 6, the merge, hint 7.
// Items below `item` that are not where their parent holds them (a wrong row or parent).
inline size_t MisplacedItems(const CTreeItem* item) {
  size_t misplaced = 0;
  for (size_t i = 0; i < item->children.size(); ++i) {
    const CTreeItem* child = item->children[i].get();
    // A child wrong in both row and parent still adds only 1, since the condition is a bool. The
    // item passed in is not checked itself, and 0 means everything below it is in place.
    misplaced += child->row != int(i) || child->parent != item;
    misplaced += MisplacedItems(child);
  }
  return misplaced;
}

inline bool Deliver(CKernelData& server, CMainTree& tree, CDatabaseMsg& msg, int16_t action) {
  std::vector<uint8_t> bytes = kdtest::Wire(msg, action);
  // A message that cannot be parsed returns here, before the tree has seen any hint.
  if (!server.ParseDatabaseMessage(bytes.data(), bytes.size())) return false;
  // Sent while the server still holds the old rows, the last moment the tree can read them.
  tree.OnUpdate(HINT_DB_BEFORE, &server);
  const bool applied = server.ApplyLastMessage();
  // Sent even when the merge fails, so each before hint is paired with an after hint.
  tree.OnUpdate(HINT_DB_AFTER, &server);
  return applied;
}

}  // namespace treetest
