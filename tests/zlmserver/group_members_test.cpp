// A group's members in the stand-in: update rows of HuntingGroups are the group's new member
// list and orders, a deletion row with an empty member empties the group; other groups and
// refused sets stay as they were.

#include "ServerDatabase.h"
#include "ZlmServer.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// "group|member|order" of the table's rows of the group (all groups when empty), sorted.
Rows MembersOf(const CBaseData* table, const std::string& group = {}) {
  // Sorting makes the comparison independent of the order in which the table stores its rows. The
  // const_cast is needed because reading goes through the table's cursor, which is left on the
  // last row afterwards.
  Rows rows;
  CBaseData& t = const_cast<CBaseData&>(*table);
  for (int i = 0; i < t.GetRecordCount(); ++i) {
    t.SetCursor(i);
    int16_t order = 0;
    t.GetShort("HGOrder", order);
    if (!group.empty() && t.GetText("HuntingGroupNumber") != group) continue;
    rows.push_back(t.GetText("HuntingGroupNumber") + "|" + t.GetText("MemberNumber") + "|" +
                   std::to_string(order));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Each test starts from a freshly generated database with groups 6100 and 6900, builds a change
// set with Add and runs it through Apply. The outcome is then read from three places: the stored
// table 58, the result set and the announced list.
class GroupMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ZlmServerOptions options;
    options.nodes = 6;
    db.Generate(options);
    // A second group with a member of its own.
    CDatabaseMsg other, result;
    Add(other, DB_ADDNEW, {{"6900", "2004", 0}});
    // The second group goes in through the same Apply the tests use; it shows whether a change to
    // 6100 spills over into other groups.
    ASSERT_TRUE(Apply(other, DB_ADDNEW, result)) << error;
  }
  CBaseData* Stored() { return db.Tables().FindTableById(58); }
  void Add(CDatabaseMsg& set, int16_t action,
           std::initializer_list<std::tuple<const char*, const char*, int>> rows) {
    // A table already in the set is reused, so repeated calls append rows to it. Otherwise an
    // empty copy of the stored table supplies the field layout. The keys are built last, once the
    // fields they are made from are set.
    CBaseData* table = set.FindTableById(58);
    if (table == nullptr) table = set.AddEmptyTableCopy(Stored());
    for (auto [group, member, order] : rows) {
      table->AddRecord();
      table->SetText("HuntingGroupNumber", group);
      table->SetText("MemberNumber", member);
      table->SetShort("HGOrder", int16_t(order));
      table->BuildKeys(true);
    }
    set.SetAction(action);
  }
  bool Apply(CDatabaseMsg& set, int16_t action, CDatabaseMsg& result) {
    // Cleared first, so that after each call the list holds the announcements of that call alone,
    // not those of SetUp or an earlier set.
    announced.clear();
    return db.Apply(set, action, result, resultAction, error, &announced);
  }

  CServerDatabase db;
  std::vector<ZlmAnnouncement> announced;
  int16_t resultAction = 0;
  std::string error;
};

TEST_F(GroupMembers, UpdateRowsAreTheGroupsNewListAndOrders) {
  ASSERT_EQ(MembersOf(Stored(), "6100"),
            (Rows{"6100|2000|0", "6100|2001|1", "6100|2002|2", "6100|2003|3"}));
  CDatabaseMsg set, result;
  // 2002 moved to the front, 2003 gone, 2000 keeps its place.
  Add(set, DB_UPDATE, {{"6100", "2000", 0}, {"6100", "2002", 1}, {"6100", "2001", 2}});
  ASSERT_TRUE(Apply(set, DB_UPDATE, result)) << error;
  EXPECT_EQ(MembersOf(Stored(), "6100"), (Rows{"6100|2000|0", "6100|2001|2", "6100|2002|1"}));
  EXPECT_EQ(MembersOf(Stored(), "6900"), Rows{"6900|2004|0"});
  // Announced before the set's own rows: what went, then what came.
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(announced[0].action, DB_DELETE);
  // A changed order counts as a row that went and a row that came: 2001 goes from 1 to 2 and 2002
  // from 2 to 1, so both stand in each list. 2003 is only deleted, and 2000, unchanged at 0, is in
  // neither.
  EXPECT_EQ(MembersOf(announced[0].rows->FindTableById(58)),
            (Rows{"6100|2001|1", "6100|2002|2", "6100|2003|3"}));
  EXPECT_EQ(announced[1].action, DB_ADDNEW);
  EXPECT_EQ(MembersOf(announced[1].rows->FindTableById(58)), (Rows{"6100|2001|2", "6100|2002|1"}));
  // The member rows were announced already, so the result must not carry them a second time.
  EXPECT_EQ(result.FindTableById(58), nullptr);
}

TEST_F(GroupMembers, TheRuleBesideTheMembersIsAnOrdinaryUpdate) {
  CDatabaseMsg set, result;
  // A single row is the whole new list: 2000, 2001 and 2002 go, and 2003 moves from order 3 to 0.
  Add(set, DB_UPDATE, {{"6100", "2003", 0}});
  CBaseData* rules = db.Tables().FindTableById(59);
  CBaseData* rule = set.AddEmptyTableCopy(rules);
  for (int i = 0; i < rules->GetRecordCount(); ++i) {
    rules->SetCursor(i);
    if (rules->GetText("HuntingGroupNumber") != "6100") continue;
    // Starts from the stored record and key, so the update differs from the stored rule in the one
    // field set next.
    rule->AddRecord(rules->GetRecord(i), rules->GetKey(i));
    rule->SetByte("HuntingRule", 2);
  }
  ASSERT_TRUE(Apply(set, DB_UPDATE, result)) << error;
  EXPECT_EQ(MembersOf(Stored(), "6100"), Rows{"6100|2003|0"});
  // Unlike the member rows, the rule row is handed back in the result under the update action.
  ASSERT_NE(result.FindTableById(59), nullptr);
  EXPECT_EQ(result.FindTableById(59)->GetRecordCount(), 1);
  EXPECT_EQ(resultAction, DB_UPDATE);
}

