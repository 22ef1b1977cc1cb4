// One idle update pass over every command of the main view (its toolbar buttons, shortcuts
// and menu entries, all of them made idle commands here) with 10,000 selected nodes of the
// stand-in's demo database (or ZLM_BENCH_NODES nodes), next to one BuildSelection of the
// same items in the same run. Target: the pass within 2x of the build.
//
// Two selections: the nodes in tree order (mixed kinds: most rules stop at the first item
// of a kind they refuse) and the most common kind alone (the rules that take it walk every
// item). The demo database is generated at twice the size (six times, at most 60,000 nodes,
// for one kind, whose share of the demo is about a seventh: the counter `selected` says how
// many it reached).
//
// The pass is timed as the user meets it, right after the selection changed: the view's
// shared selection is built again once, then every update handler asks its rule. Each round
// alternates between the items in tree order and in reverse, on both sides, so neither side
// reuses the other round's work; each side drops the last round's selection as it builds the
// new one, inside its timing. The steady pass (selection unchanged since the last pass)
// is printed beside it. Both sides run in one process, same allocator, huge pages off
// (prctl PR_SET_THP_DISABLE) on both. The build is part of the pass, not the same work (the
// rules also read the selected nodes' rows): the output says so (fair_reference=0) and gives
// the pass's absolute time (pass_ms).

#include "CAdminDoc.h"
#include "CAdminDocCommands.h"
#include "CCommandRouter.h"
#include "CKernelData.h"
#include "CMainTree.h"
#include "CMainView.h"
#include "ConsoleStrings.h"

#include "BenchApp.h"
#include "BenchSupport.h"
#include "DemoServer.h"
#include "OneServerTreeDocument.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace {

using bench::Clock;

QApplication& App() { return bench::OffscreenConsoleApp(); }

// The nodes of the tree (keyed items), up to `count`, in tree order.
void CollectNodes(const CTreeItem* item, std::vector<CTreeItem*>& out, size_t count) {
  for (const auto& child : item->children) {
    if (out.size() >= count) return;
    if (!child->Key().empty() && child->Type() != ITEM_SERVER)
      out.push_back(const_cast<CTreeItem*>(child.get()));
    CollectNodes(child.get(), out, count);
  }
}

void BM_IdleUpdatePassOverSelectedNodes(benchmark::State& state) {
  App();
  const int nodes = int(state.range(0));
  CAdminDoc document;
  const bool oneKind = state.range(1) == 1;
  std::unique_ptr<CKernelData> loaded = bench::LoadDemoServer(
      oneKind ? std::min(60000, nodes * 6) : nodes * 2, bench::DemoLoad::kReceived);
  if (!loaded) {
    state.SkipWithError("the demo database did not load");
    return;
  }
  CKernelData* server = loaded.get();
  server->SetAdminNodeNumber("9001");  // the demo's Super User
  server->SetConnected(true);
  document.AddServer(std::move(loaded));
  bench::COneServerTreeDocument treeDocument(server);
  CAdminDocCommands commands(&document);
  CMainView view;
  view.SetTreeDocument(&treeDocument);
  view.SetCommandDocument(&commands);
  view.OnInitialUpdate();

  std::vector<CTreeItem*> forward;
  CollectNodes(view.Tree().Root(), forward, size_t(nodes) * 4);
  if (oneKind) {
    // The most common kind alone: every rule that takes the kind walks every item.
    std::map<ItemType, size_t> kinds;
    for (CTreeItem* item : forward) ++kinds[item->Type()];
    const ItemType common =
        std::max_element(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) {
          return a.second < b.second;
        })->first;
    forward.erase(std::remove_if(forward.begin(), forward.end(),
                                 [&](CTreeItem* item) { return item->Type() != common; }),
                  forward.end());
  }
  if (forward.size() > size_t(nodes)) forward.resize(size_t(nodes));
  std::vector<CTreeItem*> backward(forward.rbegin(), forward.rend());

  CCommandRouter router;
  router.SetIdleInterval(1000000);  // the benchmark runs the passes itself
  router.SetRouteProvider([&] {
    CCommandRoute route;
    route.targets[0] = &view;
    return route;
  });
  for (unsigned id : CMainView::CommandIds()) router.AddIdleCommand(id);

  // Rounds of the reference between rounds of ours; the ratio is of the best rounds.
  double referenceBest = 1e9, best = 1e9, steadyBest = 1e9;
  bool flip = false;
  CNodeSelection reference;
  size_t selected = 0;
  view.Tree().SetSelection(forward);
  router.IdleUpdate();  // warm-up
  for (auto _ : state) {
    state.PauseTiming();
    flip = !flip;
    const std::vector<CTreeItem*>& items = flip ? backward : forward;
    view.Tree().SetSelection(items);
    {
      // As the view does: the last round's selection goes, the new one is built.
      const auto start = Clock::now();
      reference = CNodeSelection();
      view.Tree().BuildSelection(reference, false, false);
      referenceBest =
          std::min(referenceBest, std::chrono::duration<double>(Clock::now() - start).count());
      selected = size_t(reference.GetCount());
      benchmark::DoNotOptimize(reference.m_kindOrLow);
    }
    state.ResumeTiming();
    const auto start = Clock::now();
    router.IdleUpdate();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    const auto steady = Clock::now();
    router.IdleUpdate();
    steadyBest = std::min(steadyBest, std::chrono::duration<double>(Clock::now() - steady).count());
    state.ResumeTiming();
  }
  if (state.iterations() > 0) {
    state.counters["x_build_selection"] = best / referenceBest;
    state.counters["pass_ms"] = best * 1e3;
    state.counters["build_selection_ms"] = referenceBest * 1e3;
    state.counters["steady_pass_ms"] = steadyBest * 1e3;
  }
  state.counters["selected"] = double(selected);
  state.counters["commands"] = double(router.IdleCommands().size());
  int enabled = 0;
  for (unsigned id : router.IdleCommands()) enabled += router.Action(id)->isEnabled() ? 1 : 0;
  state.counters["enabled"] = enabled;
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 1;
  state.counters["fair_reference"] = 0;
  state.counters["admin_level"] = server->GetAdminLevel();
  view.Tree().SetSelection({});
}

}  // namespace

BENCHMARK(BM_IdleUpdatePassOverSelectedNodes)
    ->Apply([](benchmark::internal::Benchmark* b) {
      // Second argument: 0 the nodes in tree order (mixed kinds), 1 one kind only.
      for (int n : bench::NodeSizes("10000"))
        for (int oneKind : {0, 1}) b->Args({n, oneKind});
    })
    ->Unit(benchmark::kMillisecond);
