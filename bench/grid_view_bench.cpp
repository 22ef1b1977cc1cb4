// The Login Status view over 10,000 and 60,000 login rows (or the sizes in ZLM_BENCH_NODES):
// opening the view (layout, model, rows) and scrolling it from the first page to the last,
// each page painted (rendered into an image), beside a QTableView over a plain QAbstractTableModel
// that returns the same five texts per row (made before the clock starts) in the same run. The
// per-row cost at both sizes shows how opening and scrolling grow.
//
// Both sides: the same grid size, column widths, row height and row-number column, taken from
// our grid once before either is timed, so both paint the same pages (counter pages); the same
// paint of every page (rendered, so each page's cells are asked for and drawn once), teardown
// outside the clock.
// Ours also answers the row styles (colours and font) that the plain model does not have, and
// makes each cell's text from its record while the plain model's are made before the clock:
// the reference does less, so the output says so (counter fair_reference=0) beside the absolute
// times. Huge pages are off on both sides (counter huge_pages=0); both use the process's
// allocator; teardown_timed=0 on both.

#include "CAdminDoc.h"
#include "CGXSharedBrowseParam.h"
#include "CKernelData.h"
#include "CRecordTableModel.h"
#include "ConsoleStrings.h"
#include "RecordFields.h"
#include "TableViewColumns.h"
#include "TableViews.h"

#include "BenchApp.h"
#include "BenchSupport.h"
#include "GridBench.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "tables/ServerTableFactory.h"

#include <QApplication>

#include <array>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

QApplication& App() { return bench::OffscreenConsoleApp(); }

constexpr int kWidth = 1100;
constexpr int kHeight = 600;

// A server whose LoginStatus table holds `rows` login records of every state and category.
struct Data {
  CKernelData server;
  std::vector<std::array<QString, 5>> texts;
};

Data& DataFor(int rows) {
  static std::map<int, std::unique_ptr<Data>> data;
  auto& slot = data[rows];
  if (slot) return *slot;
  slot = std::make_unique<Data>();
  CKernelData& server = slot->server;
  auto logins = CreateServerTable(71);
  logins->Reserve(rows);
  const uint64_t kinds[] = {0x200, 0x1000000, 1ull << 32, 0x1000, 0x400, 0x2000, 0x80};
  std::vector<uint8_t> record(logins->GetRecordLength(), 0);
  for (int i = 0; i < rows; ++i) {
    std::fill(record.begin(), record.end(), 0);
    const std::string n = std::to_string(i);
    RecordFields::SetInt(*logins, record.data(), "NodeTypeMask", int64_t(kinds[i % 7]));
    RecordFields::SetText(*logins, record.data(), "LoginName", "user" + n);
    RecordFields::SetText(*logins, record.data(), "StrIPAddress",
                          "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) +
                              "." + std::to_string(i % 256));
    RecordFields::SetText(*logins, record.data(), "StrMACAddress", "mac" + n);
    RecordFields::SetText(*logins, record.data(), "H323EndPointAlias", "Alias " + n);
    RecordFields::SetInt(*logins, record.data(), "Status", 1 + i % 7);
    logins->AddRecord(record.data());
  }
  // The administrator arrives as a first load does; the big table joins the server's set.
  bench::LoadAdministrator(server);
  CBaseData* table = server.GetTables()->AddTable(logins.release());
  CLoginStatusColumns columns;
  slot->texts.resize(size_t(rows));
  for (int i = 0; i < rows; ++i)
    for (int f = 0; f < 5; ++f)
      slot->texts[size_t(i)][size_t(f)] =
          QString::fromStdString(columns.GetCellText(*table, table->GetRecord(i), f));
  return *slot;
}

using PlainModel = bench::PlainTextModel<5>;

CLoginStatusView* OpenView(CAdminDoc& doc, Data& data) {
  return bench::OpenGridView<CLoginStatusView>(doc, data.server, kWidth, kHeight);
}

void BM_LoginStatusView(benchmark::State& state) {
  App();
  Data& data = DataFor(int(state.range(0)));
  // One round before the clock, as the plain view gets one: both sides start warm.
  {
    CAdminDoc doc;
    CLoginStatusView* view = OpenView(doc, data);
    bench::ScrollEndToEnd(view->Grid());
    bench::CloseGridView(doc, data.server, view);
  }
  int pages = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<CAdminDoc>();
    CLoginStatusView* view = OpenView(*doc, data);
    pages = bench::ScrollEndToEnd(view->Grid());
    state.PauseTiming();
    benchmark::DoNotOptimize(view->Model()->rowCount());
    // The document goes with the view, outside the clock as the plain view's model does.
    bench::CloseGridView(*doc, data.server, view);
    doc.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(state.range(0));
  state.counters["pages"] = pages;
  state.counters["time_per_row"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 0;
  state.counters["fair_reference"] = 0;
}

void BM_PlainTableView(benchmark::State& state) {
  App();
  Data& data = DataFor(int(state.range(0)));
  static std::map<int, bench::GridGeometry> geometries;
  auto measured = geometries.find(int(state.range(0)));
  if (measured == geometries.end())
    measured = geometries
                   .emplace(int(state.range(0)), bench::MeasureGridView<CLoginStatusView>(
                                                     data.server, kWidth, kHeight, 5))
                   .first;
  const bench::GridGeometry& geometry = measured->second;
  // One round before the clock, as ours gets one.
  {
    PlainModel model(data.texts);
    bench::ScrollEndToEnd(*bench::OpenPlainView(model, geometry));
  }
  int pages = 0;
  for (auto _ : state) {
    auto model = std::make_unique<PlainModel>(data.texts);
    auto view = bench::OpenPlainView(*model, geometry);
    pages = bench::ScrollEndToEnd(*view);
    state.PauseTiming();
    view.reset();
    model.reset();
    state.ResumeTiming();
  }
  state.counters["rows"] = double(state.range(0));
  state.counters["pages"] = pages;
  state.counters["time_per_row"] =
      benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 0;
  state.counters["fair_reference"] = 0;
}

void Register() {
  for (int rows : bench::NodeSizes()) {
    benchmark::RegisterBenchmark("LoginStatusView/open_and_scroll", BM_LoginStatusView)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlainTableView/open_and_scroll", BM_PlainTableView)
        ->Arg(rows)
        ->Unit(benchmark::kMillisecond);
  }
}
const bool registered = (Register(), true);

}  // namespace
