// The main tree on the stand-in's demo databases of 10,000 and 60,000 endpoints (or the sizes
// in ZLM_BENCH_NODES), generated at run time by the stand-in's own code and received as the
// console receives it at log-in: building the tree (every server row placed, texts, images,
// sorted) and expandAll on the view, each beside a QStandardItemModel tree of the same shape
// (same rows, same three texts) built and expanded in the same run. The per-node cost at both
// sizes shows how the building grows.
//
// Both sides time the same work: the reference is built into a fresh model (the old one is
// freed outside the clock, as our tree's is), and only expandAll is timed on both views.
// Ours is the console's CMainView; the reference QTreeView gets the same view settings, and
// its rows the flags our model gives (a row without children, and every cell past the first,
// is Qt::ItemNeverHasChildren); expandAll checks that every cell's flags agree before timing
// (counter same_flags).
//
// Huge pages: ours asks for them (the reload's inflation buffer the tables lie in, the tree's
// large index runs), the reference's small allocations cannot without a system-wide setting.
// So the process runs with them off on both sides (prctl PR_SET_THP_DISABLE); the counter
// huge_pages says so.
//
// Allocator: the tuned tree (ZLM_TREE_TUNED_MEMORY, counter tuned_memory=1) takes its items
// from slabs, which the reference's QStandardItems cannot. Only a build with the option off
// (tuned_memory=0) gives both sides the same allocator, so its ratio is the like-for-like one;
// the tuned build's figure is ours in absolute terms, the ratio beside it is not a fair one.
//
// Threads: the build with ZLM_TREE_PARALLEL_FILL reads a large fill's rows on helper threads
// (counter parallel_read=1); the reference is built on one thread. BM_BuildTree/plain_read
// times the same build with the rows read on the calling thread alone (parallel_read=0), the
// like-for-like ratio on that count.

#include "CKernelData.h"
#include "CMainTree.h"
#include "TreeFill.h"
#include "TreeMemory.h"
#include "CMainTreeModel.h"
#include "CMainView.h"
#include "ConsoleStrings.h"

#include "BenchSupport.h"
#include "DemoServer.h"
#include "OneServerTreeDocument.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::Clock;

QApplication& App() {
  static int argc = 1;
  static char name[] = "main_tree_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* a = new QApplication(argc, argv);
    RegisterConsoleStrings();
    return a;
  }();
  return *app;
}

CKernelData& Server(int nodes) {
  static std::map<int, std::unique_ptr<CKernelData>> servers;
  auto& slot = servers[nodes];
  if (!slot) {
    // The first fill follows the log-in's reload: the tables are the reload answer's.
    slot = bench::LoadDemoServer(nodes, bench::DemoLoad::kReceived);
    if (!slot) {
      std::fprintf(stderr, "the demo database of %d nodes did not load\n", nodes);
      std::abort();
    }
    slot->SetConnected(true);
  }
  return *slot;
}

// The same rows as the tree, as QStandardItems with the three texts.
void BuildStandard(QStandardItemModel& model, const CMainTree& tree) {
  model.clear();
  model.setColumnCount(3);
  std::function<void(QStandardItem*, const CTreeItem*)> add = [&](QStandardItem* parent,
                                                                  const CTreeItem* item) {
    constexpr Qt::ItemFlags kLeaf =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    for (const auto& child : item->children) {
      QList<QStandardItem*> row{
          new QStandardItem(QString::fromStdString(child->caption)),
          new QStandardItem(QString::fromUtf8(child->param->m_numberText.c_str(),
                                              qsizetype(child->param->m_numberText.size()))),
          new QStandardItem(QString::fromStdString(child->param->m_stateText))};
      // Flags set before the row joins the model, so they cost no change signals.
      row[0]->setFlags(child->children.empty() ? kLeaf : kLeaf & ~Qt::ItemNeverHasChildren);
      row[1]->setFlags(kLeaf);
      row[2]->setFlags(kLeaf);
      parent->appendRow(row);
      add(row.front(), child.get());
    }
  };
  add(model.invisibleRootItem(), const_cast<CMainTree&>(tree).Root());
}

