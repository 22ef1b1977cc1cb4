// Feeds arbitrary bytes to the stand-in server as one update agent's stream on the agents'
// listener: framing, the agent login (71), the data request (5) and event rows (31) run as
// they do on a socket. Whatever arrives costs at most that connection, and every event the
// server took must list on the control channel so that it reads back as it was listed.
//
// One server serves every input. An agent's session changes nothing but the events it
// stores (a TraceLog row each), which are dropped after each input, so every input meets
// the same server.
#include "ZlmServer.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CZlmServer> NewServer() {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 2;
  options.maxMessageBytes = 1u << 20;
  auto server = std::make_unique<CZlmServer>(options);
  std::string error;
  if (!server->Start(error)) std::abort();
  // Served from here only: a run that ends at once lets the control lines run in this
  // thread.
  server->Stop();
  server->Run();
  return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<CZlmServer> server = NewServer();
  server->ServeBytes(data, size, true);
  server->Control("clear");
  const std::string answer = server->Control("agentevents");
  if (answer == "OK 0") return 0;

  // The events' listing reads back as the same events.
  const std::vector<ZlmAgentEvent> events = ParseAgentEvents(answer);
  std::string again = "OK " + std::to_string(events.size());
  for (const ZlmAgentEvent& event : events) again += " [" + FormatAgentEvent(event) + "]";
  if (again != answer) std::abort();
  server->ForgetAgentEvents();
  if (server->Control("agentevents") != "OK 0") std::abort();
  return 0;
}
