// A console logs in to a stand-in whose every empty text field is filled to its full length
// with random printable characters (`--random-text`): a database that hardly compresses, so
// its reload is about as long as a reload can be. Server and console each run in a fresh
// process: the stand-in program, and this program as the console (`--console-child`), which
// logs in through the console's server object and checks that every table arrived whole
// against the same database built here. Figures per size: the reload's compressed and plain
// size, the compressed size as a share of the largest framed message, the time from the
// reload request to the loaded data, and the peak memory of either process. There is no fair
// reference for these: they are absolute figures, printed with their data set.
// Sizes: ZLM_BENCH_NODES (comma-separated, default 60000); the smoke test runs a small one.
#include "CKernelData.h"
#include "DemoDatabase.h"
#include "ZlmServerOptions.h"

#include "ConsoleLoginRequest.h"
#include "StandInHandOver.h"

#include "data/CDatabaseMsg.h"
#include "link/CAdminKernelConnection.h"
#include "link/CServerDispInterface.h"
#include "link/MessageLimits.h"
#include "link/MsgHeader.h"
#include "link/ServerHandOver.h"
#include "messages/CRegisterReplyMsg.h"
#include "net/CXRSockMgr.h"
#include "util/NumberArgument.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A failed check fails the program (and so the smoke test), not only its figures.
bool g_failed = false;

// The console document's part in a login: the reply and the database messages go into the
// server object; the largest database message's sizes are kept.
class Document : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  explicit Document(CKernelData& server) : m_server(server) {}
  void OnLogin(CServerConnection*, const uint8_t* message) {
    CRegisterReplyMsg reply;
    if (!reply.ParseMessage(message, ReadWire<int32_t>(message + kMsgLengthOffset))) return;
    m_server.SetConnected(false);
    m_server.SetLoginReplyCode(reply.GetResult());
    if (reply.GetResult() == 1) m_server.SetSessionCode(reply.GetSessionCode());
  }
  void OnDatabase(CServerConnection*, const uint8_t* message) {
    const int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
    if (size_t(length) > compressed) {
      compressed = size_t(length);
      const int32_t origin = ReadWire<int32_t>(message + 9);
      plain = origin != 0 ? size_t(origin) : size_t(length);
    }
    if (!m_server.ParseDatabaseMessage(message, size_t(length)) || !m_server.ApplyLastMessage())
      ++refused;
  }

  size_t compressed = 0;
  size_t plain = 0;
  int refused = 0;

 private:
  CKernelData& m_server;
};

BEGIN_SERVER_MESSAGE_MAP(Document, CServerDispInterface)
ON_SERVER_MESSAGE(8, Document::OnLogin)
ON_SERVER_MESSAGE(18, Document::OnDatabase)
END_SERVER_MESSAGE_MAP(Document, CServerDispInterface)

// Per table id: its row count and a digest of its rows' text fields (sorted, so that where a
// row stands does not count).
std::map<int16_t, std::pair<int, size_t>> TextDigests(const std::function<CBaseData*(int)>& table,
                                                      int count) {
  std::map<int16_t, std::pair<int, size_t>> out;
  for (int t = 0; t < count; ++t) {
    CBaseData* data = table(t);
    if (data == nullptr) continue;
    std::vector<size_t> rows;
    for (int r = 0; r < data->GetRecordCount(); ++r) {
      const uint8_t* record = data->GetRecord(r);
      std::string texts;
      for (int f = 0; f < data->GetFieldCount(); ++f)
        // Passwords are scrambled afresh for every copy; every other text must match.
        if (data->GetFieldType(f) == FT_TEXT &&
            std::strstr(data->GetFieldName(f), "Password") == nullptr) {
          const char* at = reinterpret_cast<const char*>(record + data->GetFieldOffset(f));
          texts.append(at, strnlen(at, data->GetFieldSizeByIndex(f))).push_back('\0');
        }
      rows.push_back(std::hash<std::string>{}(texts));
    }
    std::sort(rows.begin(), rows.end());
    size_t digest = rows.size();
    for (size_t h : rows) digest = digest * 1000003u ^ h;
    out[data->GetTableId()] = {data->GetRecordCount(), digest};
  }
  return out;
}

