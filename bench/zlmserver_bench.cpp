// The stand-in server with 10,000 endpoints (as `zlmserver --nodes 10000`): start-up
// (generating the demo database, binding and listening) and serving the whole-database
// reload to a logged-in console over loopback (request out, compressed answer framed in).
// References measured in the same run: building the same database message without
// compression for the start-up, and raw lzo1x_1_compress of the reload's body for the reload;
// each benchmark reports its speed as a ratio to its reference.
#include "CRegisterReplyMsg.h"
#include "CTolvanRegisterMsg.h"
#include "DemoDatabase.h"
#include "MsgHeader.h"
#include "Scrambler.h"
#include "ServerRelations.h"
#include "ZlmServer.h"

#include <arpa/inet.h>
#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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

// A blocking console socket to the server: whole messages in and out, bounded waits.
class BenchClient {
 public:
  explicit BenchClient(uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.2", &a.sin_addr);
    m_ok = ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~BenchClient() { ::close(m_fd); }
  bool Send(const uint8_t* data, size_t length) {
    return m_ok && ::send(m_fd, data, length, MSG_NOSIGNAL) == ssize_t(length);
  }
  // The next whole message into `out`; false after 30 s or when the server closed.
  bool Receive(std::vector<uint8_t>& out) {
    out.resize(kMsgHeaderSize);
    if (!ReadExactly(out.data(), kMsgHeaderSize)) return false;
    const int32_t length = ReadWire<int32_t>(out.data() + kMsgLengthOffset);
    if (length < int32_t(kMsgHeaderSize)) return false;
    out.resize(size_t(length));
    return ReadExactly(out.data() + kMsgHeaderSize, size_t(length) - kMsgHeaderSize);
  }
  int32_t Login() {
    CTolvanRegisterMsg request(1, 0);
    request.SetZRTVersion(kConsoleZRTVersion);
    request.SetLoginName("admin");
    char scrambled[256] = {};
    int16_t n = Scramble("admin", scrambled, sizeof scrambled - 1, 'C');
    request.SetPassword(std::string(scrambled, size_t(n > 0 ? n : 0)));
    const uint8_t* built = request.BuildMessage(true, 1);
    std::vector<uint8_t> reply;
    if (built == nullptr || !Send(built, request.GetMessageLength()) || !Receive(reply)) return 0;
    CRegisterReplyMsg parsed;
    if (!parsed.ParseMessage(reply.data(), reply.size()) || parsed.GetResult() != 1) return 0;
    return parsed.GetSessionCode();
  }

 private:
  bool ReadExactly(uint8_t* to, size_t length) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (length > 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{m_fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      ssize_t n = ::recv(m_fd, to, length, 0);
      if (n <= 0) return false;
      to += n;
      length -= size_t(n);
    }
    return true;
  }
  int m_fd = -1;
  bool m_ok = false;
};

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
    BenchClient console(server.Port());
    const int32_t session = console.Login();
    std::vector<uint8_t> request(kMsgHeaderSize, 0), answer;
    request[0] = 5;
    WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, code), session);
    WriteWire<int32_t>(request.data() + kMsgLengthOffset, int32_t(kMsgHeaderSize));
    if (session == 0) state.SkipWithError("login refused");
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
      if (!console.Send(request.data(), request.size()) || !console.Receive(answer) ||
          answer[0] != kDatabaseMsgId) {
        state.SkipWithError("no reload answer");
        break;
      }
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
