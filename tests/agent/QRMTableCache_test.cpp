/*
 * Checks the agent's in-memory copy of the server tables and the classes that work on it. Small
 * table messages are built by the helpers and merged into a cache; the tests then read the cached
 * rows, the change records derived from a message, or the record sets that let a caller edit a row
 * without touching the cache. The template tests work one step earlier, on a message before it is
 * merged, because deriving numbers can remove rows from it. Tables match by id and layout, rows by
 * their key field.
 */
#include "CNodeStatus.h"
#include "QRMTableCache.h"
#include "QRMTemplateNumbers.h"
#include "RecordStateTracker.h"

#include "TableFixtures.h"
#include "messages/CDistributionStatusMsg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Number is the key, so a deletion or update finds its node by number and not by UniqueID.
CBaseData* NodeTable(CDatabaseMsg& message) {
  auto* table = new FixedTable(76, "NodeBase");
  table->AddField("Number", 33, FT_TEXT, 1, 0);
  table->AddField("Description", 33, FT_TEXT, 0, 0);
  table->AddField("NodeTypeMask", 8, FT_INT64, 0, 0);
  table->AddField("UniqueID", 4, FT_INT32, 0, 0);
  return message.AddTable(table);
}

void AddNodeRow(CBaseData& t, const char* number, const char* description, int64_t mask,
                int32_t uid) {
  t.AddRecord();
  t.SetText("Number", number);
  t.SetText("Description", description);
  t.SetInt64("NodeTypeMask", mask);
  t.SetLong("UniqueID", uid);
  // The keys are built after the fields are set, because the key value comes from the row.
  t.BuildKeys(true);
}

CBaseData* GroupTable(CDatabaseMsg& message) {
  auto* table = new FixedTable(48, "Groups");
  table->AddField("Name", 33, FT_TEXT, 1, 0);
  table->AddField("Number", 33, FT_TEXT, 0, 0);
  return message.AddTable(table);
}

void AddGroupRow(CBaseData& t, const char* name, const char* number) {
  t.AddRecord();
  t.SetText("Name", name);
  t.SetText("Number", number);
  t.BuildKeys(true);
}

// Table 5 "Items": Key int32 (key), Text text 33, Value int32.
CBaseData* ItemTable(CDatabaseMsg& message, bool otherLayout = false) {
  // The other layout keeps id, name and field names and only narrows Value from four bytes to two,
  // so nothing but the field's type and size can give it away.
  auto* table = new FixedTable(5, "Items");
  table->AddField("Key", 4, FT_INT32, 1, 0);
  table->AddField("Text", 33, FT_TEXT, 0, 0);
  table->AddField("Value", otherLayout ? 2 : 4, otherLayout ? FT_INT16 : FT_INT32, 0, 0);
  return message.AddTable(table);
}

void AddItem(CBaseData& t, int32_t key, const char* text, int32_t value) {
  t.AddRecord();
  t.SetLong("Key", key);
  t.SetText("Text", text);
  t.SetLong("Value", value);
  t.BuildKeys(true);
}

// Callers mostly use the result as a temporary that ends with the statement, so the cache and its
// change records must not keep pointers into it.
std::unique_ptr<CDatabaseMsg> Items(int16_t action,
                                    std::vector<std::tuple<int32_t, const char*, int32_t>> rows) {
  auto message = std::make_unique<CDatabaseMsg>();
  message->SetAction(action);
  CBaseData* table = ItemTable(*message);
  for (auto& [key, text, value] : rows) AddItem(*table, key, text, value);
  return message;
}

// Returns -1 for a missing key, so no test row may use -1 as its value. The search moves the
// table's cursor.
int32_t ValueOf(CBaseData& table, int32_t key) {
  for (int i = 0; i < table.GetRecordCount(); ++i) {
    table.SetCursor(i);
    int32_t k = 0, v = 0;
    table.GetLong("Key", k);
    if (k == key) {
      table.GetLong("Value", v);
      return v;
    }
  }
  return -1;
}

