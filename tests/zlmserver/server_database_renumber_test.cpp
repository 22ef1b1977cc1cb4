// Change sets that move Numbers: rows named by their keys as they stood before the change
// set, aliases carried along, and two nodes with one Number refused.

#include "ServerDatabase.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string TextOf(CBaseData* table, const std::string& key, const char* keyField,
                   const char* field) {
  for (int i = 0; i < table->GetRecordCount(); ++i) {
    table->SetCursor(i);
    if (table->GetText(keyField) == key) return table->GetText(field);
  }
  return "<none>";
}

// Six generated nodes take the Numbers 2000 to 2005, so 2006 is free as a target and 2002 is
// taken.
class ServerDatabaseRenumber : public ::testing::Test {
 protected:
  void SetUp() override {
    ZlmServerOptions options;
    options.nodes = 6;
    db.Generate(options);
  }

  // NodeBase rows (old key kept) with new Numbers, and their H323 rows with new aliases.
  void Renumber(const std::vector<std::pair<std::string, std::string>>& moves,
                CDatabaseMsg& changes) {
    // The database's own tables are only read here. Every "from" is therefore matched against the
    // Numbers before the change, whatever the order of the moves.
    CBaseData* nodes = db.Tables().FindTableById(76);
    CBaseData* h323 = db.Tables().FindTableById(49);
    CBaseData* outNodes = changes.AddEmptyTableCopy(nodes);
    CBaseData* outH323 = changes.AddEmptyTableCopy(h323);
    for (const auto& [from, to] : moves) {
      for (int i = 0; i < nodes->GetRecordCount(); ++i) {
        nodes->SetCursor(i);
        if (nodes->GetText("Number") != from) continue;
        // The row is copied with its present key, and BuildKeys is deliberately not called after
        // the new Number is set. The key still says 2000 while the record says 2001, which is how
        // the server learns which row is meant.
        outNodes->AddRecord(nodes->GetRecord(i), nodes->GetKey(i));
        outNodes->SetText("Number", to);
      }
      for (int i = 0; i < h323->GetRecordCount(); ++i) {
        h323->SetCursor(i);
        if (h323->GetText("Number") != from) continue;
        outH323->AddRecord(h323->GetRecord(i), h323->GetKey(i));
        // Only the alias is changed; Number keeps its old value, so it is left to Apply to carry
        // the row to the node's new Number.
        outH323->SetText("Alias", to);
      }
    }
    changes.SetAction(DB_UPDATE);
  }

  CServerDatabase db;
};

TEST_F(ServerDatabaseRenumber, ShiftedNumbersReachTheirOwnRows) {
  CBaseData* nodes = db.Tables().FindTableById(76);
  const std::string d0 = TextOf(nodes, "2000", "Number", "Description");
  const std::string d1 = TextOf(nodes, "2001", "Number", "Description");
  ASSERT_NE(d0, "<none>");
  ASSERT_EQ(TextOf(nodes, "2006", "Number", "Description"), "<none>");
  CDatabaseMsg changes, result;
  // The moves form a chain: 2000 takes the Number that 2001 gives up. If rows were looked up again
  // after the first move, the second could catch the row that had just become 2001 and carry it on
  // to 2006.
  Renumber({{"2000", "2001"}, {"2001", "2006"}}, changes);
  int16_t action = 0;
  std::string error;
  ASSERT_TRUE(db.Apply(changes, DB_UPDATE, result, action, error)) << error;
  // Fetched again so that the checks do not depend on the table pointer from before Apply still
  // being valid.
  nodes = db.Tables().FindTableById(76);
  CBaseData* h323 = db.Tables().FindTableById(49);
  EXPECT_EQ(TextOf(nodes, "2001", "Number", "Description"), d0);
  EXPECT_EQ(TextOf(nodes, "2006", "Number", "Description"), d1);
  EXPECT_EQ(TextOf(nodes, "2000", "Number", "Description"), "<none>");
  // Each alias row follows its own node, once.
  EXPECT_EQ(TextOf(h323, "2001", "Number", "Alias"), "2001");
  // The lookup is by Number and the value is the alias, so this holds only if both moved to 2006
  // together.
  EXPECT_EQ(TextOf(h323, "2006", "Number", "Alias"), "2006");
  EXPECT_EQ(TextOf(h323, "2000", "Number", "Alias"), "<none>");
}

TEST_F(ServerDatabaseRenumber, TwoNodesWithOneNumberAreRefused) {
  CDatabaseMsg changes, result;
  // 2002 belongs to a node that the change set does not mention, so the clash can be found only by
  // looking at the stored rows as well as the submitted ones.
  Renumber({{"2000", "2002"}}, changes);
  int16_t action = 0;
  std::string error;
  EXPECT_FALSE(db.Apply(changes, DB_UPDATE, result, action, error));
  EXPECT_EQ(error, "Number 2002 would be used by more than one node");
  CBaseData* nodes = db.Tables().FindTableById(76);
  EXPECT_NE(TextOf(nodes, "2000", "Number", "Description"), "<none>");
  // A refused set must give back no rows, just as it must leave node 2000 in place above.
  EXPECT_EQ(result.GetTableCount(), 0);
}

}  // namespace
