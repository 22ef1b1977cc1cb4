// A large first fill reads its rows in pieces, on helper threads in the tuned build: the
// pieces cover every row once, a piece's failure reaches the caller, and the tree is the same
// item for item whichever way its rows were read.

#include "DemoDatabase.h"
#include "NodeRows.h"
#include "TreeFill.h"
#include "TreeFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Allocation failures on demand for this binary: while armed, the n-th allocation fails and
// the ones before it come filled with junk, so that anything destroyed without having been
// made shows. AddressSanitizer keeps its own allocator (the test is skipped there).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZLM_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZLM_TEST_ASAN)
#define ZLM_TEST_FAILING_NEW 0
#else
#define ZLM_TEST_FAILING_NEW 1
namespace {
std::atomic<long> g_failIn{0};
}  // namespace

void* operator new(size_t size) {
  const long armed = g_failIn.load(std::memory_order_relaxed);
  if (armed > 0 && g_failIn.fetch_sub(1) == 1) throw std::bad_alloc();
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  if (armed > 0) std::memset(p, 0xa5, size);
  return p;
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#endif

namespace {

using namespace treetest;

// Restores the build's choice when a test ends.
struct PartModeScope {
  explicit PartModeScope(treefill::PartMode mode) { treefill::SetPartMode(mode); }
  ~PartModeScope() { treefill::SetPartMode(treefill::PartMode::kBuild); }
};

TEST(TreeFillParts, EveryRowIsReadOnceAndFailuresReachTheCaller) {
  using Run = void (*)(size_t, const treefill::Part&);
  for (const Run run : {&treefill::ForEachPartPlain, &treefill::ForEachPartParallel}) {
    for (const size_t count : {size_t(0), size_t(1), size_t(4095), size_t(50001)}) {
      std::vector<std::atomic<int>> seen(count);
      run(count, [&](size_t first, size_t last) {
        ASSERT_LE(first, last);
        ASSERT_LE(last, count);
        for (size_t i = first; i < last; ++i) ++seen[i];
      });
      size_t once = 0;
      for (const auto& s : seen) once += s.load() == 1;
      EXPECT_EQ(once, count) << count;
    }
    // A piece that throws: the others still run, and the caller gets the failure.
    std::atomic<size_t> rows{0};
    EXPECT_THROW(run(50000,
                     [&](size_t first, size_t last) {
                       rows += last - first;
                       if (first == 0) throw std::runtime_error("row 0");
                     }),
                 std::runtime_error);
    EXPECT_EQ(rows.load(), 50000u);
  }
}

// A fill's records are destroyed only once made, whichever allocation fails: the first one
// after the records' memory onwards, through the fill's end.
TEST(TreeFillParts, AFailedAllocationLeavesNothingHalfMade) {
#if !ZLM_TEST_FAILING_NEW
  GTEST_SKIP() << "the allocator is the sanitizer's";
#else
  PartModeScope scope(treefill::PartMode::kPlain);
  ZlmServerOptions options;
  options.nodes = 20;
  CDatabaseMsg demo;
  CDemoDatabase::Build(options, demo);
  CKernelData server;
  server.ResetData();
  std::vector<uint8_t> bytes = kdtest::Wire(demo, 1);
  ASSERT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
  ASSERT_TRUE(server.ApplyLastMessage());
  const CBaseData* nodes = server.GetTable(noderows::kNodeBase);
  ASSERT_NE(nodes, nullptr);
  const CNodeFields fields(nodes);
  const auto look = [](CNodeRecord&) {};
  bool completed = false;
  for (long failAt = 1; !completed && failAt < 100000; ++failAt) {
    g_failIn = failAt;
    try {
      CTreeFill fill(&server, nodes, fields, nullptr, look);
      completed = true;
    } catch (const std::bad_alloc&) {
    }
    g_failIn = 0;
  }
  EXPECT_TRUE(completed);
#endif
}

// Every item's data in pre-order, for comparing two trees item by item.
std::vector<std::string> Items(const CTreeItem* item) {
  std::vector<std::string> out;
  std::function<void(const CTreeItem*, int)> walk = [&](const CTreeItem* parent, int depth) {
    for (const auto& c : parent->children) {
      const CTreeItemParam& p = *c->param;
      out.push_back(std::to_string(depth) + '|' + std::to_string(p.m_type) + '|' + p.m_key + '|' +
                    std::to_string(p.m_uniqueId) + '|' + c->caption + '|' + p.m_numberText.str() +
                    '|' + p.m_stateText + '|' + std::to_string(p.m_lineStates) + '|' +
                    std::to_string(c->image) + '|' + std::to_string(c->overlay) + '|' +
                    std::to_string(c->stateImage) + '|' + std::to_string(c->row) + '|' +
                    std::to_string(c->disabled));
      walk(c.get(), depth + 1);
    }
  };
  walk(item, 0);
  return out;
}

// The demo database's first load, large enough for several helpers, with some nodes
// outdated (the document is asked about those on the GUI thread after the pieces), filled
// with the rows read in one piece and in parallel pieces.
TEST(TreeFillParts, ParallelReadingGivesTheSameTree) {
  ZlmServerOptions options;
  options.nodes = 20000;
  CDatabaseMsg demo;
  CDemoDatabase::Build(options, demo);
  auto fill = [&](treefill::PartMode mode) {
    PartModeScope scope(mode);
    CKernelData server;
    server.ResetData();
    server.SetConnected(true);
    CFakeDocument document;
    document.servers = {&server};
    document.outdated = {"2000", "2003", "10007", "7400"};
    CMainTree tree(&document);
    tree.Fill();
    EXPECT_TRUE(Deliver(server, tree, demo, 1));
    return Items(tree.Root());
  };
  const std::vector<std::string> plain = fill(treefill::PartMode::kPlain);
  const std::vector<std::string> parallel = fill(treefill::PartMode::kParallel);
  ASSERT_GT(plain.size(), 40000u);
  ASSERT_EQ(plain.size(), parallel.size());
  size_t differing = 0;
  for (size_t i = 0; i < plain.size(); ++i)
    if (plain[i] != parallel[i] && ++differing <= 5)
      ADD_FAILURE() << "item " << i << ":\n  " << plain[i] << "\n  " << parallel[i];
  EXPECT_EQ(differing, 0u);
  // The outdated nodes show their disc in both (the first item of each and its copy).
  for (const char* number : {"|2000|", "|2003|", "|10007|"}) {
    size_t discs = 0;
    for (const std::string& item : parallel)
      if (item.find(number) != std::string::npos) {
        // image|overlay|stateImage|row|disabled: the state image is the third from the end.
        const size_t end = item.rfind('|', item.rfind('|') - 1);
        const size_t start = item.rfind('|', end - 1);
        discs += item.substr(start + 1, end - start - 1) == "3";
      }
    EXPECT_GE(discs, 2u) << number;
  }
}

}  // namespace
