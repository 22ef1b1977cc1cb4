// The tree of the golden database, row by row (path, column 1, column 2), against the dump
// checked in under golden/. ZLM_UPDATE_GOLDEN=1 writes the dump instead of comparing.
// The stand-in's demo databases of 10,000 and 60,000 nodes, received as at log-in, against
// the checked-in hash of their dumps (ZLM_UPDATE_GOLDEN=1 prints the hash and, with
// ZLM_GOLDEN_OUT=folder, writes the dump there).

#include "DocumentHints.h"
#include "GoldenFixture.h"
#include "ServerDatabase.h"
#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace treetest;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MainTreeGolden : public tracetest::TraceFixture {};

TEST_F(MainTreeGolden, FixtureDatabaseGivesTheCheckedInTree) {
  dbg_SetLevel("MainView", 2);
  CKernelData server;
  ASSERT_TRUE(LoadGoldenServer(server));
  CFakeDocument document;
  document.servers = {&server};
  document.outdated = {"2300"};
  CMainTree tree(&document);
  tree.Fill();
  const std::string dump = tree.Dump();
  const std::string path = std::string(GOLDEN_DIR) + "/main_tree.txt";
  if (std::getenv("ZLM_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path) << dump;
  }
  EXPECT_EQ(dump, ReadFile(path));

  // The path errors of the groups and the service without its gateway are traced.
  std::string traces;
  for (const std::string& line : tracetest::TakeOutput()) traces += line;
  for (const char* text :
       {"The path of the current group item is broken",
        "The current group item has not administrative work group type",
        "The current group item has loop in its tree path",
        "No H323 parent device found for node Service Orphan. Node wasn't added."})
    EXPECT_NE(traces.find(text), std::string::npos) << text;

  // The sounds of the built-in styles: the folder once, each request once.
  EXPECT_EQ(std::count(document.sounds.begin(), document.sounds.end(), "LoginRequestsWaiting.wav"),
            1);
  EXPECT_EQ(std::count(document.sounds.begin(), document.sounds.end(), "NewLoginRequest.wav"), 2);
}

// FNV-1a over the dump's bytes.
uint64_t DumpHash(const std::string& dump) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : dump) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

struct DemoGolden {
  int nodes;
  uint64_t hash;
  size_t items;
};

class MainTreeDemoGolden : public ::testing::TestWithParam<DemoGolden> {};

// The stand-in's reload message for its demo database of `nodes` nodes.
std::vector<uint8_t> DemoReload(int nodes) {
  ZlmServerOptions options;
  options.nodes = nodes;
  CServerDatabase demo;
  demo.Generate(options);
  return demo.ReloadMessage();
}

TEST_P(MainTreeDemoGolden, ReceivedDemoGivesTheCheckedInTree) {
  const DemoGolden golden = GetParam();
  CKernelData server;
  server.ResetData();
  const std::vector<uint8_t> reload = DemoReload(golden.nodes);
  ASSERT_TRUE(server.ParseDatabaseMessage(reload.data(), reload.size()));
  ASSERT_TRUE(server.ApplyLastMessage());
  server.SetConnected(true);
  CFakeDocument document;
  document.servers = {&server};
  CMainTree tree(&document);
  tree.Fill();
  const std::string dump = tree.Dump();
  if (std::getenv("ZLM_UPDATE_GOLDEN") != nullptr) {
    std::printf("%d nodes: hash 0x%016" PRIx64 ", %zu items\n", golden.nodes, DumpHash(dump),
                tree.ItemCount());
    if (const char* out = std::getenv("ZLM_GOLDEN_OUT"))
      std::ofstream(std::string(out) + "/demo_" + std::to_string(golden.nodes) + ".txt") << dump;
  }
  EXPECT_EQ(DumpHash(dump), golden.hash);
  EXPECT_EQ(tree.ItemCount(), golden.items);
}

// The same demo received as the console receives it at log-in: the server shown empty, then
// its load announced before and after the merge. The first load is placed in bulk; rows
// arriving later go one by one.
TEST_P(MainTreeDemoGolden, LoadAtLogInGivesTheCheckedInTree) {
  const DemoGolden golden = GetParam();
  CKernelData server;
  server.ResetData();
  server.SetConnected(true);
  CFakeDocument document;
  document.servers = {&server};
  CMainTree tree(&document);
  tree.Fill();
  const std::vector<uint8_t> reload = DemoReload(golden.nodes);
  ASSERT_TRUE(server.ParseDatabaseMessage(reload.data(), reload.size()));
  tree.OnUpdate(HINT_DB_BEFORE, &server);
  ASSERT_TRUE(server.ApplyLastMessage());
  tree.OnUpdate(HINT_SERVER_DATA_CHANGED, &server);
  tree.OnUpdate(HINT_DB_AFTER, &server);
  EXPECT_EQ(DumpHash(tree.Dump()), golden.hash);
  EXPECT_EQ(tree.ItemCount(), golden.items);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainTreeDemoGolden,
                         ::testing::Values(DemoGolden{10000, 0x5785d92bbab4d1c7ull, 20099},
                                           DemoGolden{60000, 0x5eeba10439d53b9bull, 120099}),
                         [](const auto& info) { return std::to_string(info.param.nodes); });

}  // namespace
