// The console's copy of the server, fed by the stand-in server's own reload answer, on two
// data sets: the demo database (mostly empty text, compresses about 50x) and the same with
// every empty text field filled (`--filled-text`, compresses like a real database). Each
// figure is a ratio to raw LZO decompression of the same bytes (lzo1x_decompress_safe, the
// call our inflation makes), measured in the same run:
//  FirstReload  the first reload in a fresh process (a child of this one) against the raw
//               decompression as the first work of another fresh process, the two children
//               taking turns, seven pairs, the ratio of the medians; the reload's peak memory
//               over the uncompressed database comes from its own fresh process;
//  Reload       the same reload repeated in this process against the raw decompression
//               repeated here, both into a buffer taken as our inflation takes it
//               (NewInflationBuffer: the same allocator and page size), both timed with
//               their teardown (our tables freed, the reference's buffer freed);
//  Merge        100,000 change rows in a realistic mix (updates of existing rows, additions
//               of nodes with a dependent row, deletions of existing nodes with their
//               cascades, key changes of existing nodes), parse included, against the raw
//               decompression of the same messages into one reused buffer (x_raw_lzo_reused,
//               the steady state) and into pages mapped for each message (x_raw_lzo_fresh,
//               what a first message meets), with the cost per row beside that of the
//               smallest size run. Every deletion hits a node of the loaded database at every
//               size (counter deletions_of_added says how many did not), so the runs compare.
// Huge pages: neither our inflation buffer nor the reference's asks for them; each benchmark
// runs with them allowed (huge_pages=1, what the machine's setting gives memory that does not
// ask) and with them off in the whole process (prctl PR_SET_THP_DISABLE, huge_pages=0): the
// same setting on both sides each time.
// Sizes: ZLM_BENCH_NODES (comma-separated, default 10000,60000) and ZLM_BENCH_CHANGE_ROWS
// (default 100000), the least time of the repeated ones ZLM_BENCH_MIN_TIME (default 2 s); the
// smoke test runs small ones.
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
#include <sys/wait.h>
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
#include <string>
#include <vector>

