// The console's copy of the server, fed by the stand-in server's own reload answer, on two
// data sets: the demo database (mostly empty text, compresses about 50x) and the same with
// every empty text field filled (`--filled-text`, compresses like a real database). Each
// figure is a ratio to raw LZO decompression of the same bytes into fresh memory, measured
// in the same run:
//  FirstReload  the first reload in a fresh process (a child of this one), with its peak
//               memory over the uncompressed database;
//  Reload       the same reload repeated in this process;
//  Merge        100,000 change rows in a realistic mix (updates of existing rows, additions
//               of nodes with a dependent row, deletions of existing nodes with their
//               cascades, key changes of existing nodes), parse included, with the cost per
//               row beside that of the smallest size run.
// Sizes: ZLM_BENCH_NODES (comma-separated, default 10000,60000) and ZLM_BENCH_CHANGE_ROWS
// (default 100000); the smoke test runs small ones.
#include "CKernelData.h"
#include "DemoDatabase.h"
#include "ServerTables.h"
#include "RunningServer.h"

#include "ZlmConsole.h"

#include "data/CDatabaseMsg.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"
#include "net/CXRSockMgr.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRowsPerMessage = 100;

using bench::Clock;

std::vector<int> NodeSizes() {
  std::vector<int> sizes;
  const char* env = std::getenv("ZLM_BENCH_NODES");
  std::stringstream list(env && *env ? env : "10000,60000");
  for (std::string item; std::getline(list, item, ',');)
    if (int n = std::atoi(item.c_str()); n > 0 && n <= 60000) sizes.push_back(n);
  return sizes;
}

int ChangeRows() {
  const char* env = std::getenv("ZLM_BENCH_CHANGE_ROWS");
  const int rows = env && *env ? std::atoi(env) : 100000;
  return rows > 0 ? rows : 100000;
}

// The reload answer of a stand-in server, fetched once per data set and size.
const std::vector<uint8_t>& ReloadBytes(int nodes, bool filled) {
  static std::map<std::pair<int, bool>, std::vector<uint8_t>> cache;
  auto found = cache.find({nodes, filled});
  if (found != cache.end()) return found->second;
  std::vector<uint8_t>& answer = cache[{nodes, filled}];
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = nodes;
  options.filledText = filled;
  zlmtest::RunningServer server(options);
  if (!server.started) {
    std::fprintf(stderr, "stand-in server: %s\n", server.error.c_str());
    return answer;
  }
  {
    setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-bench-fw.sock", 1);
    CXRSockMgr manager(0, "KERNELDATABENCH", E_APP_ID_TNADMIN);
    manager.Init(30, 5, "SOFTWARE\\Tolvan\\KernelDataBench");
    ZlmConsole console(&manager, server.Port());
    if (console.Connect() && console.Login("admin", "admin") == 1)
      if (auto reply = console.ReloadMessage(120000)) answer = *reply;
  }
  return answer;
}

size_t PlainSize(const std::vector<uint8_t>& message) {
  return size_t(ReadWire<int32_t>(message.data() + 9));
}

