// An addition of SecondaryAliases rows replaces the whole list of each node it names: the
// console's Additional IDs page sends the list whole and never the aliases it removed.

#include "ServerDatabase.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Alias = std::tuple<std::string, std::string, int>;

std::set<Alias> Aliases(CBaseData* table) {
  std::set<Alias> out;
  for (int i = 0; table && i < table->GetRecordCount(); ++i) {
    table->SetCursor(i);
    uint8_t type = 0;
    table->GetByte("AliasType", type);
    out.emplace(table->GetText("Number"), table->GetText("Alias"), type);
  }
  return out;
}

class ServerDatabaseAliases : public ::testing::Test {
 protected:
  void SetUp() override {
    ZlmServerOptions options;
    options.nodes = 6;
    db.Generate(options);
    ASSERT_TRUE(Add({{"2000", "5551", 0}, {"2000", "room", 1}, {"2001", "5561", 0}}));
  }
  CBaseData* Table() { return db.Tables().FindTableById(94); }
  bool Add(const std::vector<Alias>& rows, int16_t action = DB_ADDNEW) {
    CDatabaseMsg changes;
    CBaseData* out = changes.AddEmptyTableCopy(Table());
    for (const auto& [number, alias, type] : rows) {
      out->AddRecord();
      out->SetText("Number", number);
      out->SetText("Alias", alias);
      out->SetByte("AliasType", uint8_t(type));
      out->BuildKeys(true);
    }
    changes.SetAction(action);
    result.RemoveAll();
    ahead.clear();
    return db.Apply(changes, action, result, resultAction, error, &ahead);
  }
  // The aliases announced as deleted ahead of the set's own rows; null: none.
  CBaseData* Removed() {
    for (const ZlmAnnouncement& a : ahead)
      if (a.action == DB_DELETE) return a.rows->FindTableById(94);
    return nullptr;
  }

  CServerDatabase db;
  CDatabaseMsg result;
  std::vector<ZlmAnnouncement> ahead;
  int16_t resultAction = 0;
  std::string error;
};

TEST_F(ServerDatabaseAliases, AnAdditionReplacesTheListOfTheNodesItNames) {
  // 2000 keeps 5551, loses "room", gains 5552; 2001 is not named and keeps its list.
  ASSERT_TRUE(Add({{"2000", "5551", 0}, {"2000", "5552", 0}})) << error;
  EXPECT_EQ(Aliases(Table()),
            (std::set<Alias>{{"2000", "5551", 0}, {"2000", "5552", 0}, {"2001", "5561", 0}}));
  EXPECT_EQ(resultAction, DB_ADDNEW);
  EXPECT_EQ(Aliases(result.FindTableById(94)),
            (std::set<Alias>{{"2000", "5551", 0}, {"2000", "5552", 0}}));
  // What the list lost is announced as deletions.
  EXPECT_EQ(Aliases(Removed()), (std::set<Alias>{{"2000", "room", 1}}));

  // The same list again changes nothing and removes nothing.
  ASSERT_TRUE(Add({{"2000", "5551", 0}, {"2000", "5552", 0}})) << error;
  EXPECT_EQ(Aliases(Removed()), std::set<Alias>{});
  EXPECT_EQ(Table()->GetRecordCount(), 3);
}

TEST_F(ServerDatabaseAliases, ARefusedChangeSetLeavesTheListsAsTheyWere) {
  const std::set<Alias> before = Aliases(Table());
  // One key twice in the new list.
  EXPECT_FALSE(Add({{"2000", "7777", 0}, {"2000", "7777", 0}}));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(Aliases(Table()), before);
  EXPECT_TRUE(ahead.empty());
}

TEST_F(ServerDatabaseAliases, NewRowsOfANewNodeAreOnlyAdded) {
  // A created node's rows are plain additions: a key already there is refused.
  EXPECT_FALSE(Add({{"2000", "5551", 0}}, DB_CREATENEW));
  ASSERT_TRUE(Add({{"2002", "5571", 0}}, DB_CREATENEW)) << error;
  EXPECT_EQ(Aliases(Table()).size(), 4u);
  EXPECT_TRUE(ahead.empty());
}

}  // namespace
