#pragma once

// The stand-in ZLM server: one thread polls the listening socket, every console connection
// and the control channel. Messages are framed by MSG_HEADER.Length; a message that breaks
// the framing or does not parse drops its connection and nothing else.

#include "data/CDatabaseMsg.h"
#include "AgentPeer.h"
#include "ServerCalls.h"
#include "ServerDatabase.h"
#include "ServerMessages.h"
#include "ZlmServerOptions.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

// Trace modules of the server program, in the order of its module table.
enum ZlmServerTraceModule : int {
  ZS_TRACE_SERVER = 0,
  ZS_TRACE_NETWORK = 1,
  ZS_TRACE_DATABASE = 2,
  ZS_TRACE_CONTROL = 3,
};

class CZlmServer {
 public:
  explicit CZlmServer(ZlmServerOptions options);
  ~CZlmServer();
  CZlmServer(const CZlmServer&) = delete;
  CZlmServer& operator=(const CZlmServer&) = delete;

  // Loads the database file (or generates the demo database and saves it there), then binds
  // and listens. False with the reason when the server cannot start.
  bool Start(std::string& error);
  // Serves until Stop. Call from one thread after Start.
  void Run();
  // Safe from any thread.
  void Stop();
  uint16_t Port() const { return m_port; }
  uint16_t AgentPort() const { return m_agentPort; }
  // The control channel's socket once started; empty: none.
  const std::string& ControlSocket() const { return m_options.controlSocket; }

  // Runs one control-channel line and returns its answer line ("OK ..." or "ERR ...").
  // Safe from any thread: while Run is serving the line runs in the server thread, otherwise
  // here (a Run that begins meanwhile waits for it).
  std::string Control(const std::string& line);

  const ZlmServerOptions& Options() const { return m_options; }

  // Back to where Start left the server: the database as it was then (written to its file
  // again when it has one), no connections, nothing scripted, recorded or simulated, and the
  // settings the control channel changes as they were. Safe from any thread, as Control (while
  // Run is serving it runs in the server thread between two rounds of polling). A stopped
  // server stays stopped.
  // False (and nothing done) unless the server was started resettable.
  bool Reset();

  // Serves the bytes as a console (or, with `agent`, an update agent on the agents'
  // listener) on a connection of its own would send them (framing, login and everything
  // after it), then closes that connection; answers are read and dropped. Call only while
  // Run is not serving. For fuzzing the message handlers.
  void ServeBytes(const uint8_t* data, size_t size, bool agent = false);

 private:
  struct Session {
    int id = 0;
    int fd = -1;
    std::string peer;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    size_t outSent = 0;
    bool loggedIn = false;
    bool closeAfterFlush = false;
    bool agent = false;  // came in on the agents' listener
    ZlmAdminAccount account;
  };
  struct ControlClient {
    int fd = -1;
    std::string line;
  };
  struct Delayed {
    std::chrono::steady_clock::time_point due;
    int sessionId;
    std::vector<uint8_t> bytes;
  };
  struct Pending {
    std::string line;
    std::promise<std::string> answer;
    bool reset = false;  // a Reset, not a control line
  };

  // Listens on the options' address at `port` (0: a free one, written to `bound`).
  bool Listen(uint16_t port, const char* what, int& fd, uint16_t& bound, std::string& error);
  // Takes every waiting connection of the listener as a console's or an agent's session.
  void Accept(int listenFd, bool agent);
  void AcceptControl();
  bool ReadSession(Session& session);
  bool FlushSession(Session& session);
  void CloseSession(int id, const char* why);
  void ReadControl(ControlClient& client, bool& closed);

