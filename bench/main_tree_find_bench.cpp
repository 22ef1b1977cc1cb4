// Find Again (F3) on the main tree of the stand-in's demo database (60,000 endpoints, or the
// sizes in ZLM_BENCH_NODES), with a text that no item holds, so that one run walks the whole
// tree once and comes back to where it began. Beside it, in the same run and on the same
// tree, a plain pre-order walk that reads the same three texts of every item and looks for
// the same text in each (std::string_view::find): the least any search of the three columns
// has to do. Both sides run on the same filled tree in the same process (warm memory, same
// allocator, no huge pages on either side); the ratio is of the best rounds, the ratio of the
// means beside it.
//
// Two cases: match case (the same comparison as the reference's) and the default, where the
// item's text is upper-cased before the comparison (work the reference does not do).

#include "CKernelData.h"
#include "CMainTree.h"
#include "ConsoleStrings.h"
#include "MainViewFind.h"
#include "MainViewFindScan.h"

#include "BenchSupport.h"
#include "DemoServer.h"
#include "OneServerTreeDocument.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string_view>

namespace {

using bench::Clock;

constexpr const char* kNowhere = "No Such Item 7Q";

CMainTree& Tree(int nodes) {
  static std::map<int, std::unique_ptr<CKernelData>> servers;
  static std::map<int, std::unique_ptr<bench::COneServerTreeDocument>> documents;
  static std::map<int, std::unique_ptr<CMainTree>> trees;
  auto& tree = trees[nodes];
  if (!tree) {
    RegisterConsoleStrings();
    auto server = bench::LoadDemoServer(nodes, bench::DemoLoad::kReceived);
    if (!server) {
      std::fprintf(stderr, "the demo database of %d nodes did not load\n", nodes);
      std::abort();
    }
    server->SetConnected(true);
    documents[nodes] = std::make_unique<bench::COneServerTreeDocument>(server.get());
    tree = std::make_unique<CMainTree>(documents[nodes].get());
    tree->Fill();
    servers[nodes] = std::move(server);
  }
  return *tree;
}

// The reference: every item in pre-order, its three texts read and searched.
size_t PlainWalk(const CTreeItem* item, std::string_view needle) {
  size_t hits = 0;
  for (const auto& child : item->children) {
    const CTreeItem& c = *child;
    hits += std::string_view(c.caption).find(needle) != std::string_view::npos;
    hits += c.param->m_numberText.View().find(needle) != std::string_view::npos;
    hits += std::string_view(c.param->m_stateText).find(needle) != std::string_view::npos;
    hits += PlainWalk(&c, needle);
  }
  return hits;
}

void BM_FindAgainWithoutMatch(benchmark::State& state) {
  const int nodes = int(state.range(0));
  const bool matchCase = state.range(1) != 0;
  CMainTree& tree = Tree(nodes);
  CMainViewFindContenst& settings = CMainViewFindContenst::Instance();
  settings.Reset();
  settings.text = kNowhere;
  settings.columns = 7;
  settings.matchCase = matchCase;

  double best = 1e9, referenceBest = 1e9, timed = 0, reference = 0;
  auto referenceRound = [&] {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(PlainWalk(tree.Root(), kNowhere));
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // A warm-up round of each.
  referenceRound();
  benchmark::DoNotOptimize(mainviewfind::FindNext(tree, nullptr, settings));
  bool walkedAround = true;
  for (auto _ : state) {
    state.PauseTiming();
    const double r = referenceRound();
    state.ResumeTiming();
    const auto start = Clock::now();
    CTreeItem* found = mainviewfind::FindNext(tree, nullptr, settings);
    const double ours = std::chrono::duration<double>(Clock::now() - start).count();
    walkedAround &= found == nullptr;
    best = std::min(best, ours);
    referenceBest = std::min(referenceBest, r);
    timed += ours;
    reference += r;
  }
  if (!walkedAround) return state.SkipWithError("the text was found: the walk is not complete");
  if (state.iterations() > 0) {
    state.counters["x_plain_walk"] = best / referenceBest;
    state.counters["x_plain_walk_mean"] = timed / reference;
    state.counters["best_ms"] = best * 1e3;
    state.counters["reference_best_ms"] = referenceBest * 1e3;
  }
  state.counters["items"] = double(tree.ItemCount());
  state.counters["match_case"] = matchCase ? 1 : 0;
  // Folding case is work the plain walk does not do.
  state.counters["fair_reference"] = matchCase ? 1 : 0;
  state.counters["huge_pages"] = 0;
  state.counters["tuned_find"] = mainviewfind::FoldedScanTuned() ? 1 : 0;
}

const bool g_registered = [] {
  bench::SetHugePages(false);
  for (int n : bench::NodeSizes("60000"))
    for (int matchCase : {1, 0})
      benchmark::RegisterBenchmark("BM_FindAgainWithoutMatch", BM_FindAgainWithoutMatch)
          ->Args({n, matchCase})
          ->Unit(benchmark::kMillisecond)
          ->Iterations(50);
  return true;
}();

}  // namespace
