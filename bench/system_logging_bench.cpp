// The event log, both ends.
//
// Stand-in: one event-log query (parsed, evaluated, the newest 50 kept) over 100,000 stored
// events, beside a plain scan of the same rows in the same run: the same conditions written
// out as C++ (the same pattern matcher for LIKE), the same top-50 partial sort. Both read the
// same vector, made before the clock; nothing is freed inside the clock but the result, on
// both sides alike (teardown_timed=1).
// The reference does the same work without the interpretation: fair_reference=1.
//
// Console: the "System Logging" view opening a 200-row page (layout, model, rows, severity
// styles) and painting it from the first screen to the last, beside a QTableView over a
// plain model returning the same eight texts (made before the clock) at our grid's geometry.
// Ours also makes each text from its record and answers each row's severity style, which the
// plain model does not: fair_reference=0. Huge pages are off on both sides (huge_pages=0),
// both use the process's allocator, teardown is outside the clock on both (teardown_timed=0).

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CRecordTableModel.h"
#include "CSystemLoggingView.h"
#include "ConsoleStrings.h"
#include "RecordFields.h"
#include "SystemLoggingColumns.h"
#include "TraceLogSelect.h"

#include "BenchApp.h"
#include "GridBench.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "tables/ServerTableFactory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kStoredEvents = 100000;
constexpr int kPageRows = 200;
constexpr int32_t kStart = 1781000000;

// ---------------------------------------------------------------------------------------
// The stand-in's filter

const std::vector<TraceEventRow>& StoredEvents() {
  static const std::vector<TraceEventRow> rows = [] {
    // Before the rows are made: neither side reads them from huge pages.
    bench::SetHugePages(false);
    std::vector<TraceEventRow> out;
    out.reserve(kStoredEvents);
    static const char* kTexts[] = {"Registration accepted", "Bandwidth limit reached",
                                   "Call setup failed", "Link down on trunk 4"};
    for (int i = 0; i < kStoredEvents; ++i) {
      TraceEventRow r;
      r.traceIndex = i + 1;
      r.time = kStart + i / 3;  // three events a second
      r.severity = int16_t(1 << (i % 4));
      r.appType = int64_t(1) << (i % 13);
      r.appIp = "10.0." + std::to_string(i % 200) + "." + std::to_string(i % 250);
      r.description = "Node " + std::to_string(i % 500);
      r.info = kTexts[i % 4];
      r.uniqueId = 1000 + i % 500;
      r.handled = i % 5 == 0;
      r.code = i % 1000;
      out.push_back(std::move(r));
    }
    return out;
  }();
  return rows;
}

// A prior page: older than an edge, three severities, two types, a text pattern, unhandled.
const char* kQuery =
    "SELECT TOP 50 * FROM [Tolvan].[TraceLog] WHERE (Time < '06/10/2026 10:00:00' OR (Time = "
    "'06/10/2026 10:00:00' AND TraceIndex < 90000)) AND Severity IN (2, 4, 8) AND AppType IN "
    "(1, 4) AND Info LIKE '%down%' AND Handled = 0 ORDER BY Time DESC, TraceIndex DESC";

void FilterCounters(benchmark::State& state, size_t found) {
  state.counters["events"] = kStoredEvents;
  state.counters["rows_found"] = double(found);
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 1;
  state.counters["fair_reference"] = 1;
}

