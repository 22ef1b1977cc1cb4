// The stand-in's demo database as the console receives it at login (one added message
// with every table, hints 6 and 7 around the merge).

#include "DemoDatabase.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace treetest;

TEST(MainTreeDemo, FirstLoadFillsEveryFolder) {
  CKernelData server;
  server.ResetData();
  server.SetConnected(true);
  CFakeDocument document;
  document.servers = {&server};
  CMainTree tree(&document);
  tree.Fill();
  ZlmServerOptions options;
  options.nodes = 60;
  CDatabaseMsg demo;
  CDemoDatabase::Build(options, demo);
  server.ResetData();
  ASSERT_TRUE(Deliver(server, tree, demo, 1));
  const std::string dump = tree.Dump();
  // No folder is left without children.
  std::function<void(const CTreeItem*)> check = [&](const CTreeItem* item) {
    for (const auto& c : item->children) {
      if (c->IsFolder()) EXPECT_FALSE(c->children.empty()) << c->caption;
      check(c.get());
    }
  };
  check(tree.Root());
  EXPECT_GT(tree.ItemCount(), 60u) << dump;
}

}  // namespace
