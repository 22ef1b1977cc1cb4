#pragma once

// The stand-in server serving in a thread of the test from its start until Stop or its end.
// `started` and `error` say whether it listens; the test asserts on them.

#include "ZlmServer.h"

#include <string>
#include <thread>
#include <utility>

namespace zlmtest {

class RunningServer : public CZlmServer {
 public:
  explicit RunningServer(ZlmServerOptions options) : CZlmServer(std::move(options)) {
    started = Start(error);
    if (started) m_thread = std::thread([this] { Run(); });
  }
  ~RunningServer() { Stop(); }
  RunningServer(const RunningServer&) = delete;
  RunningServer& operator=(const RunningServer&) = delete;

  // Stops serving and waits for the server's thread.
  void Stop() {
    CZlmServer::Stop();
    if (m_thread.joinable()) m_thread.join();
  }

  // For tests written against a handle to the server.
  CZlmServer& operator*() { return *this; }
  CZlmServer* operator->() { return this; }

  bool started = false;
  std::string error;

 private:
  std::thread m_thread;
};

}  // namespace zlmtest
