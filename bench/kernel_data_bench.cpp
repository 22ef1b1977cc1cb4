// A console server object reloaded from the stand-in server with 10,000 nodes: the whole
// database message, from its first byte to merged tables, beside raw LZO decompression of
// the same bytes in the same run; and 100,000 mixed change rows (updates, additions and
// deletions of NodeBase rows) merged, reported as rows per second, beside raw LZO
// decompression of the same change messages.
#include "CKernelData.h"
#include "ServerTables.h"
#include "ZlmServer.h"

#include "ZlmConsole.h"

#include "data/CDatabaseMsg.h"
#include "net/CXRSockMgr.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNodes = 10000;
constexpr int kChangeRows = 100000;
constexpr int kRowsPerMessage = 100;

// The reload answer of a stand-in server with kNodes nodes, fetched once.
const std::vector<uint8_t>& ReloadBytes() {
  static const std::vector<uint8_t> bytes = [] {
    ZlmServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.nodes = kNodes;
    CZlmServer server(options);
    std::string error;
    if (!server.Start(error)) {
      std::fprintf(stderr, "stand-in server: %s\n", error.c_str());
      return std::vector<uint8_t>();
    }
    std::thread thread([&] { server.Run(); });
    std::vector<uint8_t> answer;
    {
      setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-bench-fw.sock", 1);
      CXRSockMgr manager(0, "KERNELDATABENCH", E_APP_ID_TNADMIN);
      manager.Init(30, 5, "SOFTWARE\\Tolvan\\KernelDataBench");
      ZlmConsole console(&manager, server.Port());
      if (console.Connect() && console.Login("admin", "admin") == 1)
        if (auto reply = console.ReloadMessage(60000)) answer = *reply;
    }
    server.Stop();
    thread.join();
    return answer;
  }();
  return bytes;
}

using bench::Clock;
using bench::ReportRatio;

// Raw LZO decompression of a database message's body, as every reader must do first.
void DecompressBody(const std::vector<uint8_t>& message, std::vector<uint8_t>& out) {
  const int32_t origin = ReadWire<int32_t>(message.data() + 9);
  out.resize(size_t(origin) - kDatabaseHeaderSize);
  lzo_uint length = out.size();
  lzo1x_decompress_safe(message.data() + kDatabaseHeaderSize, message.size() - kDatabaseHeaderSize,
                        out.data(), &length, nullptr);
  benchmark::DoNotOptimize(out.data());
}

