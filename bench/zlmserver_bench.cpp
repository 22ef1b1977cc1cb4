// The stand-in server (as `zlmserver --nodes N`): start-up (generating the demo database,
// binding and listening) and serving the whole-database reload to a logged-in console over
// loopback (request out, compressed answer framed in). References measured in the same run:
// building the same tables in memory for the start-up, and raw lzo1x_1_compress of the
// reload's body for the reload; each benchmark reports its time as a ratio to its reference.
// The server's memory is measured apart (BM_ServerMemory): the real zlmserver program in a
// fresh process per measurement, read from outside through /proc.
#include "DemoDatabase.h"
#include "link/MsgHeader.h"
#include "ServerRelations.h"
#include "ZlmConsole.h"
#include "RunningServer.h"
#include "net/CXRSockMgr.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <optional>
#include <string>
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

// Start-up at a size and data set (ZLM_BENCH_NODES, default 10000,60000): generating the
// database, binding and listening, as a ratio to building the same tables in memory. The
// reference makes the same bytes the plainest way: each table copied at its size into fresh
// memory from a finished demo database, and for the filled set the same text generated into
// the copy by the generator the stand-in uses (that text is content, not overhead: there is
// no cheaper way to have it). The reference's tables are checked against the stand-in's.
void BM_Start(benchmark::State& state, bool filled) {
  ZlmServerOptions options = BenchOptions();
  options.nodes = int(state.range(0));
  options.filledText = filled;
  ZlmServerOptions demoOptions = options;
  demoOptions.filledText = false;
  CDatabaseMsg demo, expected;
  CDemoDatabase::Build(demoOptions, demo);
  CDemoDatabase::Build(options, expected);
  auto buildSameTables = [&](CDatabaseMsg& copy) {
    for (int t = 0; t < demo.GetTableCount(); ++t) copy.AddTableCopy(demo.GetTable(t));
    if (filled) CDemoDatabase::FillText(copy);
  };
  {
    CDatabaseMsg copy;
    buildSameTables(copy);
    for (int t = 0; t < expected.GetTableCount(); ++t) {
      const CBaseData* a = t < copy.GetTableCount() ? copy.GetTable(t) : nullptr;
      const CBaseData* b = expected.GetTable(t);
      // Administrators' passwords are scrambled with a random salt in every build.
      if (b->GetTableId() == 3) continue;
      const size_t bytes = size_t(b->GetRecordCount()) * b->GetRecordLength();
      if (a == nullptr || !a->IsEqual(b) ||
          (bytes != 0 && std::memcmp(a->GetRecordBuffer(), b->GetRecordBuffer(), bytes) != 0))
        return state.SkipWithError("the reference builds other tables");
    }
  }
  // Like the start-up below, the reference's time ends before its tables are freed.
  // A mean of five rounds, as ours is a mean of the loop's rounds.
  double build = 0;
  for (int round = 0; round < 5; ++round) {
    CDatabaseMsg copy;
    const auto start = std::chrono::steady_clock::now();
    buildSameTables(copy);
    benchmark::DoNotOptimize(copy.GetTable(0));
    build += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  build /= 5;
  double took = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    {
      CZlmServer server(options);
      std::string error;
      if (!server.Start(error)) state.SkipWithError(error.c_str());
      took += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  bench::ReportRatio(state, took, build, "x_build_tables");
  state.counters["build_tables_ms"] = build * 1e3;
  // Copying a finished database is a floor: ours generates it and also binds and listens.
  state.counters["fair_reference"] = 0;
  state.counters["teardown_timed"] = 0;
}

// Serving the reload at a size and data set (ZLM_BENCH_NODES, default 10000,60000): the first
// answer after start-up (building and compressing it) and the repeated ones, as ratios to raw
// LZO compression of the same body. With `live`, the server runs its live mode (calls and
// node states changing all the time) between the logins, as in the demo.
void BM_ServeReload(benchmark::State& state, bool filled, bool live) {
  ZlmServerOptions options = BenchOptions();
  options.nodes = int(state.range(0));
  options.filledText = filled;
  options.live = live;
  // Several live ticks fall within the repeated logins (the demo ticks every 1.5 s).
  if (live) options.liveIntervalMs = 200;
  std::vector<uint8_t> plain;
  {
    CDatabaseMsg tables;
    CDemoDatabase::Build(options, tables);
    plain = tables.BuildPlainMessage(DB_ADDNEW, true, 0);
  }
  std::vector<uint8_t> packed(plain.size() + plain.size() / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  lzo_init();
  const double lzo = SecondsPerRun([&] {
    lzo_uint n = packed.size();
    lzo1x_1_compress(plain.data() + kDatabaseHeaderSize, plain.size() - kDatabaseHeaderSize,
                     packed.data(), &n, work.data());
    benchmark::DoNotOptimize(packed.data());
  });
  const double plainBytes = double(plain.size());
  std::vector<uint8_t>().swap(plain);
  std::vector<uint8_t>().swap(packed);

  zlmtest::RunningServer server(options);
  if (!server.started) {
    state.SkipWithError(server.error.c_str());
    return;
  }
  {
    setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-bench-fw.sock", 1);
    CXRSockMgr manager(0, "ZLMSERVERBENCH", E_APP_ID_TNADMIN);
    manager.Init(30, 5, "SOFTWARE\\Tolvan\\ZlmServerBench");
    ZlmConsole console(&manager, server.Port());
    if (!console.Connect() || console.Login("admin", "admin") != 1)
      state.SkipWithError("login refused");
    auto start = std::chrono::steady_clock::now();
    std::optional<std::vector<uint8_t>> first = console.ReloadMessage(120000);
    const double firstSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!first) {
      state.SkipWithError("no reload answer");
    } else {
      state.counters["first_x_raw_lzo"] = firstSeconds / lzo;
      state.counters["compress_x"] = plainBytes / double(first->size());
    }
    first.reset();
    start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      std::optional<std::vector<uint8_t>> reply = console.ReloadMessage(120000);
      if (!reply) {
        state.SkipWithError("no reload answer");
        break;
      }
      benchmark::DoNotOptimize(reply->data());
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const double perRun = took.count() / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["x_raw_lzo"] = perRun / lzo;
    state.counters["raw_lzo_ms"] = lzo * 1e3;
    // Compression alone is a floor: ours frames and sends over loopback, and a repeated
    // answer is joined from kept pieces (the default build) rather than compressed again.
    state.counters["fair_reference"] = 0;
  }
}

// One /proc/<pid>/status value in KiB (VmRSS, VmHWM), or -1.
long StatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0 && line.size() > std::strlen(key) && line[std::strlen(key)] == ':')
      return std::atol(line.c_str() + std::strlen(key) + 1);
  return -1;
}

