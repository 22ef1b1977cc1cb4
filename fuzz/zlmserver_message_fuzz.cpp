// Feeds arbitrary bytes to the stand-in server as one console connection's stream: framing,
// login, reload, change sets and hang-up requests run as they do on a socket. Whatever
// arrives costs at most that connection. One small server serves every input and is reset
// after each, so the next finds it as a fresh one (an input reproduces alone) and what an
// input leaves behind is freed within it (libFuzzer's leak check stays quiet and exact).
#include "ZlmServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

CZlmServer& Server() {
  static CZlmServer server([] {
    ZlmServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.nodes = 2;
    options.maxMessageBytes = 1u << 20;
    options.resettable = true;
    return options;
  }());
  static const bool started = [] {
    std::string error;
    return server.Start(error);
  }();
  if (!started) std::abort();
  return server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CZlmServer& server = Server();
  server.ServeBytes(data, size);
  if (!server.Reset()) std::abort();
  return 0;
}
