// The update agent against the stand-in server with 10,000 endpoints (as `zlmserver
// --nodes 10000`). BM_AgentLoginToDataRetrieved: one whole login to data retrieved
// (connect, login request and reply, data request, the stand-in building its compressed
// answer, the answer framed in, inflated, parsed and merged into the agent's table cache).
// BM_AgentTakesTheAnswer: the agent's own share, the same answer handed to the link as its
// reply (inflate, parse, template numbers, merge). Same-run reference for both: raw
// lzo1x_decompress_safe of that answer's body; figures are multiples of it.
#include "DemoDatabase.h"
#include "ServerDatabase.h"
#include "ServerMessages.h"
#include "SUTraceModules.h"
#include "SU_ZLM.h"
#include "messages/CRegisterReplyMsg.h"
#include "ZlmServer.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kNodes = 10000;

ZlmServerOptions BenchOptions() {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.agentPort = 0;
  options.nodes = kNodes;
  return options;
}

// Unique ids of the ordinary endpoints, so that every login is a node not logged on yet.
std::vector<int32_t> EndpointIds(CServerDatabase& database) {
  std::vector<int32_t> ids;
  CBaseData* nodes = database.Tables().FindTableByName("NodeBase");
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    int64_t mask = 0;
    int32_t uid = 0;
    nodes->GetInt64("NodeTypeMask", mask);
    nodes->GetLong("UniqueID", uid);
    if (nodes->GetText("Description") != "Template" && mask != 1 && uid > 0) ids.push_back(uid);
  }
  return ids;
}

void BM_AgentLoginToDataRetrieved(benchmark::State& state) {
  setenv("ZLM_FW_AGENT_SOCKET", "/nonexistent/zlm-fw.sock", 1);
  SUInstallTraceModules();
  CServerDatabase database;
  database.Generate(BenchOptions());
  const std::vector<int32_t> ids = EndpointIds(database);

  // The reference: inflating the very answer the stand-in sends.
  std::vector<uint8_t> answer =
      CServerMessages::Database(database.Tables(), DB_ADDNEW, database.Relations(), ids[0], ids[0]);
  const size_t plainBody = database.Tables().GetWireSize(true) - kDatabaseHeaderSize +
                           database.Relations().size() * kRelationEntrySize;
  std::vector<uint8_t> inflated(plainBody + 64);
  lzo_init();
  const double lzo = bench::SecondsPerRun([&] {
    lzo_uint n = inflated.size();
    lzo1x_decompress_safe(answer.data() + kDatabaseHeaderSize, answer.size() - kDatabaseHeaderSize,
                          inflated.data(), &n, nullptr);
    benchmark::DoNotOptimize(inflated.data());
  });

  // What the stand-in spends building that answer, inside every login below.
  const double build = bench::SecondsPerRun([&] {
    benchmark::DoNotOptimize(CServerMessages::Database(database.Tables(), DB_ADDNEW,
                                                       database.Relations(), ids[0], ids[0]));
  });
  CDatabaseMsg parsed;
  const double parse = bench::SecondsPerRun([&] {
    parsed.RemoveAll();
    parsed.ParseWireMessage(answer.data(), answer.size());
  });

  CZlmServer server(BenchOptions());
  std::string error;
  if (!server.Start(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::thread serving([&] { server.Run(); });
  size_t next = 0;
  double timed = 0;
  for (auto _ : state) {
    const auto start = bench::Clock::now();
    SU_ZLM link;
    link.Ini(ids[next++ % ids.size()], "127.0.0.2", 0x7F000002, 15);
    link.SetPort(server.AgentPort());
    link.Login2Server();
    if (link.GetCache().FindTable("TraceLog") == nullptr) {
      state.SkipWithError("no data retrieved");
      break;
    }
    timed += std::chrono::duration<double>(bench::Clock::now() - start).count();
    state.PauseTiming();
    link.OnServerDisconnect();
    state.ResumeTiming();
  }
  server.Stop();
  serving.join();
  bench::ReportRatio(state, timed, lzo, "x_raw_lzo_decompress");
  state.counters["answer_bytes"] = double(answer.size());
  state.counters["lzo_decompress_ms"] = lzo * 1e3;
  state.counters["server_answer_build_ms"] = build * 1e3;
  state.counters["agent_parse_ms"] = parse * 1e3;
}
BENCHMARK(BM_AgentLoginToDataRetrieved)->UseRealTime()->Unit(benchmark::kMillisecond);

// A link whose connection is a script: every request is answered by the next reply.
class ScriptedLink : public QRMAdmin {
 public:
  std::vector<uint8_t> next;
  std::string GetLocalAddressText() const override { return "127.0.0.2"; }

 protected:
  int SendNoWait(std::vector<uint8_t>& message) override { return int(message.size()); }
  bool SendAndWait(std::vector<uint8_t>&, unsigned) override {
    if (next.empty()) return false;
    OnReply(next.data(), next.size());
    return true;
  }
};

void BM_AgentTakesTheAnswer(benchmark::State& state) {
  CServerDatabase database;
  database.Generate(BenchOptions());
  const std::vector<int32_t> ids = EndpointIds(database);
  const std::vector<uint8_t> answer =
      CServerMessages::Database(database.Tables(), DB_ADDNEW, database.Relations(), ids[0], ids[0]);
  const size_t plainBody = database.Tables().GetWireSize(true) - kDatabaseHeaderSize +
                           database.Relations().size() * kRelationEntrySize;
  std::vector<uint8_t> inflated(plainBody + 64);
  lzo_init();
  const double lzo = bench::SecondsPerRun([&] {
    lzo_uint n = inflated.size();
    lzo1x_decompress_safe(answer.data() + kDatabaseHeaderSize, answer.size() - kDatabaseHeaderSize,
                          inflated.data(), &n, nullptr);
    benchmark::DoNotOptimize(inflated.data());
  });
  CRegisterReplyMsg reply(1);
  reply.SetResult(1);
  reply.SetSessionCode(ids[0]);
  const uint8_t* built = reply.BuildMessage(true, 0);
  const std::vector<uint8_t> login(built, built + reply.GetMessageLength());

  ScriptedLink link;
  link.SetAutoRequest(false);
  double timed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    link.ResetLinkState();
    link.next = login;
    link.LoginAndWait(ids[0]);
    link.next = answer;
    state.ResumeTiming();
    const auto start = bench::Clock::now();
    link.RequestData(true);
    timed += std::chrono::duration<double>(bench::Clock::now() - start).count();
    if (link.GetNodeNumber().empty()) state.SkipWithError("the answer was not merged");
  }
  bench::ReportRatio(state, timed, lzo, "x_raw_lzo_decompress");
  state.counters["lzo_decompress_ms"] = lzo * 1e3;
}
BENCHMARK(BM_AgentTakesTheAnswer)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
