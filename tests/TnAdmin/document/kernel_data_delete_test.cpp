// Delete messages against a node table large enough for the key index, with duplicate
// numbers: the rows go as one-by-one deletion would take them, whether the message is
// carried as a batch or (the cascade coming back to NodeBase) row by row.
#include "CKernelData.h"
#include "KernelDataFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kdtest::Deliver;
using kdtest::Node;

DB_RELATION_ENTRY Rel(int32_t table, const char* field, int32_t related, const char* relatedField,
                      uint8_t isKey) {
  DB_RELATION_ENTRY r{};
  r.tableId = table;
  std::strcpy(r.fieldName, field);
  r.relatedTableId = related;
  std::strcpy(r.relatedFieldName, relatedField);
  r.relatedIsKey = isKey;
  return r;
}

std::vector<std::string> Column(CBaseData* table, const char* field) {
  std::vector<std::string> out;
  for (int i = 0; i < table->GetRecordCount(); ++i)
    out.push_back(CKernelData::RowText(table, table->GetRecord(i), field));
  return out;
}

TEST(KernelDataDelete, DuplicateNumbersGoLastFirstAndTheIndexStaysInStep) {
  const struct {
    const char* name;
    std::vector<DB_RELATION_ENTRY> relations;
    std::vector<int> gone;  // of the first 20 rows
    const char* left2005;
  } cases[] = {
      {"batched", {Rel(kNodeBaseTableId, "Number", kGroupsTableId, "Number", 0)}, {10}, "Desk 5"},
      // Through the cycle each deleted number takes one more node row holding it.
      {"row by row",
       {Rel(kNodeBaseTableId, "Number", kGroupsTableId, "Number", 0),
        Rel(kGroupsTableId, "Number", kNodeBaseTableId, "Number", 1)},
       {5, 10},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CKernelData server;
    server.SetUserName("nobody");
    server.ResetData();
    std::vector<Node> nodes;
    for (int i = 0; i < 20; ++i)
      nodes.push_back({std::to_string(2000 + i), "Desk " + std::to_string(i)});
    nodes.push_back({"2005", "second 2005"});
    nodes.push_back({"2005", "third 2005"});
    nodes.push_back({"DESK", "upper"});
    CDatabaseMsg load;
    kdtest::NodeTable(load, nodes);
    // The cascade reaches group rows in the middle of their table.
    for (auto [name, number] : {std::pair{"A", "2001"},
                                {"Tens", "2010"},
                                {"B", "2002"},
                                {"Again", "2010"},
                                {"D", "2003"}})
      kdtest::AddGroup(load, name, number);
    ASSERT_TRUE(Deliver(server, load, DB_ADDNEW));
    server.GetTables()->SetRelations(c.relations.data(), int(c.relations.size()));
    CBaseData* table = server.GetTable(kNodeBaseTableId);
    ASSERT_EQ(server.GetTables()->CanBatchDeletes(kNodeBaseTableId), c.relations.size() == 1);
    // The last duplicate answers a look-up.
    EXPECT_EQ(kdtest::Text(server, "2005", kNodeBaseTableId, "Description"), "third 2005");
    server.NodeStatusAt("2010");

    CDatabaseMsg remove;
    kdtest::NodeTable(remove, {{"2005"}, {"2010"}, {"desk"}, {"9999"}, {"2005"}});
    ASSERT_TRUE(Deliver(server, remove, DB_DELETE));
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i)
      if (std::find(c.gone.begin(), c.gone.end(), i) == c.gone.end())
        expected.push_back("Desk " + std::to_string(i));
    EXPECT_EQ(Column(table, "Description"), expected);
    EXPECT_EQ(Column(server.GetTable(kGroupsTableId), "Name"),
              (std::vector<std::string>{"A", "B", "D"}));
    EXPECT_EQ(kdtest::Text(server, "D", kGroupsTableId, "Number"), "2003");
    EXPECT_EQ(server.FindNodeStatus("2010"), nullptr);

    // Look-ups and updates after the deletions find the moved rows.
    EXPECT_EQ(kdtest::Text(server, "2005", kNodeBaseTableId, "Description"), c.left2005);
    EXPECT_EQ(kdtest::Text(server, "2019", kNodeBaseTableId, "Description"), "Desk 19");
    CDatabaseMsg update;
    kdtest::NodeTable(update, {{"2019", "renamed"}, {"2011", "also renamed"}});
    ASSERT_TRUE(Deliver(server, update, DB_UPDATE));
    const int shift = int(c.gone.size());
    EXPECT_EQ(CKernelData::RowText(table, table->GetRecord(19 - shift), "Description"), "renamed");
    EXPECT_EQ(CKernelData::RowText(table, table->GetRecord(11 - shift), "Description"),
              "also renamed");
    EXPECT_EQ(server.FindRecord("desk", kNodeBaseTableId), nullptr);
  }
}

}  // namespace