// The first message creates the table and its record set. The second shares key 2 with it, so that
// row is replaced and only key 3 is new: three rows, not four, and still one record set.
TEST(QRMTableCache, AdditionAddsReplacesAndCreatesRecordSets) {
  QRMTableCache cache;
  EXPECT_TRUE(cache.MergeAddition(*Items(DB_ADDNEW, {{1, "a", 10}, {2, "b", 20}})));
  ASSERT_NE(cache.FindTable("Items"), nullptr);
  EXPECT_EQ(cache.RecordSets().size(), 1u);
  EXPECT_FALSE(cache.RecordSets()[0]->IsReadOnly());
  EXPECT_TRUE(cache.MergeAddition(*Items(DB_ADDNEW, {{2, "B", 21}, {3, "c", 30}})));
  // The cast selects the lookup by table id instead of by name.
  CBaseData& table = *cache.FindTable(int16_t(5));
  EXPECT_EQ(table.GetRecordCount(), 3);
  EXPECT_EQ(ValueOf(table, 2), 21);
  EXPECT_EQ(ValueOf(table, 3), 30);
  EXPECT_EQ(cache.RecordSets().size(), 1u);
}

// Updates and deletions that find nothing to act on still succeed. An update never creates a table
// or a row, and deleting the unknown key 7 leaves the count to key 1 alone, from 2 to 1.
TEST(QRMTableCache, UpdateAndDeletionRules) {
  QRMTableCache cache;
  EXPECT_TRUE(cache.MergeUpdate(*Items(DB_UPDATE, {{1, "a", 10}})));
  EXPECT_EQ(cache.FindTable("Items"), nullptr);  // not cached: nothing
  cache.MergeAddition(*Items(DB_ADDNEW, {{1, "a", 10}, {2, "b", 20}}));
  EXPECT_TRUE(cache.Merge(*Items(DB_UPDATE, {{2, "b", 22}, {9, "x", 90}})));
  // The reference is used again after the deletion, so merging has to change the cached table in
  // place.
  CBaseData& table = *cache.FindTable("Items");
  EXPECT_EQ(table.GetRecordCount(), 2);
  EXPECT_EQ(ValueOf(table, 2), 22);
  EXPECT_EQ(ValueOf(table, 9), -1);  // unknown keys in an update are ignored
  EXPECT_TRUE(cache.Merge(*Items(DB_DELETE, {{1, "", 0}, {7, "", 0}})));
  EXPECT_EQ(table.GetRecordCount(), 1);
  EXPECT_EQ(ValueOf(table, 1), -1);
}

// The well-formed node table comes first in the message and the mismatched one second. In the
// addition case the node table would be cached if tables were merged one by one, so all layouts
// have to be checked before the first merge.
TEST(QRMTableCache, OtherLayoutIsRefusedAndNothingMerged) {
  QRMTableCache cache;
  cache.MergeAddition(*Items(DB_ADDNEW, {{1, "a", 10}}));
  for (int16_t action : {DB_ADDNEW, DB_UPDATE, DB_DELETE}) {
    CDatabaseMsg message;
    message.SetAction(action);
    CBaseData* good = NodeTable(message);
    AddNodeRow(*good, "100", "", 0x4000, 7);
    CBaseData* bad = ItemTable(message, true);
    bad->AddRecord();
    bad->SetLong("Key", 1);
    bad->BuildKeys(true);
    std::string error;
    EXPECT_FALSE(cache.Merge(message, &error)) << action;
    // The error text has to name the table that did not match.
    EXPECT_NE(error.find("Items"), std::string::npos);
    EXPECT_EQ(cache.FindTable("NodeBase"), nullptr);
    EXPECT_EQ(ValueOf(*cache.FindTable("Items"), 1), 10);
  }
}

