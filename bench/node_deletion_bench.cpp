// DeleteNodes building its change set (every question answered Yes, nothing sent) for 1,000
// selected endpoints spread over the stand-in server's demo database with 60,000 endpoints,
// beside one plain scan of the same NodeBase table in the same run: each row's Number,
// NodeTypeMask, ParentUniqueID and MACAddress read, the selected Numbers looked up in a hash
// set. There is no fair reference for the whole walk (it asks, follows parents and hardware
// rows and copies rows); the scan is the floor of any walk that reads the table once.
// first_x_plain_scan is the first run, which also builds the table's value indexes.
// ZLM_BENCH_NODES (one size, default 60000) changes the database's size.
#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "NodeDeletion.h"
#include "NodeItemTypes.h"

#include "BenchSupport.h"
#include "DemoDatabase.h"
#include "DemoServer.h"

#include "util/UserInteraction.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>

namespace {

constexpr int kSelected = 1000;

using bench::Clock;
using bench::ReportRatio;

// Answers every question Yes; counts them.
class YesUser : public IUserInteraction {
 public:
  int MessageBox(const std::string&, const std::string&, unsigned) override {
    ++asked;
    return IDYES;
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void Beep(unsigned) override {}
  bool StartProcess(const std::vector<std::string>&, const std::string&) override { return false; }
  long asked = 0;
};

// Deletes nothing: the change set is built and dropped.
class OfflineDoc : public CAdminDoc {
 public:
  bool SendNodeChanges(CKernelData*, CDatabaseMsg&, int16_t, unsigned) override { return true; }
};

struct Fixture {
  OfflineDoc doc;
  CKernelData* server = nullptr;
  CNodeSelection selection;
  std::unordered_set<std::string> numbers;
  int nodes = 0;
};

Fixture& Setup() {
  static Fixture* fixture = [] {
    RegisterConsoleStrings();
    auto* f = new Fixture;
    f->nodes = bench::NodeSizes("60000").front();
    std::unique_ptr<CKernelData> loaded = bench::LoadDemoServer(f->nodes);
    f->server = loaded.get();
    f->server->SetAdminNodeNumber("9001");
    f->doc.AddServer(std::move(loaded));
    const int count = std::min(kSelected, f->nodes);
    for (int i = 0; i < count; ++i) {
      const int index = int(int64_t(i) * f->nodes / count);
      const std::string number = std::to_string(CDemoDatabase::EndpointNumber(index));
      f->selection.Add(NodeItemTypeByNumber(f->server, number), number, f->server);
      f->numbers.insert(number);
    }
    return f;
  }();
  return *fixture;
}

std::string_view FieldText(const uint8_t* record, const CBaseData::FieldLocation& where) {
  const char* p = reinterpret_cast<const char*>(record + where.offset);
  return std::string_view(p, strnlen(p, where.size));
}

// One pass over NodeBase: the fields the deletion reads, the selected rows picked out.
size_t PlainScan(const Fixture& f) {
  const CBaseData* nodes = f.server->GetTable(kNodeBaseTableId);
  const auto number = nodes->LocateField("Number");
  const auto mask = nodes->LocateField("NodeTypeMask");
  const auto parent = nodes->LocateField("ParentUniqueID");
  const auto mac = nodes->LocateField("MACAddress");
  size_t picked = 0;
  int64_t sum = 0;
  for (int i = 0; i < nodes->GetRecordCount(); ++i) {
    const uint8_t* record = nodes->GetRecord(i);
    sum += FieldIntValue(record + mask.offset, mask.size, false) +
           FieldIntValue(record + parent.offset, parent.size, false) +
           int64_t(FieldText(record, mac).size());
    if (f.numbers.count(std::string(FieldText(record, number)))) ++picked;
  }
  benchmark::DoNotOptimize(sum);
  return picked;
}

double Reference() {
  static const double seconds =
      bench::SecondsPerRun([] { benchmark::DoNotOptimize(PlainScan(Setup())); });
  return seconds;
}

void BM_PlainNodeBaseScan(benchmark::State& state) {
  Fixture& f = Setup();
  size_t picked = 0;
  for (auto _ : state) picked = PlainScan(f);
  state.counters["rows"] = double(f.server->GetTable(kNodeBaseTableId)->GetRecordCount());
  state.counters["picked"] = double(picked);
}
BENCHMARK(BM_PlainNodeBaseScan)->Unit(benchmark::kMillisecond);

void BM_DeleteNodesChangeSet(benchmark::State& state) {
  Fixture& f = Setup();
  YesUser user;
  IUserInteraction* previous = SetUserInteraction(&user);
  static const double first = bench::Seconds([&] {
    CNodeDeletion plan;
    benchmark::DoNotOptimize(f.doc.CollectNodesToDelete(f.selection, plan));
  });
  const double reference = Reference();
  double timed = 0;
  int rows = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      CNodeDeletion plan;
      f.doc.CollectNodesToDelete(f.selection, plan);
      rows = plan.deletes.FindTableById(kNodeBaseTableId)->GetRecordCount();
    }
    timed += std::chrono::duration<double>(Clock::now() - start).count();
  }
  SetUserInteraction(previous);
  state.counters["selected"] = double(f.selection.GetCount());
  state.counters["deleted_rows"] = double(rows);
  state.counters["first_x_plain_scan"] = first / reference;
  // The scan is a floor, not the same work; our plan's teardown is inside our timing.
  state.counters["fair_reference"] = 0;
  state.counters["teardown_timed"] = 1;
  state.counters["asked"] = double(user.asked);
  ReportRatio(state, timed, reference, "x_plain_scan");
}
BENCHMARK(BM_DeleteNodesChangeSet)->Unit(benchmark::kMillisecond);

}  // namespace
