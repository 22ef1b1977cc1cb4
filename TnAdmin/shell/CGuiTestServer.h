#pragma once

// The console's side of the GUI-test exchange: off unless the console is started with
// --gui-test or with ZLM_GUI_TEST=1 in its environment. Then it listens on the local socket
// "WR_ST_SVC_MSG_STR" in the user's runtime directory (mode 0600) and answers requests of
// processes of the same user only (the peer's credentials are checked on every
// connection); the parameter block "ST2WR_IO_PARAM" lies beside it. Requests are answered
// on the GUI thread, one at a time: window 0 is the main tree view of the active document,
// other windows are toolbars by bar id.

#include "CWRAgentSvc.h"

#include <QObject>

#include <memory>
#include <string>
#include <sys/types.h>

class CMainFrame;
class QLocalServer;
class QLocalSocket;

namespace guitest {
class CGuiTestMemory;
}

class CGuiTestServer : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* kSwitch = "--gui-test";
  static constexpr const char* kEnvironment = "ZLM_GUI_TEST";

  // True when the environment asks for the responder.
  static bool EnabledByEnvironment();
  // Where the socket and the block live ("" when no private runtime directory can be had).
  static std::string Directory();

  explicit CGuiTestServer(CMainFrame* frame, QObject* parent = nullptr);
  ~CGuiTestServer() override;

  // Listens in dir (empty: Directory()). False when the socket cannot be made.
  bool Start(const std::string& dir = {});
  std::string SocketPath() const { return m_socketPath; }
  std::string MemoryPath() const;
  // The user whose processes are answered (tests pretend to be someone else).
  void SetAllowedUid(uid_t uid) { m_allowedUid = uid; }
  int RefusedPeers() const { return m_refused; }
  int Requests() const { return m_requests; }

  // One request, as if it had arrived on the socket.
  int32_t Answer(const guitest::Request& request);

 private:
  void OnNewConnection();
  void OnReadyRead(QLocalSocket* socket);

  CMainFrame* m_frame;
  QLocalServer* m_server = nullptr;
  std::unique_ptr<guitest::CGuiTestMemory> m_memory;
  std::unique_ptr<guitest::CWRAgentSvc> m_agent;
  std::string m_socketPath;
  uid_t m_allowedUid;
  int m_refused = 0;
  int m_requests = 0;
};