// Raw LZO decompression of a database message's body into memory not touched before: pages
// mapped for this call and unmapped after it (the allocator would hand a message-sized
// block of the heap back warm, already faulted in, from the second message on).
void DecompressFresh(const std::vector<uint8_t>& message) {
  const size_t plain = PlainSize(message) - kDatabaseHeaderSize;
  void* out = mmap(nullptr, plain, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (out == MAP_FAILED) return;
  lzo_uint length = plain;
  lzo1x_decompress_safe(message.data() + kDatabaseHeaderSize, message.size() - kDatabaseHeaderSize,
                        static_cast<uint8_t*>(out), &length, nullptr);
  benchmark::DoNotOptimize(out);
  munmap(out, plain);
}

std::unique_ptr<CKernelData> FreshConsole(int32_t session) {
  auto server = std::make_unique<CKernelData>();
  server->SetUserName("admin");
  server->SetSessionCode(session);
  server->ResetData();
  server->SetFirstLoadPending(true);
  return server;
}

bool Reload(CKernelData& server, const std::vector<uint8_t>& bytes) {
  return server.ParseDatabaseMessage(bytes.data(), bytes.size()) && server.ApplyLastMessage();
}

long RssKb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The child's side of FirstReload: reloads the message in `path` once, then decompresses it
// raw into fresh memory, and prints both times and the memory the reload took.
int ReloadChild(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() < kDatabaseHeaderSize) return 1;
  auto server = FreshConsole(ReadWire<int32_t>(bytes.data() + 17));
  const long before = RssKb();
  auto start = Clock::now();
  if (!Reload(*server, bytes)) return 1;
  const double reload = std::chrono::duration<double>(Clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  start = Clock::now();
  DecompressFresh(bytes);
  const double raw = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%.9f %.9f %ld\n", reload, raw, long(usage.ru_maxrss) - before);
  return 0;
}

std::string SelfPath() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

void BM_FirstReload(benchmark::State& state, bool filled) {
  const int nodes = int(state.range(0));
  const std::vector<uint8_t>& bytes = ReloadBytes(nodes, filled);
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const char* tmp = std::getenv("TMPDIR");
  std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/zlm-reload-XXXXXX";
  const int fd = mkstemp(file.data());
  if (fd < 0) return state.SkipWithError("no temporary file");
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  const std::string command = "'" + SelfPath() + "' --reload-child '" + file + "'";
  double reload = 0, raw = 0, peakKb = 0;
  for (auto _ : state) {
    double r = 0, d = 0;
    long kb = 0;
    FILE* child = written ? popen(command.c_str(), "r") : nullptr;
    const bool read = child && std::fscanf(child, "%lf %lf %ld", &r, &d, &kb) == 3;
    if (child) pclose(child);
    if (!read) {
      state.SkipWithError("child reload failed");
      break;
    }
    state.SetIterationTime(r);
    reload += r;
    raw += d;
    peakKb = std::max(peakKb, double(kb));
  }
  std::remove(file.c_str());
  if (state.iterations() == 0 || raw <= 0) return;
  state.counters["x_raw_lzo"] = reload / raw;
  state.counters["peak_x_db"] = peakKb * 1024 / double(PlainSize(bytes));
  state.counters["compress_x"] = double(PlainSize(bytes)) / double(bytes.size());
  state.counters["plain_MB"] = double(PlainSize(bytes)) / 1e6;
}

void BM_Reload(benchmark::State& state, bool filled) {
  const std::vector<uint8_t>& bytes = ReloadBytes(int(state.range(0)), filled);
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const int32_t session = ReadWire<int32_t>(bytes.data() + 17);
  const double reference = bench::SecondsPerRun([&] { DecompressFresh(bytes); });
  double timed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto server = FreshConsole(session);
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!Reload(*server, bytes)) return state.SkipWithError("reload not applied");
    timed += std::chrono::duration<double>(Clock::now() - start).count();
    benchmark::DoNotOptimize(server->GetTable(kNodeBaseTableId));
    state.PauseTiming();
    server.reset();
    state.ResumeTiming();
  }
  bench::ReportRatio(state, timed, reference, "x_raw_lzo");
  state.counters["compress_x"] = double(PlainSize(bytes)) / double(bytes.size());
}

// The change messages, made against a freshly loaded console: cycles of nine messages of
// kRowsPerMessage rows (the additions carry a dependent row per node, so twice as many):
// deletion of existing nodes, updates of nodes, key change of nodes, additions, updates of
// the nodes' H.323 rows. Deletions take endpoints spread over the table, then nodes added
// earlier, oldest first; each pool of nodes is used for one kind of change only.
struct ChangeSet {
  std::vector<std::vector<uint8_t>> messages;
  int rows = 0;
};

class ChangeMaker {
 public:
  ChangeMaker(CKernelData& loaded, int nodes)
      : m_nodes(loaded.GetTable(kNodeBaseTableId)), m_h323(loaded.GetTable(49)), m_count(nodes) {
    m_template = RowOf(m_nodes, "2000");
    m_h323Template = RowOf(m_h323, "2000");
    for (int k = 0; k < nodes / 4; ++k) {
      const int i = int((uint64_t(k) * 7919u) % uint64_t(std::max(1, nodes / 4)));
      m_deletable.push_back(Endpoint(4 * i + 1));
    }
    for (int i = 3; i < nodes; i += 4) m_renamed.push_back({Endpoint(i), 0});
  }