void BM_RawDecompress(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = ReloadBytes();
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const int32_t origin = ReadWire<int32_t>(bytes.data() + 9);
  std::vector<uint8_t> out(size_t(origin) - kDatabaseHeaderSize);
  for (auto _ : state) {
    lzo_uint length = out.size();
    lzo1x_decompress_safe(bytes.data() + kDatabaseHeaderSize, bytes.size() - kDatabaseHeaderSize,
                          out.data(), &length, nullptr);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["seconds"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                         benchmark::Counter::kInvert);
  state.SetBytesProcessed(int64_t(state.iterations()) * origin);
  state.counters["wire_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(BM_RawDecompress)->Unit(benchmark::kMillisecond);

void BM_ReloadIntoKernelData(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = ReloadBytes();
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const int32_t session = ReadWire<int32_t>(bytes.data() + 17);
  std::vector<uint8_t> scratch;
  const double reference = bench::SecondsPerRun([&] { DecompressBody(bytes, scratch); });
  double timed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto server = std::make_unique<CKernelData>();
    server->SetUserName("admin");
    server->SetSessionCode(session);
    server->ResetData();
    server->SetFirstLoadPending(true);
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!server->ParseDatabaseMessage(bytes.data(), bytes.size()) || !server->ApplyLastMessage())
      return state.SkipWithError("reload not applied");
    timed += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(server->GetTable(kNodeBaseTableId));
    state.PauseTiming();
    server.reset();
    state.ResumeTiming();
  }
  state.counters["seconds"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                         benchmark::Counter::kInvert);
  state.SetBytesProcessed(int64_t(state.iterations()) * ReadWire<int32_t>(bytes.data() + 9));
  ReportRatio(state, timed, reference, "x_raw_lzo");
}
BENCHMARK(BM_ReloadIntoKernelData)->Unit(benchmark::kMillisecond);

// kChangeRows rows in messages of kRowsPerMessage: 8 in 10 update an existing node, 1 adds
// a node, 1 deletes a node added earlier.
struct ChangeSet {
  std::vector<std::vector<uint8_t>> messages;
};

const ChangeSet& Changes(CKernelData& loaded) {
  static ChangeSet set = [&] {
    ChangeSet s;
    CBaseData* nodes = loaded.GetTable(kNodeBaseTableId);
    int added = 0, deleted = 0, updates = 0;
    for (int m = 0; m < kChangeRows / kRowsPerMessage; ++m) {
      const int kind = m % 10;  // 0: additions, 1: deletions, else updates
      CDatabaseMsg msg;
      CBaseData* table = msg.AddEmptyTableCopy(nodes);
      for (int r = 0; r < kRowsPerMessage; ++r) {
        if (kind == 0 || (kind == 1 && deleted >= added)) {
          table->AddRecord(nodes->GetRecord(0), nullptr);
          table->SetText("Number", "N" + std::to_string(added++));
          table->BuildKeys(true);
        } else if (kind == 1) {
          table->AddRecord(nodes->GetRecord(0), nullptr);
          table->SetText("Number", "N" + std::to_string(deleted++));
          table->BuildKeys(true);
        } else {
          const int i = int((uint64_t(updates++) * 7919u) % nodes->GetRecordCount());
          table->AddRecord(nodes->GetRecord(i), nodes->GetKey(i));
          table->SetText("Description", "changed " + std::to_string(updates));
        }
      }
      const int16_t action = kind == 0 ? DB_ADDNEW : kind == 1 ? DB_DELETE : DB_UPDATE;
      const uint8_t* built = msg.BuildWireMessage(action, 1, true);
      s.messages.emplace_back(built, built + msg.GetWireLength());
    }
    return s;
  }();
  return set;
}

// Raw LZO decompression of all the change messages: the reference of both merge figures.
double ChangesDecompressSeconds() {
  static const double seconds = [] {
    const std::vector<uint8_t>& bytes = ReloadBytes();
    CKernelData server;
    server.ResetData();
    server.ParseDatabaseMessage(bytes.data(), bytes.size());
    server.ApplyLastMessage();
    const ChangeSet& changes = Changes(server);
    std::vector<uint8_t> out;
    return bench::SecondsPerRun([&] {
      for (const auto& message : changes.messages) DecompressBody(message, out);
    });
  }();
  return seconds;
}

// Runs the change messages into a freshly loaded server per iteration. With parseTimed the
// timing covers receiving and parsing each message as well as merging it; without, only
// the merge, so the figure is the rate at which parsed rows are applied.
void MergeChanges(benchmark::State& state, bool parseTimed) {
  const std::vector<uint8_t>& bytes = ReloadBytes();
  if (bytes.empty()) return state.SkipWithError("no reload message");
  double timed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto server = std::make_unique<CKernelData>();
    server->SetUserName("admin");
    server->ResetData();
    server->ParseDatabaseMessage(bytes.data(), bytes.size());
    server->ApplyLastMessage();
    const ChangeSet& changes = Changes(*server);
    for (const auto& message : changes.messages) {
      if (!parseTimed) server->ParseDatabaseMessage(message.data(), message.size());
      state.ResumeTiming();
      const auto start = Clock::now();
      if (parseTimed) server->ParseDatabaseMessage(message.data(), message.size());
      server->ApplyLastMessage();
      timed += std::chrono::duration<double>(Clock::now() - start).count();
      state.PauseTiming();
    }
    server.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kChangeRows);
  ReportRatio(state, timed, ChangesDecompressSeconds(), "x_raw_lzo");
}

void BM_MergeMixedChanges(benchmark::State& state) { MergeChanges(state, true); }
BENCHMARK(BM_MergeMixedChanges)->Unit(benchmark::kMillisecond);

void BM_MergeParsedChanges(benchmark::State& state) { MergeChanges(state, false); }
BENCHMARK(BM_MergeParsedChanges)->Unit(benchmark::kMillisecond);

// The reference for the merges: raw LZO decompression of the same change messages, which
// every merge has to do before anything else.
void BM_RawDecompressChanges(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = ReloadBytes();
  if (bytes.empty()) return state.SkipWithError("no reload message");
  CKernelData server;
  server.ResetData();
  server.ParseDatabaseMessage(bytes.data(), bytes.size());
  server.ApplyLastMessage();
  const ChangeSet& changes = Changes(server);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    for (const auto& message : changes.messages) {
      const int32_t origin = ReadWire<int32_t>(message.data() + 9);
      out.resize(size_t(origin) - kDatabaseHeaderSize);
      lzo_uint length = out.size();
      lzo1x_decompress_safe(message.data() + kDatabaseHeaderSize,
                            message.size() - kDatabaseHeaderSize, out.data(), &length, nullptr);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kChangeRows);
}
BENCHMARK(BM_RawDecompressChanges)->Unit(benchmark::kMillisecond);

}  // namespace
