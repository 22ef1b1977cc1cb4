// Feeds arbitrary bytes to the stand-in server as one console connection's stream: framing,
// login, reload, change sets and hang-up requests run as they do on a socket. Whatever
// arrives costs at most that connection.
#include "StandInServer.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CZlmServer& server = fuzzstandin::Server();
  server.ServeBytes(data, size);
  if (!server.Reset()) std::abort();
  return 0;
}
