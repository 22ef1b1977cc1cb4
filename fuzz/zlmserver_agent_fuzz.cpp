// Feeds arbitrary bytes to the stand-in server as one update agent's stream on the agents'
// listener: framing, the agent login (71), the data request (5) and event rows (31) run as
// they do on a socket. Whatever arrives costs at most that connection, and every event the
// server took must list on the control channel so that it reads back as it was listed.
#include "StandInServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CZlmServer& server = fuzzstandin::Server();
  server.ServeBytes(data, size, true);
  const std::string answer = server.Control("agentevents");
  // The events' listing reads back as the same events.
  const std::vector<ZlmAgentEvent> events = ParseAgentEvents(answer);
  std::string again = "OK " + std::to_string(events.size());
  for (const ZlmAgentEvent& event : events) again += " [" + FormatAgentEvent(event) + "]";
  if (again != answer) std::abort();
  if (!server.Reset()) std::abort();
  return 0;
}