// A status message names its node by number, while the cache keeps the status by uid. The node row
// must therefore be cached first: it is what turns "2000" into 41.
TEST(QRMTableCache, DeletingANodeDropsItsStatus) {
  QRMTableCache cache;
  CDatabaseMsg nodes;
  nodes.SetAction(DB_ADDNEW);
  AddNodeRow(*NodeTable(nodes), "2000", "desk", 0x4000, 41);
  cache.Merge(nodes);
  CDistributionStatusMsg push;
  push.nodeNumber = "2000";
  push.stateWord = 0x400;
  std::vector<uint8_t> bytes = push.Build();
  int32_t uid = 0;
  ASSERT_TRUE(cache.ApplyDistributionStatus(bytes.data(), bytes.size(), uid));
  EXPECT_EQ(uid, 41);
  ASSERT_NE(cache.FindNodeStatus(41), nullptr);
  EXPECT_EQ(cache.FindNodeStatus(41)->GetStateWord(), 0x400u);
  push.nodeNumber = "9999";  // unknown node: nothing kept
  bytes = push.Build();
  EXPECT_FALSE(cache.ApplyDistributionStatus(bytes.data(), bytes.size(), uid));
  EXPECT_FALSE(cache.ApplyDistributionStatus(bytes.data(), 10, uid));
  CDatabaseMsg deletion;
  deletion.SetAction(DB_DELETE);
  // Only the number has to match here; description and mask of a deletion row carry nothing.
  AddNodeRow(*NodeTable(deletion), "2000", "", 0, 41);
  cache.Merge(deletion);
  EXPECT_EQ(cache.FindNodeStatus(41), nullptr);
  EXPECT_EQ(cache.GetNodeStatusCount(), 0u);
}

std::vector<std::string> FieldNames(CBaseData& t) {
  std::vector<std::string> names;
  for (const auto& f : t.GetFields()) names.push_back(f.name);
  return names;
}

// For an update of a single row the change record is reduced to the key and the fields that differ
// from the cached row, which is why the cache is filled first.
TEST(QRMTableCache, ChangeRecords) {
  QRMTableCache cache;
  cache.MergeAddition(*Items(DB_ADDNEW, {{1, "a", 10}, {2, "b", 20}}));

  // The text is still "a" and the value goes from 10 to 11, so Key and Value remain and Text is
  // dropped.
  auto changed = cache.BuildChangeRecord(*Items(DB_UPDATE, {{1, "a", 11}}));
  EXPECT_EQ(changed->kind, QRM_CHANGE_UPDATE);
  CBaseData* t = changed->light->FindTable("Items");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetTableId(), 5);
  EXPECT_EQ(FieldNames(*t), (std::vector<std::string>{"Key", "Value"}));
  t->SetCursor(0);
  int32_t value = 0;
  EXPECT_TRUE(t->GetLong("Value", value));
  EXPECT_EQ(value, 11);

  // Nothing differs from the cached row, so only the key is left, which still tells which row was
  // meant.
  auto same = cache.BuildChangeRecord(*Items(DB_UPDATE, {{2, "b", 20}}));
  EXPECT_EQ(FieldNames(*same->light->FindTable("Items")), (std::vector<std::string>{"Key"}));

  // With two rows the changed fields could differ from row to row, and all three columns are kept.
  auto several = cache.BuildChangeRecord(*Items(DB_UPDATE, {{1, "a", 1}, {2, "b", 2}}));
  EXPECT_EQ(FieldNames(*several->light->FindTable("Items")).size(), 3u);
  EXPECT_EQ(several->light->FindTable("Items")->GetRecordCount(), 2);

  auto added = cache.BuildChangeRecord(*Items(DB_ADDNEW, {{5, "e", 50}}));
  EXPECT_EQ(added->kind, QRM_CHANGE_ADDITION);
  EXPECT_EQ(added->light->FindTable("Items")->GetRecordCount(), 1);
  EXPECT_TRUE(added->light->RecordSets().empty());
  EXPECT_EQ(cache.BuildChangeRecord(*Items(DB_DELETE, {{5, "", 0}}))->kind, QRM_CHANGE_DELETION);
  EXPECT_EQ(cache.BuildChangeRecord(*Items(DB_REFRESH, {}))->kind, QRM_CHANGE_OTHER);
  // Building a change record merges nothing.
  EXPECT_EQ(ValueOf(*cache.FindTable("Items"), 1), 10);
}

// A missing exception is reported without ending the test, so the later steps still run.
// Exceptions of other types are not caught here.
void ExpectThrows(const std::function<void()>& call, int32_t code, const std::string& text) {
  try {
    call();
    ADD_FAILURE() << "no DBException, expected code " << code;
  } catch (const DBException& e) {
    EXPECT_EQ(e.GetCode(), code);
    EXPECT_EQ(e.GetText(), text);
  }
}

