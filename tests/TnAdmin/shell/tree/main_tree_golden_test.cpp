// The tree of the golden database, row by row (path, column 1, column 2), against the dump
// checked in under golden/. ZLM_UPDATE_GOLDEN=1 writes the dump instead of comparing.

#include "GoldenFixture.h"
#include "TraceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  CTables tables;
  BuildGoldenTables(tables);
  ASSERT_TRUE(tables.Load(server, "9001"));
  ApplyGoldenStatus(server);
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

}  // namespace