// The console's side, in a fresh process: logs in as the demo administrator, loads the whole
// database and checks it. Prints "<seconds> <compressed> <plain> <peak KiB> <tables> <rows>".
int ConsoleChild(const char* portText, const char* nodesText) {
  int64_t port = 0, nodes = 0;
  if (!ParseWholeNumber(portText, 1, 65535, port) || !ParseWholeNumber(nodesText, 0, 60000, nodes))
    return 2;
  setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-bench-fw.sock", 1);
  zlmtest::StandInHandOver factory;
  SetServerHandOverFactory(&factory);
  CXRSockMgr manager(0, "INCOMPRESSIBLEBENCH", E_APP_ID_TNADMIN);
  manager.Init(30, 5, "SOFTWARE\\Tolvan\\IncompressibleBench");
  CKernelData server;
  auto connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", &manager);
  connection->SetPort(uint16_t(port));
  server.SetConnection(std::move(connection));
  server.SetUserName("admin");
  Document document(server);
  if (!server.GetConnection()->Connect()) return 3;

  // Dispatches handed-over messages until the condition holds (bounded).
  auto pumpUntil = [&](const std::function<bool()>& condition, std::chrono::seconds limit) {
    std::mutex lock;
    const auto deadline = Clock::now() + limit;
    while (!condition()) {
      if (Clock::now() > deadline) return false;
      if (!server.GetConnection()->DispatchNextHandedOver()) {
        std::unique_lock<std::mutex> guard(lock);
        factory.event.wait_for(guard, 50ms);
      }
    }
    return true;
  };
  if (!pumpUntil([&] { return server.GetConnection()->IsConnected(); }, 60s)) return 4;
  server.ResetData();
  server.SetConnected(true);
  std::vector<uint8_t> login = zlmtest::ConsoleLoginRequest("admin", "admin");
  if (login.empty() || server.GetConnection()->SendNoWait(login.data()) <= 0) return 5;
  if (!pumpUntil([&] { return server.GetLoginReplyCode() == 1; }, 60s)) return 6;
  const auto start = Clock::now();
  if (!server.SendReloadRequest()) return 7;
  if (!pumpUntil([&] { return !server.IsFirstLoadPending(); }, 600s)) return 8;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);  // before the comparison's own copy of the database
  server.GetConnection()->Stop();
  if (document.refused != 0) return 9;

  ZlmServerOptions options;
  options.nodes = int(nodes);
  options.randomText = true;
  CDatabaseMsg expected;
  CDemoDatabase::Build(options, expected);
  const auto want =
      TextDigests([&](int t) { return expected.GetTable(t); }, expected.GetTableCount());
  const auto got =
      TextDigests([&](int t) { return server.GetTable(expected.GetTable(t)->GetTableId()); },
                  expected.GetTableCount());
  long rows = 0;
  for (const auto& [id, entry] : want) {
    rows += entry.first;
    if (got.count(id) == 0 || got.at(id) != entry) {
      std::fprintf(stderr, "table %d did not arrive whole: %d rows of %d\n", int(id),
                   got.count(id) ? got.at(id).first : -1, entry.first);
      return 10;
    }
  }
  std::printf("%.6f %zu %zu %ld %zu %ld\n", seconds, document.compressed, document.plain,
              long(usage.ru_maxrss), want.size(), rows);
  return 0;
}

void BM_IncompressibleLogin(benchmark::State& state) {
  const int nodes = int(state.range(0));
  char folder[] = "/tmp/zlm-incompressible-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    g_failed = true;
    return state.SkipWithError("no temporary folder");
  }
  const std::string portFile = std::string(folder) + "/port";
  for (auto _ : state) {
    const std::string nodesText = std::to_string(nodes);
    const pid_t child = fork();
    if (child == 0) {
      execl(ZLMSERVER_PATH, ZLMSERVER_PATH, "--address", "127.0.0.2", "--port", "0", "--agent-port",
            "0", "--nodes", nodesText.c_str(), "--random-text", "--port-file", portFile.c_str(),
            "--control", "none", "--trace", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    int port = 0;
    for (const auto deadline = Clock::now() + 600s; port == 0 && Clock::now() < deadline;) {
      std::ifstream in(portFile);
      if (!(in >> port)) std::this_thread::sleep_for(20ms);
    }
    double seconds = 0;
    size_t compressed = 0, plain = 0, tables = 0;
    long consoleKb = 0, rows = 0;
    bool ok = false;
    if (port != 0) {
      const std::string command =
          "'" + bench::SelfPath() + "' --console-child " + std::to_string(port) + " " + nodesText;
      if (FILE* console = popen(command.c_str(), "r")) {
        ok = std::fscanf(console, "%lf %zu %zu %ld %zu %ld", &seconds, &compressed, &plain,
                         &consoleKb, &tables, &rows) == 6;
        ok = pclose(console) == 0 && ok;
      }
    }
    kill(child, SIGTERM);
    int status = 0;
    rusage serverUsage{};
    wait4(child, &status, 0, &serverUsage);
    std::remove(portFile.c_str());
    if (!ok) {
      g_failed = true;
      state.SkipWithError("the console did not log in or the data did not arrive whole");
      break;
    }
    state.SetIterationTime(seconds);
    state.counters["compressed_MiB"] = double(compressed) / (1 << 20);
    state.counters["plain_MiB"] = double(plain) / (1 << 20);
    state.counters["of_frame_cap"] = double(compressed) / double(kMaxFramedMessageSize);
    state.counters["console_peak_MiB"] = double(consoleKb) / 1024;
    state.counters["server_peak_MiB"] = double(serverUsage.ru_maxrss) / 1024;
    state.counters["rows"] = double(rows);
    std::fprintf(stderr,
                 "%d nodes, random printable text (absolute figures, no reference): reload "
                 "%zu bytes compressed (%.1f MiB, %.1f%% of the %zu-byte frame cap), %zu plain; "
                 "%zu tables, %ld rows arrived whole; reload %.2f s; peak memory console "
                 "%.0f MiB, server %.0f MiB\n",
                 nodes, compressed, double(compressed) / (1 << 20),
                 100.0 * double(compressed) / double(kMaxFramedMessageSize), kMaxFramedMessageSize,
                 plain, tables, rows, seconds, double(consoleKb) / 1024,
                 double(serverUsage.ru_maxrss) / 1024);
  }
  rmdir(folder);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--console-child") == 0)
    return ConsoleChild(argv[2], argv[3]);
  for (int nodes : bench::NodeSizes("60000"))
    benchmark::RegisterBenchmark("BM_IncompressibleLogin", BM_IncompressibleLogin)
        ->Arg(nodes)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return g_failed ? 1 : 0;
}
