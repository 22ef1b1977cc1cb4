// Feeds arbitrary bytes to the stand-in server as one console connection's stream: framing,
// login, reload, change sets and hang-up requests run as they do on a socket. Whatever
// arrives costs at most that connection.
#include "ZlmServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

ZlmServerOptions Options() {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 2;
  options.maxMessageBytes = 1u << 20;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CZlmServer server(Options());
  std::string error;
  if (!server.Start(error)) std::abort();
  server.ServeBytes(data, size);
  return 0;
}
