// The context menu of 10,000 selected nodes of three kinds (desktop, KT90, Quill: the
// intersection of three menus, the bandwidth-group list of the stand-in's demo database of
// 10,000 nodes), and the menu of one desktop.
//
// Absolute figures: no plain reference does the same work (a menu's intersection over a
// selection has no library counterpart, and 10,000 one-node menus repeat the resource
// loading, the page and bandwidth-group steps that a 10,000-node menu takes once). The
// output says so (counter fair_reference=0) and gives the time per selected node.
#include "CContextMenuBuilder.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "ConsoleStrings.h"

#include "BenchSupport.h"
#include "DemoServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int kNodes = 10000;
constexpr int kSelected = 10000;

using bench::Clock;

CKernelData& Server() {
  static std::unique_ptr<CKernelData> server = [] {
    RegisterConsoleStrings();
    return bench::LoadDemoServer(kNodes);
  }();
  return *server;
}

// The first kSelected node rows of the database, as desktops, KT90s and Quills in turn.
const CNodeSelection& ManyNodes() {
  static const CNodeSelection selection = [] {
    CKernelData& server = Server();
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    const ItemType kinds[] = {ITEM_DESKTOP, ITEM_KT90, ITEM_QUILL};
    CNodeSelection s;
    for (int i = 0; i < nodes->GetRecordCount() && s.GetCount() < kSelected; ++i)
      s.Add(kinds[s.GetCount() % 3], CKernelData::RowText(nodes, nodes->GetRecord(i), "Number"),
            &server);
    return s;
  }();
  return selection;
}

void BM_OneNodeMenu(benchmark::State& state) {
  CKernelData& server = Server();
  CNodeSelection one;
  one.Add(ITEM_DESKTOP, "2000", &server);
  CContextMenuBuilder builder;
  size_t items = 0;
  for (auto _ : state) items = builder.BuildContextMenu(one)->items.size();
  state.counters["items"] = double(items);
  state.counters["rows"] = double(server.GetTable(kNodeBaseTableId)->GetRecordCount());
  state.counters["fair_reference"] = 0;
}
BENCHMARK(BM_OneNodeMenu)->Unit(benchmark::kMicrosecond);

void BM_BuildContextMenu10000Nodes(benchmark::State& state) {
  const CNodeSelection& selection = ManyNodes();
  CContextMenuBuilder builder;
  double timed = 0;
  size_t items = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    items = builder.BuildContextMenu(selection)->items.size();
    timed += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["selected"] = selection.GetCount();
  state.counters["items"] = double(items);
  state.counters["rows"] = double(Server().GetTable(kNodeBaseTableId)->GetRecordCount());
  if (state.iterations() > 0)
    state.counters["us_per_selected_node"] =
        timed / double(state.iterations()) / selection.GetCount() * 1e6;
  state.counters["fair_reference"] = 0;
}
BENCHMARK(BM_BuildContextMenu10000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "Absolute figures on the demo database of %d nodes: no reference does the same work as a "
      "menu of %d selected nodes.\n",
      kNodes, kSelected);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
