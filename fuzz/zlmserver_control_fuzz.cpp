// Feeds arbitrary text to the stand-in server's control channel, one command per line.
// Every command answers "OK..." or "ERR...". The server serves from its own thread, as the
// program runs it.
#include "StandInServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class ServingServer {
 public:
  ServingServer() : m_server(fuzzstandin::Options()) {
    std::string error;
    if (!m_server.Start(error)) std::abort();
    m_thread = std::thread([this] { m_server.Run(); });
  }
  ~ServingServer() {
    m_server.Stop();
    m_thread.join();
  }
  ServingServer(const ServingServer&) = delete;
  ServingServer& operator=(const ServingServer&) = delete;

  CZlmServer& operator*() { return m_server; }

 private:
  CZlmServer m_server;
  std::thread m_thread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ServingServer serving;
  CZlmServer& server = *serving;
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t at = 0;
  for (int lines = 0; at <= text.size() && lines < 64; ++lines) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::string answer = server.Control(line);
    if (answer.rfind("OK", 0) != 0 && answer.rfind("ERR", 0) != 0) std::abort();
  }
  if (!server.Reset()) std::abort();
  return 0;
}
