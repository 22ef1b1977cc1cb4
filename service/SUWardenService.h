#pragma once

// SUWarden, the install service: started by the service manager, it listens on its pipe and
// starts the configured update agent as the user a request names.

#include "ISULogon.h"
#include "SUWardenSettings.h"

#include "ServiceEventSink.h"

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class SUServiceState { StartPending, Running, StopPending, Stopped };

class SUWardenService {
 public:
  static constexpr const char* kServiceName = "Tolvan ZLMSU Service";
  static constexpr const char* kUnitName = "suwarden.service";

  explicit SUWardenService(SUWardenSettings settings);
  ~SUWardenService();
  SUWardenService(const SUWardenService&) = delete;
  SUWardenService& operator=(const SUWardenService&) = delete;

  // The service whose events a failed logon step reports (the last one built).
  static SUWardenService* Current();

  // The program's dispatch on its first argument; the exit code.
  int Main(int argc, char** argv);

  void CmdInstallService();
  void CmdRemoveService();
  void CmdDebugService();
  // The manager's entry: status reports around ServiceStart.
  void ServiceMain();
  // The pipe server; returns when stopped or when its set-up failed.
  void ServiceStart();
  // Safe in a signal handler.
  void ServiceStop();
  bool ReportStatusToSCMgr(SUServiceState state, int exitCode, unsigned waitHintMs);
  void ReportServiceEvent(const std::string& text, ServiceEventType type);
  // An error event with its own error number (PAM's result, say) in place of errno's.
  void ReportServiceEvent(const std::string& text, ServiceEventType type, int error);

  // One received request (the bytes read and their full length) from the peer.
  void HandleRequest(const uint8_t* data, size_t received, size_t length, const ucred& peer);

  void SetLogonFactory(std::function<std::unique_ptr<ISULogon>()> factory) {
    m_logonFactory = std::move(factory);
  }
  void SetProgramPath(const std::string& path) { m_programPath = path; }
  void SetFailureDelayMs(unsigned ms) { m_failureDelayMs = ms; }
  // How long a connected client has to send its whole request before it is dropped.
  void SetRequestDeadlineMs(unsigned ms) { m_requestDeadlineMs = ms; }
  static constexpr unsigned kRequestDeadlineMs = 5000;
  // Called once the pipe listens (tests wait for it).
  void SetOnListening(std::function<void()> hook) { m_onListening = std::move(hook); }
  bool IsDebug() const { return m_debug; }
  int LastError() const { return m_lastError; }
  const SUWardenSettings& Settings() const { return m_settings; }

 private:
  int OpenListener();
  // 1 when fd is readable, 0 when timeoutMs (-1: none) passed, -1 when stopped.
  int WaitReadable(int fd, int timeoutMs = -1);
  // Accepts one client and reads its request within the deadline; false when none came.
  bool ReadRequest(int listener, std::vector<uint8_t>& bytes, size_t& length, ucred& peer);
  int RunSystemctl(const std::vector<std::string>& arguments);
  std::string ProgramPath() const;

  SUWardenSettings m_settings;
  ServiceEventSink m_events;
  std::function<std::unique_ptr<ISULogon>()> m_logonFactory;
  std::function<void()> m_onListening;
  std::string m_programPath;
  unsigned m_failureDelayMs = 2000;
  unsigned m_requestDeadlineMs = kRequestDeadlineMs;
  bool m_debug = false;
  int m_lastError = 0;
  int m_stopEvent = -1;
  std::atomic<bool> m_stopping{false};
  unsigned m_checkPoint = 1;
};
