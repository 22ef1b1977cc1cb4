// Feeds arbitrary text to the stand-in server's control channel, one command per line.
// Every command answers "OK..." or "ERR...".
#include "ZlmServer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 2;
  CZlmServer server(options);
  std::string error;
  if (!server.Start(error)) std::abort();
  std::thread serving([&server] { server.Run(); });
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
  server.Stop();
  serving.join();
  return 0;
}