// The steps build on each other: each one leaves the record set in the state that the next
// expected code depends on, so they cannot be reordered freely.
TEST(RecordStateTracker, EveryExceptionCodeWithItsText) {
  QRMTableCache cache;
  cache.MergeAddition(*Items(DB_ADDNEW, {{1, "a", 10}}));
  RecordStateTracker& rs = *cache.RecordSets()[0];
  CBaseData& table = *cache.FindTable("Items");
  // The Text field is 33 bytes wide including the terminator: 33 characters no longer fit, 32 just
  // do.
  const std::string text33(33, 'x');
  const std::string text32(32, 'y');
  const int32_t one = 1;
  rs.MoveFirst();
  ExpectThrows([&] { rs.SetField(1, text33.c_str()); }, 11, "Field name is Text");
  ExpectThrows([&] { rs.SetField("Key", &one); }, 10, "You cannot change key field values");
  // The edit goes into a copy in the changed set. GetFieldValue reads that copy, while the cached
  // row keeps its "a".
  rs.SetField(1, text32.c_str());
  EXPECT_EQ(rs.GetState(), RS_UPDATED);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rs.GetFieldValue(1))), text32);
  table.SetCursor(0);
  EXPECT_EQ(table.GetText("Text"), "a");  // the cached row is untouched

  // Emptying the changed set behind the record set's back is the way to reach the internal error,
  // as the state still says that a changed row exists.
  rs.GetChangedSet()->RemoveAll();
  ExpectThrows([&] { rs.SetField(2, &one); }, 14,
               "Record state is RS_UPDATED and changed set not found (internal)");
  rs.AddNew();
  EXPECT_EQ(rs.GetState(), RS_ADDED);
  rs.SetField("Key", &one);  // a new record takes its key
  rs.GetChangedSet()->RemoveAll();
  ExpectThrows([&] { rs.SetField(2, &one); }, 14,
               "Record state is RS_ADDED and changed set not found (internal)");

  // Moving back to the first row leaves the added record behind, so that Delete acts on the cached
  // row.
  rs.MoveFirst();
  rs.Delete();
  EXPECT_EQ(rs.GetState(), RS_DELETED);
  ExpectThrows([&] { rs.SetField(2, &one); }, 8, "Trying to update a field of a deleted record ?!");

  // The table has a single row, so one step reaches the end. Stepping further and asking for a
  // field name there fail with different codes.
  rs.MoveNext();
  EXPECT_TRUE(rs.IsEOF());
  ExpectThrows([&] { rs.MoveNext(); }, 7, "MoveNext called in EOF state");
  ExpectThrows([&] { rs.GetFieldName(0); }, 6, "");

  // The code is the same as for changing a key field, but here without a text.
  RecordStateTracker readOnly(cache, table, true);
  ExpectThrows([&] { readOnly.SetField(2, &one); }, 10, "");

  // The cache gives up its own record sets here, so only the local one is used afterwards. It
  // reports that its table is gone.
  cache.Empty();
  EXPECT_TRUE(cache.RecordSets().empty());
  ExpectThrows([&] { readOnly.MoveFirst(); }, 5, "");
  EXPECT_STREQ(RecordStateTracker::StateName(7), "Unknown");
}

TEST(RecordStateTracker, ChangedSetCopyIsTheRowOfItsKey) {
  auto cached = Items(DB_ADDNEW, {{1, "a", 10}, {2, "b", 20}, {3, "c", 30}});
  CBaseData& source = *cached->GetTable(0);
  CDatabaseMsg set;
  // Reads Value straight from the row bytes at the source table's offset, which works because the
  // copy has the same row layout.
  auto valueOf = [&](const uint8_t* row) {
    return int32_t(FieldIntValue(row + source.GetFieldOffset(2), 4, false));
  };
  // Appended after another row, the copy is the appended row, not the table's first.
  ASSERT_NE(RecordStateTracker::CopyIntoChangedSet(set, source, 0, false), nullptr);
  const uint8_t* copy = RecordStateTracker::CopyIntoChangedSet(set, source, 2, false);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(valueOf(copy), 30);
  // Present already: that row, or a fresh copy in its place.
  EXPECT_EQ(valueOf(RecordStateTracker::CopyIntoChangedSet(set, source, 2, false)), 30);
  // Key 1 is already in the set, so the fresh copy takes that row's place and the count below
  // stays at two.
  EXPECT_EQ(valueOf(RecordStateTracker::CopyIntoChangedSet(set, source, 0, true)), 10);
  EXPECT_EQ(set.GetTable(0)->GetRecordCount(), 2);
}

