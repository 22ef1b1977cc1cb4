// The stand-in's demo database as the console receives it at login (one added message
// with every table, hints 6 and 7 around the merge).

#include "DemoDatabase.h"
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

}  // namespace
