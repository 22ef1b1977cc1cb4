#pragma once

// The TCP connection to the monitor: connect with retries, send whole messages, and a receive
// thread that reads messages and hands each one to a handler. The handler runs on the receive
// thread; whoever needs the GUI thread must hand the work over from there.

#include "CCommandReader.h"
#include "WorkerThread.h"
#include "pldxSocket.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCommandChannel {
 public:
  using MessageHandler = std::function<bool(const std::vector<uint8_t>& message)>;

  CCommandChannel(int port, MessageHandler handler);
  ~CCommandChannel();  // Stop()
  CCommandChannel(const CCommandChannel&) = delete;
  CCommandChannel& operator=(const CCommandChannel&) = delete;

  bool IsCreated() const { return m_socket->Handle() >= 0; }
  // Up to `attempts` connects to a dotted IPv4 address, waiting delayMs after each failure.
  bool Connect(const std::string& address, int attempts, int delayMs);
  // Sends the module-list request and starts the receive thread.
  long RequestModules();
  // Bytes sent (short of the message's size on failure, -1 without a socket).
  long Send(const std::vector<uint8_t>& message);

  // Wakes a receive thread blocked in recv (shutdown), waits for it, then closes the socket.
  void Stop();
  bool ReceiveThreadRunning() const { return m_running.load(); }

 private:
  static void Commands_RecvTask(void* clientData);
  void Commands_Activity(bool& keepGoing);
  bool Commands_ReadCommandFromLan(std::vector<uint8_t>& message);

  std::unique_ptr<pldxSocket> m_socket;
  MessageHandler m_handler;
  CCommandReader m_reader;
  std::unique_ptr<WorkerThread> m_thread;
  std::atomic<bool> m_running{false};
};
