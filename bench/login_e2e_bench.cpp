// What a user waits for at log-in: the real console (offscreen, on a private registry root,
// HOME and XDG_RUNTIME_DIR, opening the demo document tnadmin_demodoc writes, as the run
// command does) started against the stand-in in live mode with a demo database of N nodes
// (ZLM_BENCH_NODES, default 10000,60000), timed from process start to its tree filled.
// The split comes from the marks both programs write with ZLM_PHASE_MARKS set: start-up
// and login, the server's answer (building it), transfer, the wait for the GUI thread,
// inflate, parse, merge and tree. "first" is the first login after the server started,
// "again" a second console process logging in to the same server. Each is one run; how fast
// the machine hands out fresh pages varies from run to run, so compare several
// (--benchmark_repetitions=N; each "first" repetition starts a server of its own).
//
// Beside it, the floor measured in the same run on the same bytes (the answer the server
// sent, fetched again after the console ended): raw lzo1x_1 compression of its inflated
// body into a reused buffer, reading the inflated body once, and raw LZO decompression into
// fresh memory taken as the console takes it (NewInflationBuffer: same allocation and page
// size, the same helpers faulting the pages in ahead when the build has them, and,
// like the console's, the first such allocation of a fresh process: memory the process has
// already had and given back would be warm; the median of three such processes). Each side
// starts after the same wait (ZLM_BENCH_SETTLE_MS, default 3000, counter settle_ms): the
// floor's processes would otherwise get the pages the console had just given back.
// x_floor = total / (compress + read + decompress); own_x_share = the console's own part
// (from the last byte received to the tree filled) / (decompress + read).
#include "BenchSupport.h"
#include "ZlmConsole.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "data/FreshMemory.h"
#include "link/MsgHeader.h"
#include "net/CXRSockMgr.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <lzo/lzo1x.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string g_self;  // this program, for the floor's fresh processes

// Both sides start on memory equally cold: before the console starts and before each of the
// floor's decompression processes the run waits the same time (ZLM_BENCH_SETTLE_MS, default
// 3000). Without it the floor's process, started right after the console ended, gets the
// pages the console just gave back, which this machine hands out faster than pages left
// alone for a while, and the console never gets such pages.
int SettleMs() {
  const char* text = std::getenv("ZLM_BENCH_SETTLE_MS");
  return text ? std::max(0, std::atoi(text)) : 3000;
}

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(SettleMs())); }

