// The stand-in server with 10,000 endpoints (as `zlmserver --nodes 10000`): start-up
// (generating the demo database, binding and listening) and serving the whole-database
// reload to a logged-in console over loopback (request out, compressed answer framed in).
// References measured in the same run: building the same database message without
// compression for the start-up, and raw lzo1x_1_compress of the reload's body for the reload;
// each benchmark reports its speed as a ratio to its reference.
#include "DemoDatabase.h"
#include "link/MsgHeader.h"
#include "ServerRelations.h"
#include "ZlmConsole.h"
#include "ZlmServer.h"
#include "net/CXRSockMgr.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNodes = 10000;

ZlmServerOptions BenchOptions() {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = kNodes;
  return options;
}

using bench::SecondsPerRun;

// The reload's uncompressed form: the demo database as one add message with its relations.
std::vector<uint8_t> PlainReload() {
  CDatabaseMsg tables;
  CDemoDatabase::Build(BenchOptions(), tables);
  const uint8_t* built = tables.BuildWireMessage(DB_ADDNEW, 0, true);
  std::vector<uint8_t> plain(built, built + tables.GetWireLength());
  const auto& relations = CServerRelations::Entries();
  const auto* bytes = reinterpret_cast<const uint8_t*>(relations.data());
  plain.insert(plain.end(), bytes, bytes + relations.size() * kRelationEntrySize);
  return plain;
}

void BM_StartWith10000Nodes(benchmark::State& state) {
  CDatabaseMsg tables;
  CDemoDatabase::Build(BenchOptions(), tables);
  const double build =
      SecondsPerRun([&] { benchmark::DoNotOptimize(tables.BuildWireMessage(DB_ADDNEW, 0, true)); });
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CZlmServer server(BenchOptions());
    std::string error;
    if (!server.Start(error)) state.SkipWithError(error.c_str());
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  const double perRun = took.count() / double(std::max<int64_t>(state.iterations(), 1));
  state.counters["speed_vs_message_build"] = build / perRun;
  state.counters["message_build_ms"] = build * 1e3;
}
BENCHMARK(BM_StartWith10000Nodes)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ServeReloadOf10000Nodes(benchmark::State& state) {
  const std::vector<uint8_t> plain = PlainReload();
  std::vector<uint8_t> packed(plain.size() + plain.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_init();
  const double lzo = SecondsPerRun([&] {
    lzo_uint n = packed.size();
    lzo1x_1_compress(plain.data() + kDatabaseHeaderSize, plain.size() - kDatabaseHeaderSize,
                     packed.data(), &n, work.data());
    benchmark::DoNotOptimize(packed.data());
  });

  CZlmServer server(BenchOptions());
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::thread serving([&] { server.Run(); });
  {
    setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-bench-fw.sock", 1);
    CXRSockMgr manager(0, "ZLMSERVERBENCH", E_APP_ID_TNADMIN);
    manager.Init(30, 5, "SOFTWARE\\Tolvan\\ZlmServerBench");
    ZlmConsole console(&manager, server.Port());
    if (!console.Connect() || console.Login("admin", "admin") != 1)
      state.SkipWithError("login refused");
    std::vector<uint8_t> answer;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      std::optional<std::vector<uint8_t>> reply = console.ReloadMessage();
      if (!reply) {
        state.SkipWithError("no reload answer");
        break;
      }
      answer = std::move(*reply);
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double perRun = took.count() / double(std::max<int64_t>(state.iterations(), 1));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(plain.size()));
    state.counters["wire_bytes"] = double(answer.size());
    state.counters["speed_vs_raw_lzo"] = lzo / perRun;
    state.counters["raw_lzo_ms"] = lzo * 1e3;
  }
  server.Stop();
  serving.join();
}
BENCHMARK(BM_ServeReloadOf10000Nodes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