size_t CountItems(const CTreeItem* item) {
  size_t n = 0;
  for (const auto& c : item->children) n += 1 + CountItems(c.get());
  return n;
}

std::map<int, double> g_perNode;

void BM_BuildTree(benchmark::State& state, treefill::PartMode mode) {
  App();
  treefill::SetPartMode(mode);
  struct Restore {
    ~Restore() { treefill::SetPartMode(treefill::PartMode::kBuild); }
  } restore;
  const bool parallel = mode == treefill::PartMode::kParallel ||
                        (mode == treefill::PartMode::kBuild && treefill::ParallelBuild());
  const int nodes = int(state.range(0));
  CKernelData& server = Server(nodes);
  bench::COneServerTreeDocument document(&server);
  // Reference: the QStandardItemModel of the same shape.
  CMainTree shape(&document);
  shape.Fill();
  // Both sides are timed the same way, rounds of the reference between rounds of ours, so
  // that a change in the machine's load reaches both; the ratio is of the best rounds (the
  // ratio of the means is printed beside it).
  double referenceBest = 1e9, referenceTotal = 0, best = 1e9, timed = 0;
  int referenceRounds = 0;
  auto referenceRound = [&](bool counted) {
    auto reference = std::make_unique<QStandardItemModel>();
    const auto start = Clock::now();
    BuildStandard(*reference, shape);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (!counted) return;
    referenceBest = std::min(referenceBest, seconds);
    referenceTotal += seconds;
    ++referenceRounds;
  };
  // A warm-up round of each, not counted: ours was the shape's fill above.
  referenceRound(false);
  size_t items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    referenceRound(true);
    state.ResumeTiming();
    auto tree = std::make_unique<CMainTree>(&document);
    const auto start = Clock::now();
    tree->Fill();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::min(best, seconds);
    timed += seconds;
    items = tree->ItemCount();
    benchmark::DoNotOptimize(tree.get());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  if (state.iterations() > 0) {
    state.counters["x_standard_model"] = best / referenceBest;
    state.counters["best_ms"] = best * 1e3;
    state.counters["reference_best_ms"] = referenceBest * 1e3;
    state.counters["x_standard_model_mean"] =
        (timed / double(state.iterations())) / (referenceTotal / referenceRounds);
  }
  state.counters["items"] = double(items);
  state.counters["tuned_memory"] = treememory::Tuned() ? 1 : 0;
  state.counters["parallel_read"] = parallel ? 1 : 0;
  // Like for like only with one reading thread and the reference's allocator.
  state.counters["fair_reference"] = !parallel && !treememory::Tuned() ? 1 : 0;
  state.counters["huge_pages"] = 0;
  const double perNode = timed / double(state.iterations()) / nodes;
  if (mode == treefill::PartMode::kPlain) {
    state.counters["us_per_node"] = perNode * 1e6;
    return;
  }
  g_perNode[nodes] = perNode;
  state.counters["us_per_node"] = perNode * 1e6;
  // The largest size over the smallest (60,000 over 10,000 by default).
  if (g_perNode.size() > 1 && nodes == g_perNode.rbegin()->first)
    state.counters["per_node_largest_over_smallest"] =
        g_perNode.rbegin()->second / g_perNode.begin()->second;
}

// The view settings of CMainView that are the view's own, not the model's.
void ConfigureLikeMainView(QTreeView& view) {
  view.setSelectionMode(QAbstractItemView::ExtendedSelection);
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setUniformRowHeights(true);
  view.setAllColumnsShowFocus(true);
  QHeaderView* header = view.header();
  header->setStretchLastSection(false);
  header->setDefaultAlignment(Qt::AlignCenter);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->resizeSection(1, 120);
  header->resizeSection(2, 180);
}