int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& errFile) {
  std::vector<char*> argv, envp;
  std::vector<std::string> a = args, e = env;
  for (std::string& s : a) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (std::string& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Marks of one program, in order: (name, nanoseconds, value).
struct Mark {
  std::string name;
  int64_t ns;
  int64_t value;
};

std::vector<Mark> Marks(const std::string& path) {
  std::vector<Mark> marks;
  std::istringstream lines(ReadText(path));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag;
    Mark mark;
    if (words >> tag >> mark.name >> mark.ns >> mark.value && tag == "zlm-phase")
      marks.push_back(mark);
  }
  return marks;
}

// The last mark of that name at or before `before` (ns), or -1.
int64_t Last(const std::vector<Mark>& marks, const char* name, int64_t before = INT64_MAX,
             int64_t* value = nullptr) {
  int64_t at = -1;
  for (const Mark& m : marks)
    if (m.name == name && m.ns <= before) {
      at = m.ns;
      if (value) *value = m.value;
    }
  return at;
}

// The stand-in with its demo database, for one size; consoles come and go.
struct Server {
  std::string root;
  pid_t pid = -1;
  uint16_t port = 0;
  int consoles = 0;  // consoles started so far
  std::string error;

  explicit Server(int nodes) {
    char pattern[] = "/tmp/zlm-login-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
      error = "no temporary folder";
      return;
    }
    root = pattern;
    std::filesystem::create_directories(root + "/registry");
    const std::string portFile = root + "/port";
    pid = Spawn(
        {ZLMSERVER, "--address", "127.0.0.2", "--port", "0", "--port-file", portFile,
         "--agent-port", "0", "--nodes", std::to_string(nodes), "--live", "--control", "none"},
        {"ZLM_PHASE_MARKS=1", "ZLM_REGISTRY_ROOT=" + root + "/registry", "HOME=" + root},
        root + "/server.err");
    for (int i = 0; i < 3000 && pid > 0; ++i) {
      const std::string text = ReadText(portFile);
      if (!text.empty() && text.back() == '\n') {
        port = uint16_t(std::atoi(text.c_str()));
        break;
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (port == 0) error = "the stand-in did not start: " + ReadText(root + "/server.err");
  }
  ~Server() {
    Stop(pid);
    // ZLM_BENCH_KEEP keeps the programs' marks and the answer for a look afterwards.
    if (!root.empty() && !std::getenv("ZLM_BENCH_KEEP")) std::filesystem::remove_all(root);
  }
};

struct Run {
  bool ok = false;
  std::string error;
  double total = 0, startup = 0, answer = 0, transfer = 0, wait = 0, inflate = 0, parse = 0,
         merge = 0, tree = 0, own = 0;
  int64_t answerBytes = 0;
};

Run RunConsole(Server& server) {
  Run run;
  const std::string dir = server.root + "/console" + std::to_string(++server.consoles);
  std::filesystem::create_directories(dir + "/registry");
  std::filesystem::create_directories(dir + "/runtime");
  std::filesystem::create_directories(dir + "/home");
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  std::filesystem::permissions(dir + "/runtime", std::filesystem::perms::owner_all);
  const std::string document = dir + "/demo.tna";
  const std::vector<std::string> env = {"ZLM_REGISTRY_ROOT=" + dir + "/registry",
                                        "HOME=" + dir + "/home",
                                        "XDG_RUNTIME_DIR=" + dir + "/runtime"};
  std::vector<std::string> docEnv = env;
  docEnv.push_back("ZLM_DEMO_PASSWORD=admin");
  pid_t doc = Spawn({TNADMIN_DEMODOC, "--out", document, "--address", "127.0.0.2", "--port",
                     std::to_string(server.port), "--user", "admin", "--tip-off"},
                    docEnv, dir + "/demodoc.err");
  int status = 0;
  if (doc <= 0 || waitpid(doc, &status, 0) != doc || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    run.error = "tnadmin_demodoc failed";
    return run;
  }
  std::vector<std::string> consoleEnv = env;
  consoleEnv.push_back("QT_QPA_PLATFORM=offscreen");
  consoleEnv.push_back("ZLM_PHASE_MARKS=1");
  if (const char* path = std::getenv("PATH")) consoleEnv.push_back(std::string("PATH=") + path);
  const std::string errFile = dir + "/console.err";
  Settle();
  const int64_t start = NowNs();
  pid_t console = Spawn({TNADMIN, document}, consoleEnv, errFile);
  bool filled = false;
  // Bounded: a console that never fills its tree ends the run with an error.
  for (int i = 0; i < 60000 && console > 0; ++i) {
    if (ReadText(errFile).find("zlm-phase tree-filled") != std::string::npos) {
      filled = true;
      break;
    }
    if (waitpid(console, nullptr, WNOHANG) == console) {
      console = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Stop(console);
  if (!filled) {
    run.error = "the console did not fill its tree: " + ReadText(errFile).substr(0, 2000);
    return run;
  }
  const std::vector<Mark> mine = Marks(errFile);
  const std::vector<Mark> theirs = Marks(server.root + "/server.err");
  const int64_t treeFilled = Last(mine, "tree-filled");
  const int64_t merged = Last(mine, "merged", treeFilled);
  const int64_t parsed = Last(mine, "parsed", merged);
  const int64_t handle = Last(mine, "handle-begin", parsed);
  int64_t inflated = 0;
  const int64_t inflateEnd = Last(mine, "inflate-end", parsed, &inflated);
  const int64_t inflateBegin = Last(mine, "inflate-begin", inflateEnd);
  const int64_t received = Last(mine, "received", handle, &run.answerBytes);
  const int64_t built = Last(theirs, "answer-built", received);
  const int64_t asked = Last(theirs, "answer-begin", built);
  if (std::min({treeFilled, merged, parsed, handle, inflateEnd, inflateBegin, received, built,
                asked}) < start) {
    run.error = "marks missing";
    return run;
  }
  const auto s = [](int64_t from, int64_t to) { return double(to - from) * 1e-9; };
  run.total = s(start, treeFilled);
  run.startup = s(start, asked);
  run.answer = s(asked, built);
  run.transfer = s(built, received);
  run.wait = s(received, handle);
  run.inflate = s(inflateBegin, inflateEnd);
  run.parse = s(handle, parsed) - run.inflate;
  run.merge = s(parsed, merged);
  run.tree = s(merged, treeFilled);
  run.own = s(received, treeFilled);
  run.ok = true;
  return run;
}

struct Floor {
  bool ok = false;
  double compress = 0, read = 0, decompress = 0, decompressBest = 0, decompressWarm = 0;
  size_t plainBytes = 0, packedBytes = 0;
};

// The floor on the answer the server sends, fetched by a client of our own.
Floor MeasureFloor(Server& server) {
  Floor floor;
  const std::string answerFile = server.root + "/answer.bin";
  setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-bench-fw.sock", 1);
  CXRSockMgr manager(0, "ZLMLOGINBENCH", E_APP_ID_TNADMIN);
  manager.Init(30, 5, "SOFTWARE\\Tolvan\\ZlmLoginBench");
  ZlmConsole client(&manager, server.port);
  // Another administrator, so that no console's session stands in the way.
  if (!client.Connect() || client.Login("viewer", "viewer") != 1) return floor;
  std::optional<std::vector<uint8_t>> answer = client.ReloadMessage(300000);
  if (!answer || answer->size() < kDatabaseHeaderSize) return floor;
  const int32_t origin = ReadWire<int32_t>(answer->data() + 9);
  if (origin <= int32_t(kDatabaseHeaderSize)) return floor;
  const size_t body = size_t(origin) - kDatabaseHeaderSize;
  const size_t packed = answer->size() - kDatabaseHeaderSize;
  floor.plainBytes = size_t(origin);
  floor.packedBytes = answer->size();
  lzo_init();
  // Decompression into fresh memory, allocated and advised as the console does it, each in
  // a fresh process. Like the console's, each is one cold mapping, and how long the kernel
  // takes to give 500 MB of fresh pages varies with what the machine did just before (a
  // process that has just given back as much makes the next one fast): each waits as long
  // as the console did before it started (Settle), the floor is the median of three, the
  // fastest is reported beside it.
  std::ofstream(answerFile, std::ios::binary)
      .write(reinterpret_cast<const char*>(answer->data()), std::streamsize(answer->size()));
  std::vector<double> rounds;
  for (int round = 0; round < 3; ++round) {
    const std::string out = server.root + "/decompress.out";
    Settle();
    pid_t child = Spawn({g_self, "--floor-decompress", answerFile}, {}, out);
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      return floor;
    rounds.push_back(std::atof(ReadText(out).c_str()));
  }
  std::sort(rounds.begin(), rounds.end());
  floor.decompress = rounds[1];
  floor.decompressBest = rounds[0];
  // The same in this process, warm: memory it has had and given back (for comparison).
  floor.decompressWarm = bench::SecondsPerRun([&] {
    CBaseData::Buffer fresh = NewInflationBuffer(size_t(origin));
    lzo_uint produced = body;
    CFreshMemoryPrefault prefault(fresh.get(), size_t(origin));
    lzo1x_decompress_safe(answer->data() + kDatabaseHeaderSize, packed,
                          fresh.get() + kDatabaseHeaderSize, &produced, nullptr);
    benchmark::DoNotOptimize(fresh.get());
  });
  std::vector<uint8_t> plain(body);
  lzo_uint produced = body;
  if (lzo1x_decompress_safe(answer->data() + kDatabaseHeaderSize, packed, plain.data(), &produced,
                            nullptr) != LZO_E_OK ||
      produced != body)
    return floor;
  answer.reset();
  floor.read = bench::SecondsPerRun([&] {
    uint64_t sum = 0;
    const uint64_t* words = reinterpret_cast<const uint64_t*>(plain.data());
    for (size_t i = 0; i < body / 8; ++i) sum += words[i];
    benchmark::DoNotOptimize(sum);
  });
  // Compression into a reused buffer, as the server's pieces are.
  std::vector<uint8_t> out(body + body / 16 + 64 + 3);
  std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
  floor.compress = bench::SecondsPerRun([&] {
    lzo_uint n = out.size();
    lzo1x_1_compress(plain.data(), body, out.data(), &n, work.data());
    benchmark::DoNotOptimize(out.data());
  });
  floor.ok = true;
  return floor;
}

std::map<int, std::unique_ptr<Server>>& Servers() {
  static std::map<int, std::unique_ptr<Server>> servers;
  return servers;
}

void BM_Login(benchmark::State& state, bool again) {
  const int nodes = int(state.range(0));
  // One server at a time; "first" always logs in to a server of its own, "again" to the one
  // the last run left (started now, with an untimed first login, when there is none).
  auto& servers = Servers();
  if (!again || servers.count(nodes) == 0) servers.clear();
  auto& server = servers[nodes];
  if (!server) server = std::make_unique<Server>(nodes);
  if (!server->error.empty()) return state.SkipWithError(server->error.c_str());
  if (again && server->consoles == 0) RunConsole(*server);
  Run run;
  for (auto _ : state) {
    run = RunConsole(*server);
    if (!run.ok) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    state.SetIterationTime(run.total);
  }
  if (!run.ok) return;
  const Floor floor = MeasureFloor(*server);
  if (!floor.ok) return state.SkipWithError("no floor: the answer was not fetched again");
  auto ms = [&](const char* name, double seconds) { state.counters[name] = seconds * 1e3; };
  ms("total_ms", run.total);
  ms("startup_login_ms", run.startup);
  ms("server_answer_ms", run.answer);
  ms("transfer_ms", run.transfer);
  ms("gui_wait_ms", run.wait);
  ms("inflate_ms", run.inflate);
  ms("parse_ms", run.parse);
  ms("merge_ms", run.merge);
  ms("tree_ms", run.tree);
  ms("own_ms", run.own);
  ms("floor_ms", floor.compress + floor.read + floor.decompress);
  ms("floor_compress_ms", floor.compress);
  ms("floor_read_ms", floor.read);
  ms("floor_decompress_ms", floor.decompress);
  // The fastest of the fresh processes, and the same in this process on memory it gave back.
  ms("best_decompress_ms", floor.decompressBest);
  ms("warm_decompress_ms", floor.decompressWarm);
  state.counters["x_floor"] = run.total / (floor.compress + floor.read + floor.decompress);
  state.counters["own_x_share"] = run.own / (floor.read + floor.decompress);
  state.counters["answer_x_raw_lzo"] = run.answer / floor.compress;
  state.counters["settle_ms"] = SettleMs();
  state.counters["fair_reference"] = 0;  // a floor: the console does more than these steps
  state.counters["plain_MB"] = double(floor.plainBytes) / 1e6;
  state.counters["packed_MB"] = double(floor.packedBytes) / 1e6;
  state.SetLabel(again ? "second login, same server" : "first login after start");
}

void Register() {
  const std::vector<int> sizes = bench::NodeSizes();
  for (int n : sizes) {
    for (bool again : {false, true}) {
      benchmark::RegisterBenchmark(again ? "BM_Login/again" : "BM_Login/first", BM_Login, again)
          ->Arg(n)
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
}

// The floor's decompression in a fresh process: the answer in `path` inflated into memory
// allocated and advised as the console's; prints the seconds the decompression took.
int FloorDecompress(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> answer((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
  if (answer.size() < kDatabaseHeaderSize) return 1;
  const int32_t origin = ReadWire<int32_t>(answer.data() + 9);
  if (origin <= int32_t(kDatabaseHeaderSize) || lzo_init() != LZO_E_OK) return 1;
  CBaseData::Buffer fresh = NewInflationBuffer(size_t(origin));
  lzo_uint produced = size_t(origin) - kDatabaseHeaderSize;
  const int64_t start = NowNs();
  int rc = 0;
  {
    // The same helpers that fault the console's fresh pages in ahead of its inflation.
    CFreshMemoryPrefault prefault(fresh.get(), size_t(origin));
    rc = lzo1x_decompress_safe(answer.data() + kDatabaseHeaderSize,
                               answer.size() - kDatabaseHeaderSize,
                               fresh.get() + kDatabaseHeaderSize, &produced, nullptr);
  }
  const int64_t end = NowNs();
  if (rc != LZO_E_OK) return 1;
  std::fprintf(stderr, "%.9f\n", double(end - start) * 1e-9);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_self = bench::SelfPath();
  if (argc == 3 && std::strcmp(argv[1], "--floor-decompress") == 0) return FloorDecompress(argv[2]);
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
