// Opening the Call Control page for one endpoint of the stand-in's demo database of 60,000
// nodes (logged in as an administrator of level 3), next to filling three combo boxes with the
// same texts the page's three number combos get. The page finds the callable nodes, makes
// their texts and builds its other controls besides, so the reference is a floor of the same
// kind of work: the combo fill that dominates the page. Opening means a new sheet, the page
// made and created (controls built, filled from the rows) and the sheet deleted again; the
// reference makes three editable combo boxes of the same settings, fills each with one call
// and deletes them, from texts made once before the run. Both run in every iteration, one
// after the other, in one process (same allocator, huge pages off on both), in warm memory,
// teardown timed in both. The target is a ratio within 2.
#include "CCallRedirectionPage.h"
#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "CNodeSelection.h"
#include "NodeItemTypes.h"
#include "RedirectionServicePages.h"

#include "BenchApp.h"
#include "BenchSupport.h"
#include "DemoServer.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

int Nodes() {
  static const int nodes = bench::NodeSizes("60000").front();
  return nodes;
}

QApplication& App() { return bench::OffscreenConsoleApp(RegisterRedirectionServicePages); }

CKernelData& Server() {
  static std::unique_ptr<CKernelData> server = bench::LoadDemoServerAs(Nodes(), 3);
  return *server;
}

// The first desktop of the database.
CNodeSelection OneEndpoint() {
  CKernelData& server = Server();
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  CNodeSelection s;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    if (uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask")) != 0x200) continue;
    if (CKernelData::RowText(nodes, row, "Description") == "Template") continue;
    s.Add(NodeItemType(row, &server), CKernelData::RowText(nodes, row, "Number"), &server);
    break;
  }
  return s;
}

void BM_OpenCallControl(benchmark::State& state) {
  App();
  const CNodeSelection selection = OneEndpoint();
  CPageSet set;
  set.categories.push_back({kNoCategory, {CCallRedirectionPage::kClassName}});
  // The reference's texts: those the page's combos hold, taken from a first opening.
  QStringList texts;
  {
    auto sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    sheet->LoadPages(selection, set, kNoCategory, false);
    auto* page =
        dynamic_cast<CCallRedirectionPage*>(sheet->FindPage(CCallRedirectionPage::kClassName));
    page->EnsureCreated();
    QComboBox* combo = page->Control<QComboBox>(CCallRedirectionPage::IDC_BUSY);
    for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
    sheet.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The three combos filled and deleted, from the texts made before.
  auto threeCombos = [&texts] {
    for (int c = 0; c < 3; ++c) {
      auto combo = std::make_unique<QComboBox>();
      combo->setEditable(true);
      combo->setInsertPolicy(QComboBox::NoInsert);
      combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      combo->setMinimumContentsLength(24);
      combo->addItems(texts);
      benchmark::DoNotOptimize(combo->count());
    }
  };
  // The first opening above warmed ours; one round warms the reference alike.
  threeCombos();
  double ours = 0, reference = 0;
  int items = 0;
  for (auto _ : state) {
    ours += bench::Seconds([&] {
      auto sheet = std::make_unique<CMultiPropertySheet>(nullptr);
      sheet->LoadPages(selection, set, kNoCategory, false);
      auto* page =
          dynamic_cast<CCallRedirectionPage*>(sheet->FindPage(CCallRedirectionPage::kClassName));
      page->EnsureCreated();
      items = page->Control<QComboBox>(CCallRedirectionPage::IDC_BUSY)->count();
      benchmark::DoNotOptimize(items);
      sheet.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    reference += bench::Seconds(threeCombos);
  }
  state.counters["nodes"] = Nodes();
  state.counters["combo_items"] = items;
  state.counters["admin_level"] = Server().GetAdminLevel();
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 1;
  state.counters["fair_reference"] = 0;
  if (state.iterations() > 0) {
    const double n = double(state.iterations());
    state.counters["open_ms"] = ours / n * 1e3;
    state.counters["three_combos_ms"] = reference / n * 1e3;
    state.counters["x_three_combos"] = reference > 0 ? ours / reference : 0;
  }
}
BENCHMARK(BM_OpenCallControl)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "Opening the Call Control page for one endpoint of the demo database of %d nodes, against "
      "filling three editable combo boxes with the same %s texts in the same iteration "
      "(x_three_combos; target within 2). The combo fill is a floor of the page's work, not all "
      "of it (fair_reference=0): open_ms is the absolute figure.\n",
      Nodes(), "callable-node");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
