// The view filters that react to a merged database message (5 "outdated version" and
// 6 "without Bandwidth group") after a one-row update on the stand-in's demo database with
// 60,000 endpoints (every tenth node with an upgrade row), each beside a plain reference
// doing the same work in the same run:
//  filter 6 reports every node: the reference scans the same NodeBase rows, reads Number,
//    Description, NodeTypeMask and BWGroup by fixed offsets and collects one result per row
//    into a new list (x_plain_scan);
//  filter 5 reports the nodes of the message's upgrade rows (one here): the reference reads
//    each upgrade row by fixed offsets, finds its node and the required version in
//    std::unordered_maps built beforehand, compares the versions and collects the result
//    (x_plain_lookup). Both sides run kLookupBatch calls per timing, since one is about a
//    microsecond. The first call of the process is given absolute (first_us): the node index
//    it reads was built when the update was applied, the reference's maps beforehand.
// A round of the reference runs before each round of ours and the ratio is of the sums, so
// that both are timed alike under the same load; each filter's first call of the process is
// given absolute (first_us, first_ms), since whichever side runs first warms the other's data.
#include "CKernelData.h"
#include "filters/CViewFilterBase.h"
#include "DocumentHints.h"
#include "ServerTables.h"

#include "data/CDatabaseMsg.h"

#include "BenchSupport.h"
#include "DemoServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string_view>
#include <unordered_map>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 60000;
constexpr int kLookupBatch = 1000;
constexpr int16_t kAppVersionsTableId = 6;
constexpr int16_t kAppUpgradeTableId = 7;

using bench::Seconds;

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

