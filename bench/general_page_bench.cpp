// Opening the General page for 5,000 selected endpoints of the stand-in's demo database of
// 10,000 nodes (logged in as an administrator of level 3), next to CKernelData::
// GetNodesByNumbers for the same Numbers: the page looks the same rows up on every fill, so
// the look-up is the floor of its work, not the same work (no widgets, no fill): the output
// says so (fair_reference=0) and gives our absolute time beside the ratio. Opening means a new
// sheet, the page made and created (its controls built, its fill from the rows) and the sheet
// deleted again; the reference's row array is freed inside its timing too. Both run in every
// iteration, one after the other, on the same selection in warm memory, in one process (same
// allocator, huge pages off on both). The target is a ratio within 3.
#include "CGeneralPage.h"
#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "CNodeSelection.h"
#include "ConsoleStrings.h"
#include "EndpointPages.h"
#include "NodeItemTypes.h"

#include "BenchApp.h"
#include "BenchSupport.h"
#include "DemoServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kNodes = 10000;
constexpr int kSelected = 5000;
// Endpoint kinds (NodeTypeMask): those the page merges as endpoints.
constexpr uint64_t kEndpointKinds = 0x13600ull | (0x80001ull << 32) | 0x1000000ull;

QApplication& App() { return bench::OffscreenConsoleApp(RegisterEndpointPages); }

CKernelData& Server() {
  static std::unique_ptr<CKernelData> server = bench::LoadDemoServerAs(kNodes, 3);
  return *server;
}

// The first `count` endpoints of the database, in table order.
CNodeSelection Endpoints(int count) {
  CKernelData& server = Server();
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  CNodeSelection s;
  for (int i = 0; i < nodes->GetRecordCount() && s.GetCount() < count; ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    const uint64_t mask = uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
    if ((mask & kEndpointKinds) == 0) continue;
    if (CKernelData::RowText(nodes, row, "Description") == "Template") continue;
    s.Add(NodeItemType(row, &server), CKernelData::RowText(nodes, row, "Number"), &server);
  }
  return s;
}

void BM_OpenGeneralPage(benchmark::State& state) {
  App();
  const CNodeSelection selection = Endpoints(int(state.range(0)));
  CPageSet set;
  set.categories.push_back({kNoCategory, {CGeneralPage::kClassName}});
  double ours = 0, reference = 0;
  size_t rows = 0;
  std::string number;
  for (auto _ : state) {
    ours += bench::Seconds([&] {
      auto sheet = std::make_unique<CMultiPropertySheet>(nullptr);
      sheet->LoadPages(selection, set, kNoCategory, false);
      auto* page = dynamic_cast<CGeneralPage*>(sheet->FindPage(CGeneralPage::kClassName));
      page->EnsureCreated();
      number =
          CItemPropertyPage::ControlText(page->control(CGeneralPage::IDC_NUMBER)).toStdString();
      benchmark::DoNotOptimize(number);
      sheet.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    reference += bench::Seconds([&] {
      std::vector<const uint8_t*> found;
      Server().GetNodesByNumbers(selection.Keys(), found);
      rows = found.size();
      benchmark::DoNotOptimize(found.data());
    });
  }
  state.counters["selected"] = selection.GetCount();
  state.counters["rows_found"] = double(rows);
  state.counters["admin_level"] = Server().GetAdminLevel();
  state.counters["shown_number_is_NA"] = number == "N/A" ? 1 : 0;
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 1;
  state.counters["fair_reference"] = 0;
  if (state.iterations() > 0) {
    const double n = double(state.iterations());
    state.counters["open_us"] = ours / n * 1e6;
    state.counters["get_nodes_us"] = reference / n * 1e6;
    state.counters["x_get_nodes"] = reference > 0 ? ours / reference : 0;
  }
}
// One endpoint beside the 5,000 shows the page's fixed cost (its controls).
BENCHMARK(BM_OpenGeneralPage)->Arg(1)->Arg(kSelected)->Unit(benchmark::kMicrosecond);

// The sheet open already, as when the user selects other nodes: the page is kept and filled
// again from the new selection's rows.
void BM_RefillGeneralPage(benchmark::State& state) {
  App();
  const CNodeSelection selection = Endpoints(int(state.range(0)));
  CPageSet set;
  set.categories.push_back({kNoCategory, {CGeneralPage::kClassName}});
  auto sheet = std::make_unique<CMultiPropertySheet>(nullptr);
  sheet->LoadPages(Endpoints(1), set, kNoCategory, false);
  auto* page = dynamic_cast<CGeneralPage*>(sheet->FindPage(CGeneralPage::kClassName));
  page->EnsureCreated();
  double ours = 0, reference = 0;
  for (auto _ : state) {
    ours += bench::Seconds([&] { sheet->LoadPages(selection, set, kNoCategory, true); });
    reference += bench::Seconds([&] {
      std::vector<const uint8_t*> found;
      Server().GetNodesByNumbers(selection.Keys(), found);
      benchmark::DoNotOptimize(found.data());
    });
  }
  state.counters["selected"] = selection.GetCount();
  state.counters["same_page"] =
      sheet->FindPage(CGeneralPage::kClassName) == page && page->IsCreated() ? 1 : 0;
  state.counters["huge_pages"] = 0;
  state.counters["fair_reference"] = 0;
  if (state.iterations() > 0) {
    const double n = double(state.iterations());
    state.counters["refill_us"] = ours / n * 1e6;
    state.counters["get_nodes_us"] = reference / n * 1e6;
    state.counters["x_get_nodes"] = reference > 0 ? ours / reference : 0;
  }
  sheet.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_RefillGeneralPage)->Arg(kSelected)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::printf(
      "Opening the General page for %d selected endpoints of the demo database of %d nodes, "
      "against CKernelData::GetNodesByNumbers of the same Numbers in the same iteration "
      "(x_get_nodes; target within 3). The look-up is a floor, not the same work "
      "(fair_reference=0): open_us and refill_us are the absolute figures. The one-endpoint figure "
      "is the page's fixed cost (a new "
      "sheet and the page's controls); the refill keeps an open sheet's page.\n",
      kSelected, kNodes);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