TEST_F(GroupMembers, ADeletionRowWithAnEmptyMemberEmptiesItsGroup) {
  CDatabaseMsg set, result;
  Add(set, DB_DELETE, {{"6100", "", 0}});
  ASSERT_TRUE(Apply(set, DB_DELETE, result)) << error;
  EXPECT_TRUE(MembersOf(Stored(), "6100").empty());
  EXPECT_EQ(MembersOf(Stored(), "6900"), Rows{"6900|2004|0"});
  // The consoles hear of the rows that went.
  ASSERT_NE(result.FindTableById(58), nullptr);
  EXPECT_EQ(MembersOf(result.FindTableById(58)),
            (Rows{"6100|2000|0", "6100|2001|1", "6100|2002|2", "6100|2003|3"}));
  // A deletion reports its rows through the result, whereas an update of members uses the
  // announcements.
  EXPECT_TRUE(announced.empty());

  // An empty group emptied again: nothing to do, nothing refused.
  CDatabaseMsg again, nothing;
  Add(again, DB_DELETE, {{"6100", "", 0}});
  EXPECT_TRUE(Apply(again, DB_DELETE, nothing)) << error;
  EXPECT_EQ(nothing.FindTableById(58), nullptr);
}

TEST_F(GroupMembers, RowsWithoutMemberOrGivenTwiceAreRefusedAndChangeNothing) {
  // Taken over all groups, so a refused set that touched 6900 would show up as well.
  const Rows before = MembersOf(Stored());
  const struct {
    const char* name;
    std::vector<std::tuple<const char*, const char*, int>> rows;
  } kCases[] = {
      {"no member", {{"6100", "2000", 0}, {"6100", "", 1}}},
      {"no group", {{"", "2000", 0}}},
      {"twice", {{"6100", "2000", 0}, {"6100", "2000", 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    CDatabaseMsg set, result;
    // Filled by hand because Add takes an initializer list, while the cases keep their rows in
    // vectors.
    CBaseData* table = set.AddEmptyTableCopy(Stored());
    for (auto [group, member, order] : c.rows) {
      table->AddRecord();
      table->SetText("HuntingGroupNumber", group);
      table->SetText("MemberNumber", member);
      table->SetShort("HGOrder", int16_t(order));
      table->BuildKeys(true);
    }
    // The first case also has a valid row, 2000; one bad row must refuse the whole set.
    EXPECT_FALSE(Apply(set, DB_UPDATE, result));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(MembersOf(Stored()), before);
  }
}

TEST_F(GroupMembers, AMemberDeletedTwiceInOneSetIsRefusedAsAnyRowDeletedTwice) {
  const Rows before = MembersOf(Stored());
  CDatabaseMsg set, result;
  Add(set, DB_DELETE, {{"6100", "2001", 1}, {"6100", "2001", 1}});
  // The same row named twice outright is refused, even though the member exists and could be
  // deleted once.
  EXPECT_FALSE(Apply(set, DB_DELETE, result));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(MembersOf(Stored()), before);
  // Beside an emptied group's row, a member named as well is deleted once.
  CDatabaseMsg both, rows;
  Add(both, DB_DELETE, {{"6100", "2001", 1}, {"6100", "", 0}});
  ASSERT_TRUE(Apply(both, DB_DELETE, rows)) << error;
  EXPECT_TRUE(MembersOf(Stored(), "6100").empty());
  // 2001 is covered both by its own row and by the emptied group, yet four rows are reported, not
  // five.
  EXPECT_EQ(MembersOf(rows.FindTableById(58)),
            (Rows{"6100|2000|0", "6100|2001|1", "6100|2002|2", "6100|2003|3"}));
}

// The fuzz target's starting input for group members does what it is meant to: two change
// sets taken, two refused.
TEST(GroupMembersStream, TheFuzzInputReachesTheGroupMemberRows) {
  std::ifstream in(ZLM_SOURCE_DIR "/fuzz/corpus/zlmserver_message_fuzz/login_group_members",
                   std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  ASSERT_FALSE(bytes.empty());
  ZlmServerOptions options;
  options.address = "127.0.0.26";
  options.port = 0;
  options.nodes = 2;
  options.resettable = true;
  CZlmServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  // Feeds the whole file to the server as one byte stream; what the server made of it is then read
  // from its record.
  server.ServeBytes(bytes.data(), bytes.size());
  const std::string recorded = server.Control("recorded");
  EXPECT_NE(recorded.find("[change tables 58:2]"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[change tables 58:1]"), std::string::npos) << recorded;
  // The search for an update starts at the first "change 3 ", so one recorded before that point
  // doesn't fail the test.
  EXPECT_EQ(recorded.find("change 2 ", recorded.find("change 3 ")), std::string::npos)
      << "the refused update sets are not recorded as changes: " << recorded;
}

}  // namespace
