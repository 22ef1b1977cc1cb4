// The view filters that react to a merged database message (5 "outdated version" and
// 6 "without Bandwidth group") after a one-row update on the stand-in's demo database with
// 60,000 endpoints (every tenth node with an upgrade row), each beside a plain scan of the
// same NodeBase rows in the same run: the scan reads Number, Description, NodeTypeMask and
// BWGroup by fixed offsets and collects one result per row into a new list, which is the
// least any filter reporting every node must do.
#include "CKernelData.h"
#include "filters/CViewFilterBase.h"
#include "DocumentHints.h"
#include "ServerTables.h"

#include "data/CDatabaseMsg.h"

#include "BenchSupport.h"
#include "DemoServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 60000;

using bench::Clock;
using bench::ReportRatio;

CKernelData& Server() {
  static std::unique_ptr<CKernelData> server = [] {
    auto loaded = bench::LoadDemoServer(kNodes);
    // Versions and upgrade rows as a site that rolls out a release would hold them.
    CApplicationVersionsData versions;
    for (int v = 1; v <= 4; ++v) {
      versions.AddRecord();
      versions.SetLong("VersionID", v);
      versions.SetLong("AppVer", 300 + v);
      versions.SetLong("ZRTVer", 50000 + v);
      versions.SetText("BuildNumber", "3.0." + std::to_string(v));
      versions.BuildKeys(true);
    }
    loaded->GetTables()->AddTableCopy(&versions);
    CAppUpgradeData upgrades;
    const CBaseData* nodes = loaded->GetTable(kNodeBaseTableId);
    for (int i = 0; i < nodes->GetRecordCount(); i += 10) {
      upgrades.AddRecord();
      upgrades.SetText("Number", CKernelData::RowText(nodes, nodes->GetRecord(i), "Number"));
      upgrades.SetLong("RequiredVersionID", 1 + i % 4);
      upgrades.BuildKeys(true);
    }
    loaded->GetTables()->AddTableCopy(&upgrades);

    // The one-row update: a node gets a bandwidth group and an upgrade row.
    CDatabaseMsg update;
    CBaseData* nodeRows = update.AddEmptyTableCopy(loaded->GetTable(kNodeBaseTableId));
    const CBaseData* all = loaded->GetTable(kNodeBaseTableId);
    const int row = all->GetRecordCount() / 2;
    nodeRows->AddRecord(all->GetRecord(row), all->GetKey(row));
    nodeRows->SetLong("BWGroup", -1);
    CBaseData* upgradeRows = update.AddEmptyTableCopy(loaded->GetTable(7));
    const CBaseData* allUpgrades = loaded->GetTable(7);
    upgradeRows->AddRecord(allUpgrades->GetRecord(0), allUpgrades->GetKey(0));
    upgradeRows->SetLong("RequiredVersionID", 4);
    const uint8_t* wire = update.BuildWireMessage(DB_UPDATE, 1, true);
    std::vector<uint8_t> bytes(wire, wire + update.GetWireLength());
    if (!loaded->ParseDatabaseMessage(bytes.data(), bytes.size()) || !loaded->ApplyLastMessage())
      std::abort();
    return loaded;
  }();
  return *server;
}

// One pass over the NodeBase rows by fixed offsets, one result per row.
size_t PlainScan(const CKernelData& server, FilterResultList& results) {
  const CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  auto offsetOf = [&](const char* name) {
    return nodes->GetFieldOffset(nodes->GetFieldIndex(name));
  };
  const uint32_t number = offsetOf("Number"), description = offsetOf("Description"),
                 mask = offsetOf("NodeTypeMask"), group = offsetOf("BWGroup");
  const uint16_t numberSize = nodes->GetFieldSizeByIndex(nodes->GetFieldIndex("Number"));
  const uint16_t descriptionSize = nodes->GetFieldSizeByIndex(nodes->GetFieldIndex("Description"));
  results.clear();
  const int count = nodes->GetRecordCount();
  results.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const uint8_t* row = nodes->GetRecord(i);
    const char* text = reinterpret_cast<const char*>(row + description);
    int64_t kind = 0;
    int32_t bw = 0;
    std::memcpy(&kind, row + mask, sizeof kind);
    std::memcpy(&bw, row + group, sizeof bw);
    const bool excluded = (std::strncmp(text, "Template", descriptionSize) == 0) || (kind & 1);
    const char* key = reinterpret_cast<const char*>(row + number);
    results.push_back({std::string(key, strnlen(key, numberSize)),
                       !excluded && bw == -1 ? FILTER_ENTERS : FILTER_LEAVES});
  }
  return results.size();
}

double Reference() {
  static const double seconds = bench::SecondsPerRun([] {
    FilterResultList results;
    benchmark::DoNotOptimize(PlainScan(Server(), results));
  });
  return seconds;
}

void BM_PlainScan(benchmark::State& state) {
  CKernelData& server = Server();
  for (auto _ : state) {
    FilterResultList results;
    benchmark::DoNotOptimize(PlainScan(server, results));
  }
  state.counters["rows"] = double(server.GetTable(kNodeBaseTableId)->GetRecordCount());
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

template <typename Filter>
void BM_CollectChanges(benchmark::State& state) {
  CKernelData& server = Server();
  Filter filter;
  // The first call of the process (index building included), before any warm repeat.
  static const double first = [&] {
    FilterResultList results;
    const auto start = Clock::now();
    filter.CollectChanges(&server, results, HINT_DB_AFTER);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }();
  const double reference = Reference();
  double timed = 0;
  size_t reported = 0;
  for (auto _ : state) {
    FilterResultList results;
    const auto start = Clock::now();
    filter.CollectChanges(&server, results, HINT_DB_AFTER);
    timed += std::chrono::duration<double>(Clock::now() - start).count();
    reported = results.size();
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["results"] = double(reported);
  state.counters["first_x_plain_scan"] = first / reference;
  ReportRatio(state, timed, reference, "x_plain_scan");
}
BENCHMARK_TEMPLATE(BM_CollectChanges, CVFSystemOutdated)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_CollectChanges, CVFSystemNoBWGroup)->Unit(benchmark::kMillisecond);

}  // namespace
