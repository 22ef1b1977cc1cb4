// The page set of 10,000 (and 1,000) selected nodes of five kinds (desktop, Skiff, Orbis, KT 90 and
// Quill in turn, over the stand-in's demo database of 10,000 nodes, logged in as an administrator
// of level 3) next to one pass computing the same nodes' canonical types: the builder takes
// each node's canonical type too, so the pass is the floor of its work, not the same work
// (counter fair_reference=0; build_us is the absolute figure). Both run in every
// iteration, one after the other, on the same selection in warm memory, huge pages off on
// both; the builder's result is freed inside its timing. The target is a ratio within 3.
//
// The page classes are those the console registers: its pages, and placeholders (the node
// pages' rule) for the classes whose pages do not exist yet.
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CPlaceholderPage.h"
#include "PageTable.h"

#include "BenchApp.h"
#include "BenchSupport.h"
#include "DemoServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kNodes = 10000;
constexpr int kSelected = 10000;

using bench::Clock;

CKernelData& Server() {
  static std::unique_ptr<CKernelData> server = bench::LoadDemoServerAs(kNodes, 3);
  return *server;
}

// The first `count` node rows of the database as the five kinds in turn.
CNodeSelection ManyNodes(int count) {
  CKernelData& server = Server();
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  const ItemType kinds[] = {ITEM_DESKTOP, ITEM_SKIFF, ITEM_ORBIS, ITEM_KT90, ITEM_QUILL};
  CNodeSelection s;
  for (int i = 0; i < nodes->GetRecordCount() && s.GetCount() < count; ++i)
    s.Add(kinds[s.GetCount() % 5], CKernelData::RowText(nodes, nodes->GetRecord(i), "Number"),
          &server);
  return s;
}

void BM_BuildPageSet(benchmark::State& state) {
  const CNodeSelection selection = ManyNodes(int(state.range(0)));
  double ours = 0, reference = 0;
  size_t pages = 0;
  uint64_t folded = 0;
  for (auto _ : state) {
    ours += bench::Seconds([&] {
      const CPageSet set = BuildPageSet(selection);
      pages = 0;
      for (const CategoryPages& entry : set.categories) pages += entry.pageClasses.size();
      benchmark::DoNotOptimize(pages);
    });
    reference += bench::Seconds([&] {
      uint64_t fold = 0;
      for (int i = 0; i < selection.GetCount(); ++i) fold ^= CanonicalItemType(selection, i) + i;
      folded = fold;
      benchmark::DoNotOptimize(folded);
    });
  }
  state.counters["selected"] = selection.GetCount();
  state.counters["pages"] = double(pages);
  state.counters["admin_level"] = Server().GetAdminLevel();
  if (state.iterations() > 0) {
    const double n = double(state.iterations());
    state.counters["build_us"] = ours / n * 1e6;
    state.counters["canonical_pass_us"] = reference / n * 1e6;
    state.counters["x_canonical_pass"] = reference > 0 ? ours / reference : 0;
    state.counters["ns_per_selected_node"] = ours / n / selection.GetCount() * 1e9;
  }
  state.counters["huge_pages"] = 0;
  state.counters["fair_reference"] = 0;
}
// 1,000 nodes beside the 10,000 shows how the cost grows.
BENCHMARK(BM_BuildPageSet)->Arg(1000)->Arg(kSelected)->Unit(benchmark::kMicrosecond);

// One node: the table walk and the rule alone.
void BM_BuildPageSetOneDesktop(benchmark::State& state) {
  CNodeSelection one;
  one.Add(ITEM_DESKTOP, "2000", &Server());
  size_t entries = 0;
  for (auto _ : state) entries = BuildPageSet(one).categories.size();
  state.counters["categories"] = double(entries);
  state.counters["fair_reference"] = 0;
}
BENCHMARK(BM_BuildPageSetOneDesktop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Pages that test a selection themselves are made to be asked: they are widgets.
  bench::OffscreenConsoleApp([] { RegisterPlaceholderPages(); });
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "Page set of %d selected nodes of five kinds on the demo database of %d nodes, against one "
      "pass computing their canonical types in the same iteration (x_canonical_pass; target "
      "within 3). The pass is a floor, not the same work (fair_reference=0): build_us is the "
      "absolute figure. The one-desktop figure is absolute.\n",
      kSelected, kNodes);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
