// The stand-in's demo database as the console receives it at login (one added message
// with every table, hints 6 and 7 around the merge).

#include "DemoDatabase.h"
#include "GoldenFixture.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace treetest;

// A tree over one connected server that receives the demo of the given size.
class MainTreeDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    server.ResetData();
    server.SetConnected(true);
    document.servers = {&server};
    tree.Fill();
  }
  bool Load(int nodes) {
    ZlmServerOptions options;
    options.nodes = nodes;
    CDatabaseMsg demo;
    CDemoDatabase::Build(options, demo);
    server.ResetData();
    return Deliver(server, tree, demo, 1);
  }

  CKernelData server;
  CFakeDocument document;
  CMainTree tree{&document};
};

TEST_F(MainTreeDemo, FirstLoadFillsEveryFolder) {
  ASSERT_TRUE(Load(60));
  const std::string dump = tree.Dump();
  // No folder is left without children.
  std::function<void(const CTreeItem*)> check = [&](const CTreeItem* item) {
    for (const auto& c : item->children) {
      if (c->IsFolder()) {
        EXPECT_FALSE(c->children.empty()) << c->caption;
      }
      check(c.get());
    }
  };
  check(tree.Root());
  EXPECT_GT(tree.ItemCount(), 60u) << dump;
}

// Every demo endpoint names a bandwidth group, so each one shows below it as well, also when
// the demo holds more endpoints than the gap below the infrastructure's numbers.
TEST_F(MainTreeDemo, EveryEndpointStandsBelowItsBandwidthGroup) {
  const int nodes = 4500;
  ASSERT_TRUE(Load(nodes));
  std::istringstream lines(tree.Dump());
  int below = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find("/ Bandwidth Groups / ") != std::string::npos &&
        line.find("/ Endpoint ") != std::string::npos)
      ++below;
  EXPECT_EQ(below, nodes);
}

// A node's two items (in its folder and below its bandwidth group) show the same texts and
// images, and each owns its data.
TEST_F(MainTreeDemo, BandwidthGroupItemsMatchTheirFirstItem) {
  ASSERT_TRUE(Load(300));
  std::map<std::pair<std::string, ItemType>, std::vector<const CTreeItem*>> byKey;
  std::function<void(const CTreeItem*)> walk = [&](const CTreeItem* item) {
    for (const auto& c : item->children) {
      if (!c->Key().empty()) byKey[{c->Key(), c->Type()}].push_back(c.get());
      walk(c.get());
    }
  };
  walk(tree.Root());
  int pairs = 0;
  for (const auto& [key, items] : byKey) {
    for (size_t i = 1; i < items.size(); ++i) {
      const CTreeItem* a = items.front();
      const CTreeItem* b = items[i];
      EXPECT_EQ(a->caption, b->caption) << key.first;
      EXPECT_EQ(a->param->m_numberText, b->param->m_numberText) << key.first;
      EXPECT_EQ(a->param->m_stateText, b->param->m_stateText) << key.first;
      EXPECT_EQ(a->param->m_uniqueId, b->param->m_uniqueId) << key.first;
      EXPECT_EQ(a->image, b->image) << key.first;
      EXPECT_EQ(a->overlay, b->overlay) << key.first;
      EXPECT_EQ(a->stateImage, b->stateImage) << key.first;
      EXPECT_NE(a->param.get(), b->param.get()) << key.first;
      ++pairs;
    }
  }
  EXPECT_GE(pairs, 300);
}

// The first fill places a server's rows in bulk, with its own memos and short cuts. The same
// rows inserted one by one outside it, then sorted, give the same tree: the golden database
// (bandwidth-group members before their group, parent devices, zones), the same with groups
// ahead of their members and a nested group, and the demo.
TEST(MainTreeBulkFill, GivesTheTreeOfRowByRowInsertion) {
  auto rowByRow = [](CKernelData& server, CFakeDocument& document) {
    CMainTree tree(&document);
    CTreeItem* serverItem = tree.InsertServerItem(&server);
    const CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    for (int i = 0; i < nodes->GetRecordCount(); ++i)
      tree.InsertNodeItem(&server, nodes->GetRecord(i), serverItem);
    tree.SortChildren(serverItem, true, true);
    tree.InsertLoginRequests(&server, server.GetTable(71));
    tree.FormatNodeStatus(serverItem, false);
    return tree.Dump();
  };
  auto compare = [&](CKernelData& server, const char* what) {
    CFakeDocument document;
    document.servers = {&server};
    CMainTree tree(&document);
    tree.Fill();
    const std::string bulk = tree.Dump();
    EXPECT_EQ(bulk, rowByRow(server, document)) << what;
    // Every item knows its place among its parent's children after the sort.
    EXPECT_EQ(MisplacedItems(tree.Root()), 0u) << what;
    return bulk;
  };
  {
    CKernelData server;
    ASSERT_TRUE(LoadGoldenServer(server));
    compare(server, "golden");
  }
  {
    CKernelData server;
    CTables tables;
    tables.Row(97, {{"SysName", "Zlm Order"}});
    tables.Node("9600", "BW Ahead", 1ull << 53, {{"UniqueID", "600"}});
    tables.Node("9601", "BW Nested", 1ull << 53, {{"UniqueID", "601"}, {"ParentUniqueID", "600"}});
    // Desks of a zone whose row comes later: the zone first stands below the group as their
    // parent device, then comes as a member itself.
    for (int i = 0; i < 6; ++i)
      tables.Node(std::to_string(2100 + i), "Desk " + std::to_string(i), 0x200,
                  {{"StrIPAddress", "10.0.1." + std::to_string(i)},
                   {"BWGroup", i % 2 ? "600" : "601"},
                   {"ParentUniqueID", i < 3 ? "610" : "-1"}});
    tables.Node("6000", "Zone Late", 0x4, {{"UniqueID", "610"}, {"BWGroup", "600"}});
    // Two services of one gateway in one group: the second finds the gateway the first put
    // there.
    tables.Node("7000", "Gateway", 0x80000000, {{"UniqueID", "700"}});
    tables.Node("7001", "Service A", 0x20000000, {{"ParentUniqueID", "700"}, {"BWGroup", "600"}});
    tables.Node("7002", "Service B", 0x20000000, {{"ParentUniqueID", "700"}, {"BWGroup", "600"}});
    tables.Node("9602", "BW Late", 1ull << 53, {{"UniqueID", "602"}, {"ParentUniqueID", "601"}});
    tables.Node("2200", "Desk Late", 0x200, {{"StrIPAddress", "10.0.2.1"}, {"BWGroup", "602"}});
    ASSERT_TRUE(tables.Load(server));
    const std::string dump = compare(server, "groups first");
    EXPECT_NE(dump.find("BW Ahead / BW Nested / BW Late / Desk Late"), std::string::npos) << dump;
  }
  {
    CKernelData server;
    server.ResetData();
    server.SetConnected(true);
    ZlmServerOptions options;
    options.nodes = 300;
    CDatabaseMsg demo;
    CDemoDatabase::Build(options, demo);
    CFakeDocument document;
    CMainTree sink(&document);
    ASSERT_TRUE(Deliver(server, sink, demo, 1));
    compare(server, "demo");
  }
}

}  // namespace
