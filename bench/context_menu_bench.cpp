// The context menu of 10,000 selected nodes of three kinds (desktop, KT90, Quill: the
// intersection of three menus, the bandwidth-group list of the stand-in's demo database)
// beside the menu of one desktop built 10,000 times in the same run.
#include "CContextMenuBuilder.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "ConsoleStrings.h"

#include "BenchSupport.h"
#include "DemoServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

constexpr int kNodes = 10000;
constexpr int kSelected = 10000;

using bench::Clock;
using bench::ReportRatio;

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

size_t OneNodeMenus() {
  CKernelData& server = Server();
  CNodeSelection one;
  one.Add(ITEM_DESKTOP, "2000", &server);
  CContextMenuBuilder builder;
  size_t items = 0;
  for (int i = 0; i < kSelected; ++i) items += builder.BuildContextMenu(one)->items.size();
  return items;
}

double Reference() {
  static const double seconds =
      bench::SecondsPerRun([] { benchmark::DoNotOptimize(OneNodeMenus()); });
  return seconds;
}

void BM_OneNodeMenuTimes10000(benchmark::State& state) {
  Server();
  for (auto _ : state) benchmark::DoNotOptimize(OneNodeMenus());
  state.counters["rows"] = double(Server().GetTable(kNodeBaseTableId)->GetRecordCount());
}
BENCHMARK(BM_OneNodeMenuTimes10000)->Unit(benchmark::kMillisecond);

void BM_BuildContextMenu10000Nodes(benchmark::State& state) {
  const CNodeSelection& selection = ManyNodes();
  const double reference = Reference();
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
  ReportRatio(state, timed, reference, "x_one_node_10000");
}
BENCHMARK(BM_BuildContextMenu10000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