void BM_StandInFilter(benchmark::State& state) {
  setenv("TZ", "UTC", 1);
  const std::vector<TraceEventRow>& rows = StoredEvents();
  size_t found = 0;
  for (auto _ : state) {
    TraceLogSelection selection;
    std::string error;
    if (!ParseTraceLogQuery(kQuery, selection, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::vector<size_t> page = SelectTraceEvents(selection, rows);
    found = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  FilterCounters(state, found);
}

void BM_PlainScan(benchmark::State& state) {
  setenv("TZ", "UTC", 1);
  const std::vector<TraceEventRow>& rows = StoredEvents();
  int64_t edge = 0;
  ParseTraceLogTime("06/10/2026 10:00:00", edge);
  size_t found = 0;
  for (auto _ : state) {
    std::vector<size_t> page;
    for (size_t i = 0; i < rows.size(); ++i) {
      const TraceEventRow& r = rows[i];
      if (!(r.time < edge || (r.time == edge && r.traceIndex < 90000))) continue;
      if (r.severity != 2 && r.severity != 4 && r.severity != 8) continue;
      if (r.appType != 1 && r.appType != 4) continue;
      if (!TraceLogLike(r.info, "%down%")) continue;
      if (r.handled) continue;
      page.push_back(i);
    }
    const size_t keep = std::min<size_t>(page.size(), 50);
    std::partial_sort(page.begin(), page.begin() + ptrdiff_t(keep), page.end(),
                      [&](size_t a, size_t b) {
                        return std::pair(rows[b].time, rows[b].traceIndex) <
                               std::pair(rows[a].time, rows[a].traceIndex);
                      });
    page.resize(keep);
    found = page.size();
    benchmark::DoNotOptimize(page.data());
  }
  FilterCounters(state, found);
}

// ---------------------------------------------------------------------------------------
// The console's view

constexpr int kWidth = 1100;
constexpr int kHeight = 600;
constexpr int kColumns = 8;

struct Data {
  CKernelData server;
  std::vector<std::array<QString, kColumns>> texts;
};

Data& PageData() {
  static std::unique_ptr<Data> slot;
  if (slot) return *slot;
  RegisterConsoleStrings();
  slot = std::make_unique<Data>();
  CKernelData& server = slot->server;
  auto events = CreateServerTable(100);
  std::vector<uint8_t> record(events->GetRecordLength(), 0);
  for (int i = 0; i < kPageRows; ++i) {
    std::fill(record.begin(), record.end(), 0);
    RecordFields::SetInt(*events, record.data(), "TraceIndex", i + 1);
    RecordFields::SetInt(*events, record.data(), "AppType", int64_t(1) << (i % 13));
    RecordFields::SetText(*events, record.data(), "AppIP", "10.0.1." + std::to_string(i));
    RecordFields::SetText(*events, record.data(), "Description", "Node " + std::to_string(i));
    RecordFields::SetInt(*events, record.data(), "Severity", 1 << (i % 4));
    RecordFields::SetInt(*events, record.data(), "Time", kStart - i);
    RecordFields::SetInt(*events, record.data(), "Code", 1000 + i);
    RecordFields::SetText(*events, record.data(), "Info",
                          "Link down on trunk " + std::to_string(i));
    events->AddRecord(record.data());
  }
  events->BuildKeys(true);
  bench::LoadAdministrator(server);
  CBaseData* table = server.GetTables()->AddTable(events.release());
  CSystemLoggingColumns columns;
  std::vector<int> order;
  for (int i = 0; i < kPageRows; ++i) order.push_back(i);
  columns.OrderRows(*table, order);
  for (int row : order) {
    std::array<QString, kColumns> texts;
    for (int f = 0; f < kColumns; ++f)
      texts[size_t(f)] =
          QString::fromStdString(columns.GetCellText(*table, table->GetRecord(row), f));
    slot->texts.push_back(texts);
  }
  return *slot;
}

using PlainModel = bench::PlainTextModel<kColumns>;

CSystemLoggingView* OpenView(CAdminDoc& doc, Data& data) {
  return bench::OpenGridView<CSystemLoggingView>(doc, data.server, kWidth, kHeight);
}

void CloseView(CAdminDoc& doc, Data& data, CSystemLoggingView* view) {
  bench::CloseGridView(doc, data.server, view);
}

void ViewCounters(benchmark::State& state, int pages) {
  state.counters["rows"] = kPageRows;
  state.counters["pages"] = pages;
  state.counters["huge_pages"] = 0;
  state.counters["teardown_timed"] = 0;
  state.counters["fair_reference"] = 0;
}

void BM_SystemLoggingView(benchmark::State& state) {
  bench::OffscreenConsoleApp();
  // No server to ask: the page is already in the table.
  CSystemLoggingView::SetQuerySender([](CKernelData*, std::vector<uint8_t>&) {});
  Data& data = PageData();
  // One round before the clock, as the plain view gets one: both sides start warm.
  {
    CAdminDoc doc;
    CSystemLoggingView* view = OpenView(doc, data);
    bench::ScrollEndToEnd(view->Grid());
    CloseView(doc, data, view);
  }
  int pages = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<CAdminDoc>();
    CSystemLoggingView* view = OpenView(*doc, data);
    pages = bench::ScrollEndToEnd(view->Grid());
    state.PauseTiming();
    if (view->Model()->rowCount() != kPageRows) state.SkipWithError("rows missing");
    // The document goes with the view, outside the clock as the plain view's model does.
    CloseView(*doc, data, view);
    doc.reset();
    state.ResumeTiming();
  }
  ViewCounters(state, pages);
}

void BM_PlainTableView(benchmark::State& state) {
  bench::OffscreenConsoleApp();
  CSystemLoggingView::SetQuerySender([](CKernelData*, std::vector<uint8_t>&) {});
  Data& data = PageData();
  static const bench::GridGeometry geometry =
      bench::MeasureGridView<CSystemLoggingView>(data.server, kWidth, kHeight, kColumns);
  auto open = [&](PlainModel& model) { return bench::OpenPlainView(model, geometry); };
  // One round before the clock, as ours gets one.
  {
    PlainModel model(data.texts);
    bench::ScrollEndToEnd(*open(model));
  }
  int pages = 0;
  for (auto _ : state) {
    auto model = std::make_unique<PlainModel>(data.texts);
    auto view = open(*model);
    pages = bench::ScrollEndToEnd(*view);
    state.PauseTiming();
    view.reset();
    model.reset();
    state.ResumeTiming();
  }
  ViewCounters(state, pages);
}

BENCHMARK(BM_StandInFilter)->Name("StandInFilter/100000_events")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->Name("PlainScan/100000_events")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SystemLoggingView)->Name("SystemLoggingView/200_rows")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableView)->Name("PlainTableView/200_rows")->Unit(benchmark::kMillisecond);

}  // namespace
