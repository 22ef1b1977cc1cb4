#pragma once

// The one small stand-in server a target keeps for every input. It is reset after each
// input, so the next finds it as a fresh one (an input reproduces alone) and what an input
// leaves behind is freed within it (libFuzzer's leak check stays quiet and exact).

#include "ZlmServer.h"

#include <cstdlib>
#include <string>

namespace fuzzstandin {

inline ZlmServerOptions Options() {
  ZlmServerOptions options;
  options.address = "127.0.0.2";
  options.port = 0;
  options.nodes = 2;
  options.maxMessageBytes = 1u << 20;
  options.resettable = true;
  return options;
}

// Started and never served by Run: ServeBytes and Control run in the fuzzing thread.
inline CZlmServer& Server() {
  static CZlmServer server(Options());
  static const bool started = [] {
    std::string error;
    return server.Start(error);
  }();
  if (!started) std::abort();
  return server;
}

}  // namespace fuzzstandin
