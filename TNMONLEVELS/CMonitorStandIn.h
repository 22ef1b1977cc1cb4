#pragma once

// A stand-in for the monitor, for tests and for trying the tool by hand: it listens on a
// loopback address, answers each module-list request (2750) with the list it was given and
// records every level command (1203). One client at a time.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CMonitorStandIn {
 public:
  CMonitorStandIn() = default;
  ~CMonitorStandIn();  // Stop()
  CMonitorStandIn(const CMonitorStandIn&) = delete;
  CMonitorStandIn& operator=(const CMonitorStandIn&) = delete;

  // Listens on address:port (port 0 picks a free one); false when it cannot.
  bool Start(const std::string& address, uint16_t port = 0);
  void Stop();
  uint16_t Port() const { return m_port; }

  // The answer to 2750: the text and three trailing zero bytes.
  void SetModuleList(const std::string& text);
  // The answer's extra data exactly as given.
  void SetModuleListExtra(std::vector<uint8_t> extra);

  // Level-command texts received so far (without their terminating zero), in order.
  std::vector<std::string> SetLevelTexts() const;
  void ClearSetLevelTexts();
  int ModuleListRequests() const;
  // Waits (bounded) until at least `count` level commands / requests / a client arrived.
  bool WaitForSetLevels(std::size_t count, int timeoutMs) const;
  bool WaitForModuleListRequests(int count, int timeoutMs) const;
  bool WaitForClient(int timeoutMs) const;

  // Sends bytes to the connected client; false without one.
  bool SendRaw(const std::vector<uint8_t>& bytes);
  // Closes the current client's connection.
  void DropClient();

  // Serves one client on an open stream socket in this thread until it closes or breaks
  // the protocol, as the listener serves an accepted one; the socket stays the caller's.
  // Call only while no client is served (for fuzzing the command handling).
  void ServeConnection(int fd);

 private:
  void AcceptLoop();
  void ServeClient(int fd);

  int m_listenFd = -1;
  uint16_t m_port = 0;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  bool m_stopping = false;
  int m_clientFd = -1;
  std::vector<uint8_t> m_moduleListExtra;
  std::vector<std::string> m_setLevels;
  int m_moduleListRequests = 0;
};