double PlainScanSeconds() {
  return Seconds([] {
    FilterResultList results;
    benchmark::DoNotOptimize(PlainScan(Server(), results));
  });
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

// A field of a table read by its fixed offset.
struct Field {
  Field(const CBaseData* table, const char* name)
      : offset(table->GetFieldOffset(table->GetFieldIndex(name))),
        size(table->GetFieldSizeByIndex(table->GetFieldIndex(name))),
        isBool(table->GetFieldType(table->GetFieldIndex(name)) == FT_BOOL) {}
  std::string_view Text(const uint8_t* row) const {
    return {reinterpret_cast<const char*>(row + offset), FieldTextLength(row + offset, size)};
  }
  int64_t Int(const uint8_t* row) const { return FieldIntValue(row + offset, size, isBool); }
  uint32_t offset;
  uint16_t size;
  bool isBool;
};

// Filter 5's work done plainly: the node and version rows found through hash maps.
class PlainLookup {
 public:
  explicit PlainLookup(const CKernelData& server)
      : m_nodes(server.GetTable(kNodeBaseTableId)),
        m_versions(server.GetTable(kAppVersionsTableId)),
        m_number(m_nodes, "Number"),
        m_description(m_nodes, "Description"),
        m_mask(m_nodes, "NodeTypeMask"),
        m_app(m_nodes, "AppVersion"),
        m_zrt(m_nodes, "ZRTVersion"),
        m_versionId(m_versions, "VersionID"),
        m_appVer(m_versions, "AppVer"),
        m_zrtVer(m_versions, "ZRTVer") {
    m_byNumber.reserve(size_t(m_nodes->GetRecordCount()));
    for (int i = 0; i < m_nodes->GetRecordCount(); ++i)
      m_byNumber.emplace(m_number.Text(m_nodes->GetRecord(i)), m_nodes->GetRecord(i));
    for (int i = 0; i < m_versions->GetRecordCount(); ++i)
      m_byVersion.emplace(m_versionId.Int(m_versions->GetRecord(i)), m_versions->GetRecord(i));
  }

  void Collect(const CBaseData* upgrades, FilterResultList& results) const {
    const Field number(upgrades, "Number"), required(upgrades, "RequiredVersionID");
    for (int i = 0; i < upgrades->GetRecordCount(); ++i) {
      const uint8_t* upgrade = upgrades->GetRecord(i);
      const std::string_view key = number.Text(upgrade);
      const auto node = m_byNumber.find(key);
      if (node == m_byNumber.end()) continue;
      const uint8_t* row = node->second;
      bool outdated = false;
      if (m_description.Text(row) != "Template" && (m_mask.Int(row) & 1) == 0) {
        const auto version = m_byVersion.find(required.Int(upgrade));
        if (version != m_byVersion.end()) {
          const int64_t app = m_app.Int(row), wanted = m_appVer.Int(version->second);
          outdated = app != wanted ? app < wanted : m_zrt.Int(row) < m_zrtVer.Int(version->second);
        }
      }
      results.push_back({std::string(key), outdated ? FILTER_ENTERS : FILTER_LEAVES});
    }
  }

 private:
  const CBaseData* m_nodes;
  const CBaseData* m_versions;
  Field m_number, m_description, m_mask, m_app, m_zrt, m_versionId, m_appVer, m_zrtVer;
  std::unordered_map<std::string_view, const uint8_t*> m_byNumber;
  std::unordered_map<int64_t, const uint8_t*> m_byVersion;
};

const CBaseData* MessageUpgrades() {
  return Server().GetLastMessage().FindTableById(kAppUpgradeTableId);
}

// Seconds of kLookupBatch calls of the reference, its maps built beforehand.
double PlainLookupSeconds() {
  static const PlainLookup lookup(Server());
  const CBaseData* upgrades = MessageUpgrades();
  return Seconds([&] {
    for (int i = 0; i < kLookupBatch; ++i) {
      FilterResultList results;
      lookup.Collect(upgrades, results);
      benchmark::DoNotOptimize(results.data());
    }
  });
}

// Seconds of `calls` calls of `filter`, each list made and freed inside the timing (as the
// references' are); `reported` gets the last list's size.
template <typename Filter>
double CallSeconds(Filter& filter, CKernelData& server, int calls, size_t* reported = nullptr) {
  return Seconds([&] {
    for (int i = 0; i < calls; ++i) {
      FilterResultList results;
      filter.CollectChanges(&server, results, HINT_DB_AFTER);
      if (reported) *reported = results.size();
      benchmark::DoNotOptimize(results.data());
    }
  });
}

void BM_Filter5Outdated(benchmark::State& state) {
  CKernelData& server = Server();
  CVFSystemOutdated filter;
  // The first call of the process (index building included), before any warm repeat.
  static const double first = CallSeconds(filter, server, 1);
  PlainLookupSeconds();
  double timed = 0, reference = 0;
  size_t reported = 0;
  for (auto _ : state) {
    // A round of the reference before each of ours, timed the same way.
    state.PauseTiming();
    reference += PlainLookupSeconds();
    state.ResumeTiming();
    timed += CallSeconds(filter, server, kLookupBatch, &reported);
  }
  state.counters["results"] = double(reported);
  state.counters["upgrade_rows"] = double(MessageUpgrades()->GetRecordCount());
  state.counters["calls_per_iteration"] = kLookupBatch;
  state.counters["first_us"] = first * 1e6;
  if (state.iterations() > 0 && reference > 0) state.counters["x_plain_lookup"] = timed / reference;
}
BENCHMARK(BM_Filter5Outdated)->Unit(benchmark::kMicrosecond);

template <typename Filter>
void BM_CollectChanges(benchmark::State& state) {
  CKernelData& server = Server();
  Filter filter;
  // The first call of the process (index building included), before any warm repeat.
  static const double first = CallSeconds(filter, server, 1);
  double timed = 0, reference = 0;
  size_t reported = 0;
  for (auto _ : state) {
    // A round of the reference before each of ours, timed the same way.
    state.PauseTiming();
    reference += PlainScanSeconds();
    state.ResumeTiming();
    timed += CallSeconds(filter, server, 1, &reported);
  }
  state.counters["results"] = double(reported);
  state.counters["first_ms"] = first * 1e3;
  if (state.iterations() > 0 && reference > 0) state.counters["x_plain_scan"] = timed / reference;
}
BENCHMARK_TEMPLATE(BM_CollectChanges, CVFSystemNoBWGroup)->Unit(benchmark::kMillisecond);

}  // namespace