// Whether every cell of the two models has the same flags (and the two the same shape); the
// first cell that differs is printed.
bool SameFlags(const QAbstractItemModel& a, const QAbstractItemModel& b, const QModelIndex& pa,
               const QModelIndex& pb) {
  // A row without children has no columns below it in the reference and three in ours; the
  // view asks for the columns of rows with children only.
  if (a.rowCount(pa) != b.rowCount(pb)) return false;
  if (a.rowCount(pa) > 0 && a.columnCount(pa) != b.columnCount(pb)) return false;
  for (int row = 0; row < a.rowCount(pa); ++row) {
    for (int column = 0; column < a.columnCount(pa); ++column)
      if (a.flags(a.index(row, column, pa)) != b.flags(b.index(row, column, pb))) {
        std::fprintf(stderr, "row %d column %d: flags %x and %x\n", row, column,
                     unsigned(a.flags(a.index(row, column, pa))),
                     unsigned(b.flags(b.index(row, column, pb))));
        return false;
      }
    if (!SameFlags(a, b, a.index(row, 0, pa), b.index(row, 0, pb))) return false;
  }
  return true;
}

// Seconds of one expandAll from a collapsed view.
double ExpandSeconds(QTreeView& view) {
  view.collapseAll();
  const auto start = Clock::now();
  view.expandAll();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ExpandAll(benchmark::State& state) {
  App();
  const int nodes = int(state.range(0));
  CKernelData& server = Server(nodes);
  bench::COneServerTreeDocument document(&server);
  CMainView mainView;
  mainView.SetTreeDocument(&document);
  mainView.OnInitialUpdate();
  mainView.resize(800, 600);
  QTreeView& view = mainView.TreeView();

  QStandardItemModel standard;
  BuildStandard(standard, mainView.Tree());
  QTreeView standardView;
  standardView.setModel(&standard);
  ConfigureLikeMainView(standardView);
  standardView.resize(800, 600);
  if (!SameFlags(*view.model(), standard, {}, {}))
    return state.SkipWithError("the reference's rows do not carry our rows' flags");
  // Rounds of the reference between rounds of ours, both timed the same way; the ratio is of
  // the best rounds, the ratio of the means beside it.
  ExpandSeconds(standardView);
  ExpandSeconds(view);
  double best = 1e9, referenceBest = 1e9, timed = 0, reference = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const double r = ExpandSeconds(standardView);
    state.ResumeTiming();
    const double ours = ExpandSeconds(view);
    referenceBest = std::min(referenceBest, r);
    best = std::min(best, ours);
    reference += r;
    timed += ours;
  }
  if (state.iterations() > 0) {
    state.counters["x_standard_model"] = best / referenceBest;
    state.counters["x_standard_model_mean"] = timed / reference;
    state.counters["best_ms"] = best * 1e3;
    state.counters["reference_best_ms"] = referenceBest * 1e3;
  }
  state.counters["rows"] = double(CountItems(mainView.Tree().Root()));
  state.counters["huge_pages"] = 0;
  state.counters["same_flags"] = 1;
  state.counters["tuned_memory"] = treememory::Tuned() ? 1 : 0;
}
// Sizes from ZLM_BENCH_NODES (default 10000,60000; the smoke run uses small ones).
const bool g_registered = [] {
  // Before any data is made: neither side gets huge pages (see the top of the file).
  bench::SetHugePages(false);
  const std::vector<int> sizes = bench::NodeSizes();
  for (auto* b :
       {benchmark::RegisterBenchmark("BM_BuildTree", BM_BuildTree, treefill::PartMode::kBuild),
        benchmark::RegisterBenchmark("BM_BuildTree/plain_read", BM_BuildTree,
                                     treefill::PartMode::kPlain),
        benchmark::RegisterBenchmark("BM_ExpandAll", BM_ExpandAll)}) {
    for (int n : sizes) b->Arg(n);
    b->Unit(benchmark::kMillisecond)->Iterations(5);
  }
  return true;
}();

}  // namespace