  // False drops the connection.
  bool OnMessage(Session& session, const uint8_t* message, size_t length);
  bool OnLogin(Session& session, const uint8_t* message, size_t length);
  bool OnReload(Session& session);
  bool OnChangeSet(Session& session, const uint8_t* message, size_t length);
  // The event-log query (MoreInfo 77): the matching events as table 100, or a refusal.
  bool OnTraceLogQuery(Session& session, const uint8_t* message, size_t length);
  bool OnHangUp(Session& session, const uint8_t* message, size_t length);
  // The remote call initiation (64): recorded, refused below level 2, else the call starts
  // between the parties that name nodes (ZlmServerCallRequests.cpp).
  bool OnCallInitiation(Session& session, const uint8_t* message, size_t length);
  // Node commands, hang-up and backup with the levels they need (ZlmServerNodeCommands.cpp).
  bool OnNodeCommand(Session& session, const uint8_t* message, size_t length);
  bool OnHangUpRequest(Session& session, const uint8_t* message, size_t length);
  bool OnBackupRequest(Session& session, const uint8_t* message);
  // Records "`label` refused: `text`" and replies 43 with `text` to the request.
  void Refuse(Session& session, const uint8_t* message, const std::string& label,
              const std::string& text);
  // Below `level`: refuses, saying the administrator has no permission to `what` (recorded
  // under `label`, or `what` when empty); true when refused.
  bool RefusedBelowLevel(Session& session, const uint8_t* message, uint8_t level,
                         const std::string& what, const std::string& label = {});
  // A request (5, 18, 69) must carry the session's own code in its header.
  bool HasSessionCode(const Session& session, const uint8_t* message) const;

  // The update agents' side (ZlmServerAgents.cpp).
  bool OnAgentMessage(Session& session, const uint8_t* message, size_t length);
  bool OnAgentLogin(Session& session, const uint8_t* message, size_t length);
  bool OnAgentEvent(Session& session, const uint8_t* message, size_t length);
  std::optional<std::string> ExecuteAgentCommand(const std::vector<std::string>& words);

  void Send(Session& session, std::vector<uint8_t> bytes);
  // A reply honours a scripted delay.
  void Reply(Session& session, std::vector<uint8_t> bytes);
  void Broadcast(const std::vector<uint8_t>& message, bool withSessionCode);
  void BroadcastRows(CDatabaseMsg& rows, int16_t action);
  void SaveDatabase();
  // Control "upgrade": sets the node's AppUpgrade row (mode and command line) and sends it.
  std::string Upgrade(const std::string& line, const std::vector<std::string>& words);

  std::string Execute(const std::string& line);
  // True when a Reset among them closed connections (the caller's poll set is stale).
  bool ProcessControlQueue();
  void ResetState();
  // A control line or a Reset, run as Control says.
  std::string Submit(Pending pending);
  std::string Answer(const Pending& pending);
  void LiveTick();
  // Commands of the live calls, status reports and announced tables; nullopt for others.
  std::optional<std::string> ExecuteLive(const std::vector<std::string>& words);
  std::string Announce(const std::vector<std::string>& words);
  // Control "churn": node status changes at a steady rate (ZlmServerChurn.cpp).
  std::optional<std::string> ExecuteChurn(const std::vector<std::string>& words);
  // Sends the changes due by `now`; the time of the next one (max() when none).
  std::chrono::steady_clock::time_point ChurnTick(std::chrono::steady_clock::time_point now);
  void BroadcastStatus(const CServerCalls::Messages& messages);
  Session* FindSession(int id);

  ZlmServerOptions m_options;
  ZlmServerOptions m_startOptions;  // as Start left them, for Reset
  CServerDatabase m_database;
  int m_listenFd = -1;
  int m_wakeFd = -1;
  int m_controlFd = -1;
  uint16_t m_port = 0;
  int m_agentListenFd = -1;
  uint16_t m_agentPort = 0;
  ZlmAgentPeerState m_agents;
  std::atomic<bool> m_stop{false};
  bool m_serving = false;  // Run is polling; guarded by m_queueLock
  std::map<int, Session> m_sessions;
  std::vector<ControlClient> m_controlClients;
  int m_nextSessionId = 1;

  std::mutex m_queueLock;
  std::deque<Pending> m_queue;

  // Scripted behaviour.
  std::optional<int32_t> m_nextLoginResult;
  std::optional<std::string> m_refuseNext;
  int m_delayNextMs = 0;
  std::vector<Delayed> m_delayed;
  std::vector<std::string> m_recorded;

  // Simulated calls and the nodes' status tables.
  CServerCalls m_calls;
  std::mt19937 m_random;
  std::chrono::steady_clock::time_point m_nextLiveTick;

  // Status changes at a steady rate: each a follow-on of the next node to the change's
  // sequence number.
  struct Churn {
    std::vector<std::string> numbers;
    double perSecond = 0;
    uint64_t total = 0;  // changes to send
    uint64_t sent = 0;
    std::chrono::steady_clock::time_point start;
  };
  Churn m_churn;
};