  static std::string Endpoint(int i) { return std::to_string(CDemoDatabase::EndpointNumber(i)); }

  ChangeSet Make(int rows) {
    ChangeSet set;
    for (int m = 0; set.rows < rows; ++m) {
      switch (m % 9) {
        case 0:
          Delete(set);
          break;
        case 3:
          Rename(set);
          break;
        case 5:
          Add(set);
          break;
        case 6:
          UpdateH323(set);
          break;
        default:
          UpdateNodes(set);
      }
    }
    return set;
  }

 private:
  std::vector<uint8_t> RowOf(CBaseData* table, const std::string& number) {
    std::vector<uint8_t> row(table->GetRecordLength(), 0);
    for (int i = 0; i < table->GetRecordCount(); ++i) {
      table->SetCursor(i);
      if (table->GetText("Number") == number) {
        std::memcpy(row.data(), table->GetRecord(i), row.size());
        return row;
      }
    }
    return row;
  }

  // A row of `table` in `msg` with `number`; the key is built from `keyNumber`.
  static void Row(CBaseData* table, const std::vector<uint8_t>& image, const std::string& keyNumber,
                  const std::string& number) {
    table->AddRecord(image.data(), nullptr);
    table->SetText("Number", keyNumber);
    table->BuildKeys(true);
    if (number != keyNumber) table->SetText("Number", number);
  }

  void Finish(ChangeSet& set, CDatabaseMsg& msg, int16_t action) {
    for (int t = 0; t < msg.GetTableCount(); ++t) set.rows += msg.GetTable(t)->GetRecordCount();
    const uint8_t* built = msg.BuildWireMessage(action, 1, true);
    set.messages.emplace_back(built, built + msg.GetWireLength());
  }

  std::string UpdateTarget() {
    const int pool = std::max(1, (m_count + 1) / 2);
    const int k = int((uint64_t(m_updates++) * 104729u) % uint64_t(pool));
    return Endpoint(2 * k);  // endpoints 0 and 2 modulo 4
  }

  void Delete(ChangeSet& set) {
    CDatabaseMsg msg;
    CBaseData* table = msg.AddEmptyTableCopy(m_nodes);
    for (int r = 0; r < kRowsPerMessage; ++r) {
      std::string number;
      if (m_nextDeletable < m_deletable.size()) {
        number = m_deletable[m_nextDeletable++];
      } else if (!m_added.empty()) {
        number = m_added.front();
        m_added.pop_front();
      } else {
        break;
      }
      Row(table, m_template, number, number);
    }
    Finish(set, msg, DB_DELETE);
  }

  void UpdateNodes(ChangeSet& set) {
    CDatabaseMsg msg;
    CBaseData* table = msg.AddEmptyTableCopy(m_nodes);
    for (int r = 0; r < kRowsPerMessage; ++r) {
      const std::string number = UpdateTarget();
      Row(table, m_template, number, number);
      table->SetText("Description", "Endpoint " + number + " moved " + std::to_string(m_updates));
      table->SetLong("MaxBandwidth", 64000 * (1 + m_updates % 32));
    }
    Finish(set, msg, DB_UPDATE);
  }

  void UpdateH323(ChangeSet& set) {
    CDatabaseMsg msg;
    CBaseData* table = msg.AddEmptyTableCopy(m_h323);
    for (int r = 0; r < kRowsPerMessage; ++r) {
      const std::string number = UpdateTarget();
      Row(table, m_h323Template, number, number);
      table->SetText("VersionID", "3." + std::to_string(m_updates % 10));
    }
    Finish(set, msg, DB_UPDATE);
  }

  void Rename(ChangeSet& set) {
    if (m_renamed.empty()) return UpdateNodes(set);
    CDatabaseMsg msg;
    CBaseData* table = msg.AddEmptyTableCopy(m_nodes);
    for (int r = 0; r < kRowsPerMessage; ++r) {
      auto& [number, times] = m_renamed[m_nextRename++ % m_renamed.size()];
      const std::string renamed =
          "R" + std::to_string(++times) + "-" + number.substr(number.find('-') + 1);
      Row(table, m_template, number, renamed);
      number = renamed;
    }
    Finish(set, msg, DB_UPDATE);
  }

