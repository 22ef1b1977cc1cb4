// One idle update pass over 300 commands (the toolbar buttons and shortcuts of a busy
// console) next to calling the same update handlers directly in the same run. The handlers
// do what the console's do: test the selected items' kinds, server and the administrator's
// level. Target: the pass within 2x of the direct calls.

#include "BenchSupport.h"
#include "CCommandRouter.h"
#include "CCmdTarget.h"

#include <QAction>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kCommands = 300;

struct Item {
  uint64_t itemType;
  int server;
  bool hasCalls;
};

// The selection and login the handlers look at, as a main tree would hold them.
struct Selection {
  std::vector<Item> items;
  int adminLevel = 3;
};

QApplication& App() {
  static int argc = 1;
  static char name[] = "command_router_bench";
  static char* argv[] = {name, nullptr};
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct Fixture {
  Selection selection;
  CCmdTarget view, otherView, document, childFrame, mainFrame, application;
  CCmdTarget* activeView = &view;
  std::unique_ptr<CCommandRouter> router;
  std::vector<CCmdTarget::UpdateHandler> handlers;  // the same handlers, for direct calls
  std::vector<unsigned> ids;

  Fixture() {
    App();
    std::mt19937_64 random(7);
    for (int i = 0; i < 6; ++i)
      selection.items.push_back(
          {uint64_t(1) << (random() % 63), int(random() % 2), bool(random() % 2)});
    router = std::make_unique<CCommandRouter>();
    router->SetIdleInterval(1000000);  // the benchmark runs the passes itself
    router->SetRouteProvider([this] {
      CCommandRoute route;
      route.targets[0] = activeView;
      route.targets[1] = &document;
      route.targets[2] = &childFrame;
      route.targets[3] = &mainFrame;
      route.targets[4] = &application;
      return route;
    });
    CCmdTarget* owners[] = {&view, &view,     &view,     &view,      &view,
                            &view, &document, &document, &mainFrame, &application};
    for (int i = 0; i < kCommands; ++i) {
      const unsigned id = 32768 + unsigned(i) * 3;
      const uint64_t mask = random() | random();
      const int level = 2 + int(random() % 2);
      Selection* sel = &selection;
      CCmdTarget::UpdateHandler handler = [sel, mask, level](CCmdUI& ui) {
        // At least one item; every item on the first item's server and of a kind the
        // command takes (or holding calls); the administrator's level high enough.
        bool ok = !sel->items.empty() && sel->adminLevel >= level;
        for (const Item& item : sel->items) {
          if (!ok) break;
          ok = item.server == sel->items.front().server &&
               ((item.itemType & mask) != 0 || item.hasCalls);
        }
        ui.Enable(ok);
      };
      CCmdTarget* owner = owners[i % 10];
      owner->OnUpdateCommand(id, handler);
      owner->OnCommand(id, [] {});
      if (owner == &view) {
        otherView.OnUpdateCommand(id, handler);
        otherView.OnCommand(id, [] {});
      }
      handlers.push_back(handler);
      ids.push_back(id);
      router->AddIdleCommand(id);
    }
    router->IdleUpdate();  // actions in their steady state
  }

  void IdlePass() { router->IdleUpdate(); }
  void DirectCalls() {
    for (int i = 0; i < kCommands; ++i) {
      CCmdUI ui(ids[i]);
      handlers[i](ui);
      benchmark::DoNotOptimize(ui.m_enabled);
    }
  }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_IdleUpdatePass300(benchmark::State& state) {
  Fixture& f = TheFixture();
  const double reference = bench::SecondsPerRun([&] {
                             for (int r = 0; r < 200; ++r) f.DirectCalls();
                           }) /
                           200;
  const auto start = bench::Clock::now();
  for (auto _ : state) f.IdlePass();
  const double timed = std::chrono::duration<double>(bench::Clock::now() - start).count();
  bench::ReportRatio(state, timed, reference, "x_direct_calls");
  state.counters["direct_us"] = reference * 1e6;
}
BENCHMARK(BM_IdleUpdatePass300);

// The first pass after the user switched windows: the route changed, so every command's
// handler is looked up again.
void BM_IdleUpdatePass300AfterSwitch(benchmark::State& state) {
  Fixture& f = TheFixture();
  const double reference = bench::SecondsPerRun([&] {
                             for (int r = 0; r < 200; ++r) f.DirectCalls();
                           }) /
                           200;
  const auto start = bench::Clock::now();
  for (auto _ : state) {
    f.activeView = f.activeView == &f.view ? &f.otherView : &f.view;
    f.IdlePass();
  }
  const double timed = std::chrono::duration<double>(bench::Clock::now() - start).count();
  bench::ReportRatio(state, timed, reference, "x_direct_calls");
  state.counters["direct_us"] = reference * 1e6;
}
BENCHMARK(BM_IdleUpdatePass300AfterSwitch);

void BM_DirectUpdateHandlers300(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) f.DirectCalls();
}
BENCHMARK(BM_DirectUpdateHandlers300);

}  // namespace