namespace {

constexpr int kRowsPerMessage = 100;
// Deletions per deletion message: 100,000 change rows then delete 2,180 nodes, within the
// 2,500 endpoints set aside for deletion at 10,000 nodes.
constexpr int kDeletionsPerMessage = 20;

using bench::Clock;

// Seconds each repeated benchmark runs at least (ZLM_BENCH_MIN_TIME, default 2; 0 leaves it to
// --benchmark_min_time): a large run takes half a second, and one or two rounds are too few.
double MinTime() {
  const char* env = std::getenv("ZLM_BENCH_MIN_TIME");
  return env && *env ? std::atof(env) : 2.0;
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

using bench::SetHugePages;

void RawDecompress(const std::vector<uint8_t>& message, uint8_t* out, size_t plain) {
  bench::InflateBody(message.data(), message.size(), out, plain);
}

// Raw LZO decompression of a database message's body as our inflation takes its memory
// (NewInflationBuffer), freed after it.
void DecompressLikeOurs(const std::vector<uint8_t>& message) {
  bench::InflateLikeConsole(message.data(), message.size());
}

// Raw LZO decompression into memory not touched before: pages mapped for this call and
// unmapped after it (what a first message meets; the heap hands small blocks back warm).
void DecompressFresh(const std::vector<uint8_t>& message) {
  const size_t plain = PlainSize(message) - kDatabaseHeaderSize;
  void* out = mmap(nullptr, plain, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (out == MAP_FAILED) return;
  RawDecompress(message, static_cast<uint8_t*>(out), plain);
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

// A child's side of FirstReload: `what` is "reload" (our reload, with the memory it took)
// or "raw" (the reference); `huge` is "1" or "0". Prints the seconds and the peak in KB.
int ReloadChild(const char* path, const char* what, const char* huge) {
  SetHugePages(std::strcmp(huge, "1") == 0);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() < kDatabaseHeaderSize) return 1;
  const bool ours = std::strcmp(what, "reload") == 0;
  std::unique_ptr<CKernelData> server;
  if (ours) server = FreshConsole(ReadWire<int32_t>(bytes.data() + 17));
  const long before = RssKb();
  const auto start = Clock::now();
  if (ours) {
    if (!Reload(*server, bytes)) return 1;
  } else {
    // The reference keeps its output as our reload keeps its tables.
    const CBaseData::Buffer out = bench::InflateLikeConsole(bytes.data(), bytes.size());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%.9f 0\n", seconds);
    return 0;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.9f %ld\n", seconds, long(usage.ru_maxrss) - before);
  return 0;
}

// Runs one child of FirstReload; false when it failed.
bool RunChild(const std::string& file, const char* what, bool huge, double& seconds, long& kb) {
  const std::string command =
      "'" + bench::SelfPath() + "' --reload-child '" + file + "' " + what + (huge ? " 1" : " 0");
  FILE* child = popen(command.c_str(), "r");
  if (!child) return false;
  const bool read = std::fscanf(child, "%lf %ld", &seconds, &kb) == 2;
  return pclose(child) == 0 && read;
}

void BM_FirstReload(benchmark::State& state, bool filled) {
  const int nodes = int(state.range(0));
  const bool huge = state.range(1) != 0;
  const std::vector<uint8_t>& bytes = ReloadBytes(nodes, filled);
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const char* tmp = std::getenv("TMPDIR");
  std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/zlm-reload-XXXXXX";
  const int fd = mkstemp(file.data());
  if (fd < 0) return state.SkipWithError("no temporary file");
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  std::vector<double> reloads, raws;
  double peakKb = 0;
  bool rawFirst = true;
  for (auto _ : state) {
    double r = 0, d = 0;
    long kb = 0, unused = 0;
    bool ok = written;
    if (ok && rawFirst) ok = RunChild(file, "raw", huge, d, unused);
    ok = ok && RunChild(file, "reload", huge, r, kb);
    if (ok && !rawFirst) ok = RunChild(file, "raw", huge, d, unused);
    rawFirst = !rawFirst;
    if (!ok) {
      state.SkipWithError("a child failed");
      break;
    }
    state.SetIterationTime(r);
    reloads.push_back(r);
    raws.push_back(d);
    peakKb = std::max(peakKb, double(kb));
  }
  std::remove(file.c_str());
  if (reloads.empty()) return;
  // Medians: how fast a fresh process gets huge pages varies from one start to the next.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  if (median(raws) <= 0) return;
  state.counters["x_raw_lzo"] = median(reloads) / median(raws);
  state.counters["raw_lzo_ms"] = median(raws) * 1e3;
  state.counters["reload_ms"] = median(reloads) * 1e3;
  state.counters["peak_x_db"] = peakKb * 1024 / double(PlainSize(bytes));
  state.counters["compress_x"] = double(PlainSize(bytes)) / double(bytes.size());
  state.counters["plain_MB"] = double(PlainSize(bytes)) / 1e6;
  state.counters["huge_pages"] = huge ? 1 : 0;
}

void BM_Reload(benchmark::State& state, bool filled) {
  const bool huge = state.range(1) != 0;
  SetHugePages(huge);
  const std::vector<uint8_t>& bytes = ReloadBytes(int(state.range(0)), filled);
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const int32_t session = ReadWire<int32_t>(bytes.data() + 17);
  // Rounds of the reference between rounds of ours, so that a change of load reaches both.
  double timed = 0, reference = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto referenceStart = Clock::now();
    DecompressLikeOurs(bytes);
    reference += std::chrono::duration<double>(Clock::now() - referenceStart).count();
    auto server = FreshConsole(session);
    state.ResumeTiming();
    const auto start = Clock::now();
    if (!Reload(*server, bytes)) return state.SkipWithError("reload not applied");
    benchmark::DoNotOptimize(server->GetTable(kNodeBaseTableId));
    server.reset();
    timed += std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (state.iterations() == 0) return;
  state.counters["x_raw_lzo"] = timed / reference;
  state.counters["raw_lzo_ms"] = reference / double(state.iterations()) * 1e3;
  state.counters["compress_x"] = double(PlainSize(bytes)) / double(bytes.size());
  state.counters["huge_pages"] = huge ? 1 : 0;
  state.counters["teardown_timed"] = 1;
}

// The change messages, made against a freshly loaded console: cycles of nine messages of
// kRowsPerMessage rows (the additions carry a dependent row per node, so twice as many; a
// deletion message carries kDeletionsPerMessage nodes): deletion of existing nodes, updates
// of nodes, key change of nodes, additions, updates of the nodes' H.323 rows. Deletions take
// endpoints spread over the table; only when those run out (small smoke sizes) nodes added
// earlier, oldest first, counted in deletionsOfAdded. Each pool of nodes is used for one kind
// of change only.
struct ChangeSet {
  std::vector<std::vector<uint8_t>> messages;
  int rows = 0;
  int deletions = 0;
  int deletionsOfAdded = 0;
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
    for (int r = 0; r < kDeletionsPerMessage; ++r) {
      std::string number;
      if (m_nextDeletable < m_deletable.size()) {
        number = m_deletable[m_nextDeletable++];
      } else if (!m_added.empty()) {
        number = m_added.front();
        m_added.pop_front();
        ++set.deletionsOfAdded;
      } else {
        break;
      }
      ++set.deletions;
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

// Seconds per change row of the smallest size run so far, per data set and huge-page setting.
std::map<std::pair<bool, bool>, std::pair<int, double>>& SmallestPerRow() {
  static std::map<std::pair<bool, bool>, std::pair<int, double>> perRow;
  return perRow;
}

void BM_Merge(benchmark::State& state, bool filled) {
  const int nodes = int(state.range(0));
  const bool huge = state.range(1) != 0;
  SetHugePages(huge);
  const std::vector<uint8_t>& bytes = ReloadBytes(nodes, filled);
  if (bytes.empty()) return state.SkipWithError("no reload message");
  const ChangeSet& changes = Changes(nodes, filled);
  // The steady state's reference: one buffer for every message, warmed by a first pass.
  size_t largest = 0;
  for (const auto& message : changes.messages)
    largest = std::max(largest, PlainSize(message) - kDatabaseHeaderSize);
  std::vector<uint8_t> reused(largest);
  auto reusedPass = [&] {
    for (const auto& message : changes.messages)
      RawDecompress(message, reused.data(), PlainSize(message) - kDatabaseHeaderSize);
  };
  auto freshPass = [&] {
    for (const auto& message : changes.messages) DecompressFresh(message);
  };
  reusedPass();
  auto seconds = [](auto&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  double timed = 0, parse = 0, referenceReused = 0, referenceFresh = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Rounds of the references between rounds of ours, so that a change of load reaches all.
    referenceReused += seconds(reusedPass);
    referenceFresh += seconds(freshPass);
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
  state.counters["x_raw_lzo_reused"] = timed / referenceReused;
  state.counters["x_raw_lzo_fresh"] = timed / referenceFresh;
  state.counters["parse_x_raw_lzo_reused"] = parse / referenceReused;
  state.counters["deletions"] = changes.deletions;
  state.counters["deletions_of_added"] = changes.deletionsOfAdded;
  state.counters["huge_pages"] = huge ? 1 : 0;
  const double perRow = timed / double(state.iterations()) / changes.rows;
  auto& smallest = SmallestPerRow()[{filled, huge}];
  // The library calls a benchmark more than once (a trial run first): the last run at the
  // smallest size is the one reported, so it is the one the larger sizes are compared with.
  if (smallest.first == 0 || nodes <= smallest.first) smallest = {nodes, perRow};
  state.counters["row_x_smallest"] = perRow / smallest.second;
}

void RegisterAll() {
  const std::vector<int> sizes = bench::NodeSizes();
  for (bool filled : {false, true}) {
    const std::string set = filled ? "filled" : "demo";
    // Arguments: nodes, huge pages (1 allowed on both sides, 0 off on both).
    auto withSizes = [&](benchmark::internal::Benchmark* b) {
      b->ArgNames({"nodes", "huge_pages"});
      for (int huge : {1, 0})
        for (int n : sizes) b->Args({n, huge});
      b->Unit(benchmark::kMillisecond);
    };
    withSizes(
        benchmark::RegisterBenchmark(("BM_FirstReload/" + set).c_str(), BM_FirstReload, filled)
            ->UseManualTime()
            ->Iterations(7));
    for (auto* b : {benchmark::RegisterBenchmark(("BM_Reload/" + set).c_str(), BM_Reload, filled),
                    benchmark::RegisterBenchmark(("BM_Merge/" + set).c_str(), BM_Merge, filled)}) {
      withSizes(b);
      if (MinTime() > 0) b->MinTime(MinTime());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--reload-child") == 0)
    return ReloadChild(argv[2], argv[3], argv[4]);
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