// The uids count up from 100 in row order. The message comes from the caller and is only filled
// here.
CDatabaseMsg& WithNodes(CDatabaseMsg& m,
                        std::vector<std::tuple<const char*, const char*, int64_t>> rows) {
  m.SetAction(DB_ADDNEW);
  CBaseData* t = NodeTable(m);
  int32_t uid = 100;
  for (auto& [number, description, mask] : rows) AddNodeRow(*t, number, description, mask, uid++);
  return m;
}

int NodeRows(CDatabaseMsg& m) { return m.FindTableByName("NodeBase")->GetRecordCount(); }

// A node row described as "Template" names a kind, and the Groups row of that name supplies its
// number. Case does not matter: "DeskTop", "desktop" and "DESKTOP" all meet. The callback gets the
// kind's id each time a number is derived.
TEST(QRMTemplateNumbers, TemplateWithAGroupRowLeavesTheMessage) {
  CDatabaseMsg m;
  WithNodes(m, {{"DeskTop", "Template", 0x4000}, {"2000", "desk", 0x4000}});
  AddGroupRow(*GroupTable(m), "desktop", "G7");
  QRMTemplateNumbers numbers;
  std::vector<int32_t> calls;
  numbers.Derive(m, [&](int32_t id) { calls.push_back(id); });
  EXPECT_EQ(numbers.GetNumber(1), "G7");
  EXPECT_EQ(numbers.GetKind(1).name, "DeskTop");
  EXPECT_EQ(NodeRows(m), 1);  // the template row is out, the ordinary node stays
  EXPECT_EQ(calls, std::vector<int32_t>{1});
  // A later Groups row with the kind's name renumbers it.
  CDatabaseMsg later;
  later.SetAction(DB_UPDATE);
  AddGroupRow(*GroupTable(later), "DESKTOP", "G8");
  // This message has no node table, so the kind must be remembered from the first call.
  numbers.Derive(later, [&](int32_t id) { calls.push_back(id); });
  EXPECT_EQ(numbers.GetNumber(1), "G8");
  EXPECT_EQ(calls, (std::vector<int32_t>{1, 1}));
}

// Without a Groups row there is no number to take, so the row is left in the message and no pair
// is recorded.
TEST(QRMTemplateNumbers, TemplateWithoutAGroupRowStays) {
  CDatabaseMsg m;
  WithNodes(m, {{"Quill", "Template", 0x10000}});
  QRMTemplateNumbers numbers;
  numbers.Derive(m, nullptr);
  EXPECT_EQ(NodeRows(m), 1);
  EXPECT_TRUE(numbers.Pairs().empty());
}

// These rows are not templates, so each supplies its own number for its kind and stays in the
// message. The row for kind 2 comes first, yet the callback reports 8 before 2.
TEST(QRMTemplateNumbers, FirstOfItsKindOrdinaryNodeIsKept) {
  CDatabaseMsg m;
  WithNodes(m, {{"3001", "agent node", 0x80000}, {"7300", "bridge", 0x4000000}});
  QRMTemplateNumbers numbers;
  std::vector<int32_t> calls;
  numbers.Derive(m, [&](int32_t id) { calls.push_back(id); });
  EXPECT_EQ(NodeRows(m), 2);
  // Numbers are still derived as for any first row, from the last kind to the first.
  EXPECT_EQ(calls, (std::vector<int32_t>{8, 2}));
  EXPECT_EQ(numbers.GetNumber(2), "3001");
  EXPECT_EQ(numbers.GetKind(3).name, "agent node");
  // Merging after the derivation shows that both nodes really reach the cache.
  QRMTableCache cache;
  cache.Merge(m);
  EXPECT_EQ(cache.FindTable("NodeBase")->GetRecordCount(), 2);
}

}  // namespace