  void Add(ChangeSet& set) {
    CDatabaseMsg msg;
    CBaseData* nodes = msg.AddEmptyTableCopy(m_nodes);
    CBaseData* h323 = msg.AddEmptyTableCopy(m_h323);
    for (int r = 0; r < kRowsPerMessage; ++r) {
      const std::string number = "A" + std::to_string(m_nextAdded++);
      Row(nodes, m_template, number, number);
      nodes->SetLong("UniqueID", 500000 + m_nextAdded);
      Row(h323, m_h323Template, number, number);
      m_added.push_back(number);
    }
    Finish(set, msg, DB_ADDNEW);
  }

  CBaseData* m_nodes;
  CBaseData* m_h323;
  int m_count;
  std::vector<uint8_t> m_template, m_h323Template;
  std::vector<std::string> m_deletable;
  size_t m_nextDeletable = 0;
  std::vector<std::pair<std::string, int>> m_renamed;
  size_t m_nextRename = 0;
  std::deque<std::string> m_added;
  int m_nextAdded = 0;
  int m_updates = 0;
};

const ChangeSet& Changes(int nodes, bool filled) {
  static std::map<std::pair<int, bool>, ChangeSet> cache;
  auto found = cache.find({nodes, filled});
  if (found != cache.end()) return found->second;
  const std::vector<uint8_t>& bytes = ReloadBytes(nodes, filled);
  auto server = FreshConsole(ReadWire<int32_t>(bytes.data() + 17));
  Reload(*server, bytes);
  return cache[{nodes, filled}] = ChangeMaker(*server, nodes).Make(ChangeRows());
}

// Seconds per change row of the smallest size run so far, per data set.
std::map<bool, std::pair<int, double>>& SmallestPerRow() {
  static std::map<bool, std::pair<int, double>> perRow;
  return perRow;
}

void BM_Merge(benchmark::State& state, bool filled) {
  const int nodes = int(state.range(0));
  const std::vector<uint8_t>& bytes = ReloadBytes(nodes, filled);
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const ChangeSet& changes = Changes(nodes, filled);
  const double reference = bench::SecondsPerRun([&] {
    for (const auto& message : changes.messages) DecompressFresh(message);
  });
  double timed = 0, parse = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto server = FreshConsole(ReadWire<int32_t>(bytes.data() + 17));
    Reload(*server, bytes);
    state.ResumeTiming();
    const auto start = Clock::now();
    for (const auto& message : changes.messages) {
      const auto before = Clock::now();
      server->ParseDatabaseMessage(message.data(), message.size());
      parse += std::chrono::duration<double>(Clock::now() - before).count();
      server->ApplyLastMessage();
    }
    timed += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    server.reset();
    state.ResumeTiming();
  }
  if (state.iterations() == 0) return;
  state.SetItemsProcessed(int64_t(state.iterations()) * changes.rows);
  bench::ReportRatio(state, timed, reference, "x_raw_lzo");
  bench::ReportRatio(state, parse, reference, "parse_x_raw_lzo");
  const double perRow = timed / double(state.iterations()) / changes.rows;
  auto& smallest = SmallestPerRow()[filled];
  // The library calls a benchmark more than once (a trial run first): the last run at the
  // smallest size is the one reported, so it is the one the larger sizes are compared with.
  if (smallest.first == 0 || nodes <= smallest.first) smallest = {nodes, perRow};
  state.counters["row_x_smallest"] = perRow / smallest.second;
}

void RegisterAll() {
  const std::vector<int> sizes = NodeSizes();
  for (bool filled : {false, true}) {
    const std::string set = filled ? "filled" : "demo";
    auto withSizes = [&](benchmark::internal::Benchmark* b) {
      for (int n : sizes) b->Arg(n);
      b->Unit(benchmark::kMillisecond);
    };
    withSizes(
        benchmark::RegisterBenchmark(("BM_FirstReload/" + set).c_str(), BM_FirstReload, filled)
            ->UseManualTime()
            ->Iterations(3));
    withSizes(benchmark::RegisterBenchmark(("BM_Reload/" + set).c_str(), BM_Reload, filled));
    withSizes(benchmark::RegisterBenchmark(("BM_Merge/" + set).c_str(), BM_Merge, filled));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--reload-child") == 0) return ReloadChild(argv[2]);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