// What the server holds, measured on the real program in a fresh process per measurement:
// its resident memory once started (the database generated), its peak while it builds and
// sends the first reload answer (the peak is reset through clear_refs just before the
// request), and what it holds after that answer; each over the uncompressed database (the
// answer's inflated size). No reference: absolute figures for the data set.
void BM_ServerMemory(benchmark::State& state, bool filled) {
  const int nodes = int(state.range(0));
  for (auto _ : state) {
    char pattern[] = "/tmp/zlm-server-memory-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    const std::string root = pattern;
    const std::string portFile = root + "/port";
    std::vector<std::string> args = {ZLMSERVER,
                                     "--address",
                                     "127.0.0.2",
                                     "--port",
                                     "0",
                                     "--port-file",
                                     portFile,
                                     "--agent-port",
                                     "0",
                                     "--nodes",
                                     std::to_string(nodes),
                                     "--control",
                                     "none"};
    if (filled) args.push_back("--filled-text");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"ZLM_REGISTRY_ROOT=" + root, "HOME=" + root};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
      std::filesystem::remove_all(root);
      return state.SkipWithError("zlmserver not started");
    }
    uint16_t port = 0;
    for (int i = 0; i < 3000 && port == 0; ++i) {
      std::ifstream in(portFile);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!text.empty() && text.back() == '\n') port = uint16_t(std::atoi(text.c_str()));
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const long startedKb = StatusKb(pid, "VmRSS");
    const long startPeakKb = StatusKb(pid, "VmHWM");
    // Resets the peak to the present resident size (Linux 4.0 on).
    bool reset = false;
    if (std::ofstream clear("/proc/" + std::to_string(pid) + "/clear_refs"); clear) {
      clear << "5";
      reset = bool(clear.flush());
    }
    std::optional<std::vector<uint8_t>> answer;
    if (port != 0) {
      setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-bench-fw.sock", 1);
      CXRSockMgr manager(0, "ZLMSERVERMEMORY", E_APP_ID_TNADMIN);
      manager.Init(30, 5, "SOFTWARE\\Tolvan\\ZlmServerBench");
      ZlmConsole console(&manager, port);
      if (console.Connect() && console.Login("admin", "admin") == 1)
        answer = console.ReloadMessage(300000);
    }
    const long peakKb = StatusKb(pid, "VmHWM");
    const long heldKb = StatusKb(pid, "VmRSS");
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::filesystem::remove_all(root);
    if (!answer || answer->size() < kDatabaseHeaderSize)
      return state.SkipWithError("no reload answer");
    const double db = double(ReadWire<int32_t>(answer->data() + 9));
    state.counters["db_MB"] = db / 1e6;
    state.counters["fair_reference"] = 0;  // absolute figures over the database's size
    state.counters["started_x_db"] = double(startedKb) * 1024 / db;
    state.counters["start_peak_x_db"] = double(startPeakKb) * 1024 / db;
    state.counters[reset ? "answer_peak_x_db" : "life_peak_x_db"] = double(peakKb) * 1024 / db;
    state.counters["held_after_x_db"] = double(heldKb) * 1024 / db;
  }
  state.SetLabel(filled ? "filled set, fresh process" : "demo set, fresh process");
}

void RegisterServe() {
  const std::vector<int> sizes = bench::NodeSizes();
  for (bool filled : {false, true}) {
    const std::string set = filled ? "filled" : "demo";
    auto* start = benchmark::RegisterBenchmark(("BM_Start/" + set).c_str(), BM_Start, filled);
    auto* b = benchmark::RegisterBenchmark(("BM_ServeReload/" + set).c_str(), BM_ServeReload,
                                           filled, false);
    auto* live = benchmark::RegisterBenchmark(("BM_ServeReload/" + set + "/live").c_str(),
                                              BM_ServeReload, filled, true);
    auto* memory =
        benchmark::RegisterBenchmark(("BM_ServerMemory/" + set).c_str(), BM_ServerMemory, filled);
    for (int n : sizes) {
      start->Arg(n);
      b->Arg(n);
      live->Arg(n);
      memory->Arg(n);
    }
    start->UseRealTime()->Unit(benchmark::kMillisecond);
    b->UseRealTime()->Unit(benchmark::kMillisecond);
    live->UseRealTime()->Unit(benchmark::kMillisecond);
    memory->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  }
}

const bool g_registered = (RegisterServe(), true);

}  // namespace
