/*
 * Serves consoles and agents over TCP from a single loop, with a local control channel that steers
 * it. Start loads or generates the database and opens the sockets; Run then polls them, cuts the
 * incoming bytes into messages, and OnMessage passes each one to its handler. Answers leave
 * through Reply, changes go to the logged-in sessions through Broadcast, and both end in Send,
 * which queues what the socket will not take yet. While Run is serving, only its thread touches
 * sessions and database; other threads queue their commands through Submit and wait for the
 * answer. Handlers return false to have their connection closed.
 */
#include "ZlmServer.h"

#include "messages/CRemoteCallInitiation.h"
#include "messages/CNodeCommand.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "trace/DebugTrace.h"
#include "trace/PhaseMarks.h"
#include "link/MessageLimits.h"
#include "link/MsgHeader.h"
#include "scrambler/Scrambler.h"
#include "TraceLogSelect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <sstream>

namespace {

// The text keys the rows of a change set were sent under (their key entries, which keep a
// row's old key when a console renames it): " table:key,key" per table, first key field only.
std::string KeyTexts(CDatabaseMsg& changes) {
  std::string out;
  for (int t = 0; t < changes.GetTableCount(); ++t) {
    CBaseData* table = changes.GetTable(t);
    if (table->GetKeyFieldCount() == 0) continue;
    const char* name = table->GetKeyFieldName(0);
    const int index = table->GetFieldIndex(name);
    const int offset = table->GetKeyComponentOffset(name);
    // Tables whose first key field is missing or holds no text are left out of the list.
    if (index < 0 || offset < 0 || table->GetFieldType(index) != FT_TEXT) continue;
    out += " " + std::to_string(table->GetTableId()) + ":";
    for (int r = 0; r < table->GetRecordCount(); ++r) {
      const char* key = reinterpret_cast<const char*>(table->GetKey(r)) + offset;
      // The key text fills its field without a terminating zero when it has full length, so
      // strnlen stops at the field size.
      out += (r ? "," : "") + std::string(key, strnlen(key, table->GetFieldSizeByIndex(index)));
    }
  }
  return out;
}

// Room for the largest message a peer may be sent, and the pushes queued behind it.
constexpr size_t kMaxPendingOut = kMaxFramedMessageSize + (256u << 20);
// Limits what a control client may send without a line end.
constexpr size_t kMaxControlLine = 64 * 1024;
// FlushSession gives an output buffer larger than this back to the system and reuses a smaller
// one.
constexpr size_t kKeepOutBuffer = 1 << 20;

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Base 0 follows the prefix: "0x10" is 16 and "010" is 8. Text that does not start with a number
// throws, which Execute turns into an error answer.
int64_t Number(const std::string& text) { return std::stoll(text, nullptr, 0); }

// Whether every row of the change set is a node-status tab (36) or tab member (35) of the
// administrator's own node, by its content and by the key it is sent under. Those any
// administrator may keep, whatever it may change of the rest of the database.
bool OnlyOwnStatusTabs(CDatabaseMsg& changes, const std::string& adminNumber) {
  // Stays false when the change set has no rows at all, so an empty one earns no exemption.
  bool any = false;
  for (int t = 0; t < changes.GetTableCount(); ++t) {
    CBaseData* table = changes.GetTable(t);
    if (table->GetRecordCount() == 0) continue;
    if (table->GetTableId() != 35 && table->GetTableId() != 36) return false;
    // Without the field in both the record and the key, the owner of a row cannot be told, and the
    // set is refused.
    const int keyOffset = table->GetKeyComponentOffset("ParentNumber");
    const uint16_t size = table->GetFieldSize("ParentNumber");
    if (keyOffset < 0 || size == 0) return false;
    for (int i = 0; i < table->GetRecordCount(); ++i) {
      table->SetCursor(i);
      // Content and key are checked separately. A row that names the own node but is sent under
      // another node's key would otherwise reach that other node's row.
      const char* key = reinterpret_cast<const char*>(table->GetKey(i) + keyOffset);
      if (table->GetText("ParentNumber") != adminNumber ||
          std::string(key, strnlen(key, size)) != adminNumber)
        return false;
      any = true;
    }
  }
  return any;
}

const char* kHelp =
    "OK commands: sessions | push24 <number> <state> <nodeword> <event> <callid> [oldcallid] "
    "[calltype] [text] | push76 <number> <table> <key> [<field>=<value>...] [mask=<fields>] | "
    "call <number> [endpoint|pbx] [bit/s] [remote] | call <number> to <number> [endpoint|pbx] "
    "[bit/s] | churn <per second> <seconds> <number>|<first>-<last>... | churn stop | "
    "multicast <bit/s> <master> <slave>... | hangup <number> [callid] [cause=<n>] | calls | "
    "announce <action> <table> [key...] [remote=<uid>] | update <table> <key> "
    "<field>=<value>... | upgrade <number> <mode> "
    "[command line] | drop <id>|all | delay <ms> | "
    "refuse <text> | loginresult <code> | order ack|broadcast | live on|off | recorded | "
    "clear | save | port | agentlogin <code> [subcode] [address] | agentstate <result> "
    "<reason> <uid> | agentevents | agentport";

}  // namespace

CZlmServer::CZlmServer(ZlmServerOptions options)
    : m_options(std::move(options)), m_random(m_options.liveSeed) {}

// Also cleans up after a Start that failed halfway, since each descriptor is stored in its member
// as soon as it is opened. The socket file is removed only if the control socket was opened.
CZlmServer::~CZlmServer() {
  for (auto& [id, session] : m_sessions) ::close(session.fd);
  for (ControlClient& client : m_controlClients) ::close(client.fd);
  if (m_listenFd >= 0) ::close(m_listenFd);
  if (m_agentListenFd >= 0) ::close(m_agentListenFd);
  if (m_controlFd >= 0) {
    ::close(m_controlFd);
    ::unlink(m_options.controlSocket.c_str());
  }
  if (m_wakeFd >= 0) ::close(m_wakeFd);
}

bool CZlmServer::Start(std::string& error) {
  const std::string& file = m_options.databaseFile;
  if (!file.empty() && ::access(file.c_str(), F_OK) == 0) {
    // A file that does not load is kept as it is: never overwrite a database on a guess.
    if (!m_database.Load(file, error)) return false;
    dbg_PrintModule(ZS_TRACE_DATABASE, DBG_TRACE1, "Database loaded from %s\n", file.c_str());
  } else {
    m_database.Generate(m_options);
    dbg_PrintModule(ZS_TRACE_DATABASE, DBG_TRACE1, "Demo database generated with %d endpoints\n",
                    m_options.nodes);
    // A newly generated database is written at once, so the next start loads the same data.
    if (!file.empty() && !m_database.Save(file, error)) return false;
  }

  // Non-blocking because Run reads it until nothing is left; a blocking read would hang there.
  m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (m_wakeFd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  // The listeners come before the control socket because its default name contains the bound port.
  if (!Listen(m_options.port, "", m_listenFd, m_port, error) ||
      !Listen(m_options.agentPort, " for agents", m_agentListenFd, m_agentPort, error))
    return false;
  dbg_PrintModule(ZS_TRACE_NETWORK, DBG_TRACE1, "Listening for agents on %s:%u\n",
                  m_options.address.c_str(), unsigned(m_agentPort));

  if (m_options.controlSocket.empty() && !m_options.controlFolder.empty())
    m_options.controlSocket =
        m_options.controlFolder + "/zlmserver-" + std::to_string(m_port) + ".ctl";
  if (!m_options.controlSocket.empty()) {
    sockaddr_un control{};
    control.sun_family = AF_UNIX;
    // The path needs room for its terminating zero: where sun_path has 108 bytes, 107 characters
    // are the most it takes.
    if (m_options.controlSocket.size() >= sizeof control.sun_path) {
      error = "control socket path too long";
      return false;
    }
    // A socket file left by an earlier run would make bind fail, so it is removed first.
    std::strcpy(control.sun_path, m_options.controlSocket.c_str());
    ::unlink(control.sun_path);
    m_controlFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_controlFd < 0 ||
        ::bind(m_controlFd, reinterpret_cast<sockaddr*>(&control), sizeof control) != 0 ||
        ::listen(m_controlFd, 8) != 0) {
      error =
          "cannot open the control socket " + m_options.controlSocket + ": " + std::strerror(errno);
      return false;
    }
    // Only this user may steer the server.
    ::chmod(control.sun_path, 0600);
    SetNonBlocking(m_controlFd);
  }
  m_nextLiveTick =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.liveIntervalMs);
  dbg_PrintModule(ZS_TRACE_NETWORK, DBG_TRACE1, "Listening on %s:%u\n", m_options.address.c_str(),
                  unsigned(m_port));
  // The checkpoint is what Reset returns to, so it is taken after the database is complete and
  // before a client can change it.
  if (m_options.resettable) m_database.Checkpoint();
  // Saved last, so the options a reset restores include the control socket path worked out above.
  m_startOptions = m_options;
  return true;
}

// Works only if Start made a checkpoint. The reset runs between two passes of the loop and not in
// the middle of one.
bool CZlmServer::Reset() {
  if (!m_database.HasCheckpoint()) return false;
  return Submit(Pending{{}, {}, true}) == "OK";
}

// Brings sessions, calls, agents, prepared answers and data back to the state after Start. Both
// kinds of connections are closed, but the listening sockets stay open, so the ports do not
// change.
void CZlmServer::ResetState() {
  for (auto& [id, session] : m_sessions) ::close(session.fd);
  m_sessions.clear();
  for (ControlClient& client : m_controlClients) ::close(client.fd);
  m_controlClients.clear();
  // Numbering starts again so that a repeated run sees the same connection ids.
  m_nextSessionId = 1;
  m_delayed.clear();
  m_recorded.clear();
  m_nextLoginResult.reset();
  m_refuseNext.reset();
  m_delayNextMs = 0;
  m_calls = CServerCalls();
  m_churn = Churn();
  m_agents = ZlmAgentPeerState();
  // Must come before the next two steps, which read the seed and the interval from the options.
  // The seed makes the random sequence repeat.
  m_options = m_startOptions;
  m_random = std::mt19937(m_options.liveSeed);
  m_nextLiveTick =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.liveIntervalMs);
  // The restored data is also written to the file, which would otherwise keep the changes made
  // before the reset.
  if (m_database.Restore()) SaveDatabase();
  dbg_PrintModule(ZS_TRACE_SERVER, DBG_TRACE1, "Server reset\n");
}

// The flag is set before the wake-up, so the loop sees it when poll returns. The event counter
// keeps the wake-up even if Run is not inside poll at that moment.
void CZlmServer::Stop() {
  m_stop = true;
  if (m_wakeFd >= 0) {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  }
}

std::string CZlmServer::Control(const std::string& line) { return Submit(Pending{line, {}}); }

// Hands a request to the serving thread and waits up to 30 seconds. It must not be called from
// that thread while it serves, as nobody would be left to answer. A request that times out stays
// in the queue and may still be carried out later.
std::string CZlmServer::Submit(Pending pending) {
  // The future is taken before the request is moved into the queue, because the promise moves
  // along with it.
  std::future<std::string> answer = pending.answer.get_future();
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Not serving: nothing else touches the server, and a Run that begins meanwhile waits for
    // this lock before it polls.
    if (!m_serving) return Answer(pending);
    m_queue.push_back(std::move(pending));
  }
  uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    return "ERR the server did not answer";
  return answer.get();
}

std::string CZlmServer::Answer(const Pending& pending) {
  if (!pending.reset) return Execute(pending.line);
  ResetState();
  return "OK";
}

// Answers the queued requests in order and tells Run whether a reset was among them, since its
// list of polled descriptors is then out of date.
bool CZlmServer::ProcessControlQueue() {
  std::deque<Pending> queue;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    // Swapped out under the lock and answered without it, so other threads can queue more while a
    // command runs.
    queue.swap(m_queue);
  }
  bool reset = false;
  for (Pending& pending : queue) {
    reset = reset || pending.reset;
    pending.answer.set_value(Answer(pending));
  }
  return reset;
}

void CZlmServer::Run() {
  std::vector<pollfd> fds;
  std::vector<int> sessionIds;
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_serving = true;
  }
  while (!m_stop) {
    fds.clear();
    sessionIds.clear();
    fds.push_back({m_wakeFd, POLLIN, 0});
    fds.push_back({m_listenFd, POLLIN, 0});
    // A negative descriptor is ignored by poll. Keeping its place even without a control socket
    // lets the fixed indexes 0 to 3 hold.
    fds.push_back({m_controlFd, short(m_controlFd >= 0 ? POLLIN : 0), 0});
    fds.push_back({m_agentListenFd, POLLIN, 0});
    const size_t firstClient = fds.size();
    for (ControlClient& client : m_controlClients) fds.push_back({client.fd, POLLIN, 0});
    const size_t firstSession = fds.size();
    for (auto& [id, session] : m_sessions) {
      short events = POLLIN;
      // Asked for only while bytes are waiting. A socket is writable most of the time, so poll
      // would otherwise return at once and the loop would spin.
      if (session.outSent < session.out.size()) events |= POLLOUT;
      fds.push_back({session.fd, events, 0});
      // Sessions are found again by id after poll, because a closed descriptor's number can be
      // given to a new connection.
      sessionIds.push_back(id);
    }

    auto now = std::chrono::steady_clock::now();
    // Waits until the earliest deadline, at most one second. With the live tick 200 ms away and
    // nothing sooner, poll gets 200; a deadline already past gives 0.
    auto next = now + std::chrono::seconds(1);
    if (m_options.live) next = std::min(next, m_nextLiveTick);
    next = std::min(next, ChurnTick(now));
    for (const Delayed& d : m_delayed) next = std::min(next, d.due);
    int timeout = int(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));
    int ready = ::poll(fds.data(), fds.size(), timeout);
    // An interrupted poll is no reason to stop. The revents are still 0 then, so such a pass only
    // handles the timed work.
    if (ready < 0 && errno != EINTR) break;

    if (fds[0].revents & POLLIN) {
      uint64_t count;
      // Reading resets the event counter. Without it poll would report the descriptor ready on
      // each pass.
      while (::read(m_wakeFd, &count, sizeof count) > 0) {
      }
      // After a reset the polled connections are gone: poll again.
      if (ProcessControlQueue()) continue;
    }
    if (fds[1].revents & POLLIN) Accept(m_listenFd, false);
    if (m_controlFd >= 0 && (fds[2].revents & POLLIN)) AcceptControl();
    if (fds[3].revents & POLLIN) Accept(m_agentListenFd, true);

    // Closed clients are collected and removed after the loop, when no reference into the list is
    // in use.
    std::vector<int> closedClients;
    for (size_t i = firstClient; i < firstSession; ++i) {
      if (fds[i].revents == 0) continue;
      auto it = std::find_if(m_controlClients.begin(), m_controlClients.end(),
                             [&](const ControlClient& c) { return c.fd == fds[i].fd; });
      if (it == m_controlClients.end()) continue;
      bool closed = false;
      ReadControl(*it, closed);
      if (closed) closedClients.push_back(it->fd);
    }
    for (int fd : closedClients) {
      ::close(fd);
      std::erase_if(m_controlClients, [&](const ControlClient& c) { return c.fd == fd; });
    }

    for (size_t i = firstSession; i < fds.size(); ++i) {
      Session* session = FindSession(sessionIds[i - firstSession]);
      if (session == nullptr || fds[i].revents == 0) continue;
      // Hang-ups and errors go through ReadSession too: bytes still waiting are handled first, and
      // recv then reports the end or the error.
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        const int id = session->id;
        bool ok = false;
        // A message that cannot be held in memory costs its own connection, no other.
        try {
          ok = ReadSession(*session);
        } catch (const std::bad_alloc&) {
          dbg_PrintModule(ZS_TRACE_NETWORK, DBG_ERROR, "Connection %d: out of memory\n", id);
        }
        if (!ok) {
          CloseSession(id, "read");
          continue;
        }
      }
      // Looked up again because handling a message may have closed the session, which would leave
      // the pointer dangling.
      session = FindSession(sessionIds[i - firstSession]);
      if (session && (fds[i].revents & POLLOUT) && !FlushSession(*session))
        CloseSession(session->id, "write");
    }

    now = std::chrono::steady_clock::now();
    // Due replies are taken out of m_delayed before the first is sent. A reply whose session is
    // gone is dropped.
    std::vector<Delayed> due;
    for (auto it = m_delayed.begin(); it != m_delayed.end();) {
      if (it->due <= now) {
        due.push_back(std::move(*it));
        it = m_delayed.erase(it);
      } else {
        ++it;
      }
    }
    for (Delayed& d : due)
      if (Session* session = FindSession(d.sessionId)) Send(*session, std::move(d.bytes));
    if (m_options.live && now >= m_nextLiveTick) {
      LiveTick();
      // Counted from now and not from the missed time, so a slow pass does not cause a burst of
      // ticks to catch up.
      m_nextLiveTick = now + std::chrono::milliseconds(m_options.liveIntervalMs);
    }
    // Closes sessions marked closeAfterFlush once their last bytes are out. The ids are gathered
    // first because CloseSession erases from the map this loop walks.
    std::vector<int> finished;
    for (auto& [id, session] : m_sessions)
      if (session.closeAfterFlush && session.outSent >= session.out.size()) finished.push_back(id);
    for (int id : finished) CloseSession(id, "taken over");
  }
  {
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_serving = false;
  }
  // Requests queued before m_serving was cleared are answered here; otherwise their callers would
  // wait until the timeout. Later ones are carried out by Submit itself.
  ProcessControlQueue();
}

CZlmServer::Session* CZlmServer::FindSession(int id) {
  auto it = m_sessions.find(id);
  return it == m_sessions.end() ? nullptr : &it->second;
}

// Opens an IPv4 listener and returns the port it really got. The descriptor goes straight into the
// caller's variable, so on failure it is still there for the destructor to close.
bool CZlmServer::Listen(uint16_t port, const char* what, int& fd, uint16_t& bound,
                        std::string& error) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, m_options.address.c_str(), &address.sin_addr) != 1) {
    error = "not an IPv4 address: " + m_options.address;
    return false;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0) {
    error = std::string("cannot listen") + what + " on " + m_options.address + ":" +
            std::to_string(port) + ": " + std::strerror(errno);
    return false;
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  bound = ntohs(address.sin_port);
  SetNonBlocking(fd);
  return true;
}

void CZlmServer::Accept(int listenFd, bool agent) {
  // One poll result may stand for several waiting connections. The listener is non-blocking, so
  // accept4 fails once none is left and the loop ends.
  for (;;) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &length,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    // Messages are small and often wait for an answer; this sends them at once and does not hold
    // them back to fill a packet.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    Session session;
    session.id = m_nextSessionId++;
    session.fd = fd;
    session.peer = text;
    session.agent = agent;
    dbg_PrintModule(ZS_TRACE_NETWORK, DBG_TRACE1, "%s %d from %s\n",
                    agent ? "Agent connection" : "Connection", session.id, text);
    m_sessions.emplace(session.id, std::move(session));
  }
}

void CZlmServer::AcceptControl() {
  for (;;) {
    int fd = ::accept4(m_controlFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    m_controlClients.push_back({fd, {}});
  }
}

void CZlmServer::ReadControl(ControlClient& client, bool& closed) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(client.fd, buffer, sizeof buffer);
    // Zero bytes mean that the controller closed its end. EAGAIN and EINTR are not failures: the
    // caller's loop polls again.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      closed = true;
      return;
    }
    if (n < 0) return;
    client.line.append(buffer, size_t(n));
    size_t end;
    // One read may bring several commands or part of one. Complete lines are answered in order,
    // and the rest stays in client.line for the next read.
    while ((end = client.line.find('\n')) != std::string::npos) {
      std::string answer = Execute(client.line.substr(0, end)) + "\n";
      client.line.erase(0, end + 1);
      // Answers are short; the controller reads them line by line.
      int flags = ::fcntl(client.fd, F_GETFL);
      ::fcntl(client.fd, F_SETFL, flags & ~O_NONBLOCK);
      [[maybe_unused]] ssize_t w = ::write(client.fd, answer.data(), answer.size());
      ::fcntl(client.fd, F_SETFL, flags);
    }
    // Checked after the complete lines are gone, so it limits one unfinished line and not a batch
    // of short commands.
    if (client.line.size() > kMaxControlLine) {
      closed = true;
      return;
    }
  }
}

// Reads until the socket is empty and handles each complete message on the way. False asks Run to
// close the connection. True can also mean that a handler already closed it, in which case the
// session must not be touched again.
bool CZlmServer::ReadSession(Session& session) {
  uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::recv(session.fd, buffer, sizeof buffer, 0);
    if (n == 0) return false;
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      if (errno == EINTR) continue;
      return false;
    }
    session.in.insert(session.in.end(), buffer, buffer + n);
    // Frame every whole message now.
    size_t at = 0;
    const int id = session.id;
    // For 1000 buffered bytes that hold messages of 400 and 500 and the start of a third, at ends
    // at 900. The last 100 bytes move to the front and wait for more.
    while (session.in.size() - at >= kMsgHeaderSize) {
      const int32_t length = ReadWire<int32_t>(session.in.data() + at + kMsgLengthOffset);
      // Before login only small messages are read.
      const size_t limit = session.loggedIn
                               ? m_options.maxMessageBytes
                               : std::min(m_options.maxMessageBytes, kMaxMessageBeforeLogin);
      // A length smaller than the header would never move at forward, or would move it backwards.
      // It is tested first because a negative number turns huge in the conversion to size_t.
      if (length < int32_t(kMsgHeaderSize) || size_t(length) > limit) {
        dbg_PrintModule(ZS_TRACE_NETWORK, DBG_ERROR,
                        "Connection %d: message length %d cannot be framed\n", id, length);
        return false;
      }
      if (session.in.size() - at < size_t(length)) break;
      // The handler gets its own copy, so its pointers do not depend on the input buffer.
      std::vector<uint8_t> message(session.in.begin() + at, session.in.begin() + at + length);
      at += size_t(length);
      if (!OnMessage(session, message.data(), message.size())) return false;
      // After a close the reference is dead, so not even the consumed bytes may be erased from it.
      if (FindSession(id) == nullptr) return true;
    }
    session.in.erase(session.in.begin(), session.in.begin() + at);
  }
  return true;
}

// Sends as much as the socket takes. True also covers a full socket: the rest stays queued and Run
// asks poll for POLLOUT. False means that the connection failed.
bool CZlmServer::FlushSession(Session& session) {
  while (session.outSent < session.out.size()) {
    // MSG_NOSIGNAL makes a connection closed by the peer an ordinary error; otherwise SIGPIPE
    // could end the process.
    ssize_t n = ::send(session.fd, session.out.data() + session.outSent,
                       session.out.size() - session.outSent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      if (errno == EINTR) continue;
      return false;
    }
    session.outSent += size_t(n);
  }
  // A large answer's buffer is not kept once it is on its way.
  if (session.out.capacity() > kKeepOutBuffer)
    std::vector<uint8_t>().swap(session.out);
  else
    session.out.clear();
  session.outSent = 0;
  return true;
}

// Does nothing for an unknown id, so closing twice does no harm. References to the session are
// invalid afterwards, and its delayed replies are dropped with it.
void CZlmServer::CloseSession(int id, const char* why) {
  auto it = m_sessions.find(id);
  if (it == m_sessions.end()) return;
  dbg_PrintModule(ZS_TRACE_NETWORK, DBG_TRACE1, "Connection %d closed (%s)\n", id, why);
  ::close(it->second.fd);
  m_sessions.erase(it);
  std::erase_if(m_delayed, [&](const Delayed& d) { return d.sessionId == id; });
}

// Queues the bytes and tries to send them right away. It never removes a session, even on failure,
// but only marks it for Run to close; Broadcast relies on this while it walks the map.
void CZlmServer::Send(Session& session, std::vector<uint8_t> bytes) {
  if (bytes.empty()) return;
  // The peer reads too slowly. This message is dropped, and the session is marked to close once
  // the older bytes are out, as going on with a gap would leave the peer with incomplete data.
  if (session.out.size() - session.outSent + bytes.size() > kMaxPendingOut) {
    session.closeAfterFlush = true;
    return;
  }
  if (session.out.empty()) {
    // With nothing queued the buffer is taken over, which spares a copy of a large database
    // answer.
    session.out = std::move(bytes);
    session.outSent = 0;
  } else {
    session.out.insert(session.out.end(), bytes.begin(), bytes.end());
  }
  if (!FlushSession(session)) session.closeAfterFlush = true;
}

// Holds back one reply when a delay was set. Later replies are not delayed and can overtake it.
// The session's id is stored because the session may be gone when the time comes.
void CZlmServer::Reply(Session& session, std::vector<uint8_t> bytes) {
  if (m_delayNextMs > 0) {
    m_delayed.push_back(
        {std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delayNextMs), session.id,
         std::move(bytes)});
    m_delayNextMs = 0;
    return;
  }
  Send(session, std::move(bytes));
}

void CZlmServer::Broadcast(const std::vector<uint8_t>& message, bool withSessionCode) {
  for (auto& [id, session] : m_sessions) {
    if (!session.loggedIn || session.closeAfterFlush) continue;
    // Agents take status pushes; database changes go to consoles.
    if (session.agent && message[0] == ZlmMsg::kDatabase) continue;
    // Each session needs its own copy because its code is written into the bytes behind the
    // message id.
    std::vector<uint8_t> copy = message;
    if (withSessionCode) WriteWire<int32_t>(copy.data() + 1, session.account.uniqueId);
    Send(session, std::move(copy));
  }
}

// The message is built once with code 0, and Broadcast puts each receiver's code in place of it.
void CZlmServer::BroadcastRows(CDatabaseMsg& rows, int16_t action) {
  std::vector<uint8_t> message =
      CServerMessages::Database(rows, action, m_database.Relations(), 0, 0);
  Broadcast(message, true);
}

// A failed save is only logged. The change stays in memory and is still acknowledged and
// announced.
void CZlmServer::SaveDatabase() {
  if (m_options.databaseFile.empty()) return;
  std::string error;
  if (!m_database.Save(m_options.databaseFile, error))
    dbg_PrintModule(ZS_TRACE_DATABASE, DBG_ERROR, "Database not saved: %s\n", error.c_str());
}

bool CZlmServer::OnMessage(Session& session, const uint8_t* message, size_t length) {
  const uint8_t id = message[0];
  dbg_PrintModule(ZS_TRACE_NETWORK, DBG_TRACE2, "Connection %d: message %u, %zu bytes\n",
                  session.id, unsigned(id), length);
  // Agents have their own set of messages, so they leave before the console's ids are looked at.
  if (session.agent) return OnAgentMessage(session, message, length);
  switch (id) {
    case ZlmMsg::kKeepAlive:
      return true;
    case ZlmMsg::kRegister:
      return OnLogin(session, message, length);
    case ZlmMsg::kReload:
      // A reload under a wrong code is only noted and gets no answer. Without a login there is no
      // code to compare, and OnReload refuses it.
      if (session.loggedIn && !HasSessionCode(session, message)) {
        m_recorded.push_back("reload with code " + std::to_string(ReadWire<int32_t>(message + 1)));
        return true;
      }
      return OnReload(session);
    case ZlmMsg::kDatabase:
      // Three requests share this id, and the number at offset 13 tells them apart. A backup
      // request is a bare header; what is neither that nor an event query is taken as a change
      // set.
      if (length == kMsgHeaderSize && ReadWire<int32_t>(message + 13) == ZlmMsg::kBackupMoreInfo)
        return OnBackupRequest(session, message);
      if (length >= kMsgHeaderSize &&
          ReadWire<int32_t>(message + 13) == ZlmMsg::kTraceLogQueryMoreInfo)
        return OnTraceLogQuery(session, message, length);
      return OnChangeSet(session, message, length);
    case kRemoteCallOnHookMsgId:
      return OnHangUpRequest(session, message, length);
    case kRemoteCallInitiationMsgId:
      return OnCallInitiation(session, message, length);
    case kNodeCommandMsgId:
      return OnNodeCommand(session, message, length);
    default:
      // Unknown messages are noted for the control channel and do not cost the connection.
      m_recorded.push_back("message " + std::to_string(id) + " " + session.account.number);
      return true;
  }
}

// A message that cannot be read closes the connection, while a refused login is answered and may
// be tried again.
bool CZlmServer::OnLogin(Session& session, const uint8_t* message, size_t length) {
  CTolvanRegisterMsg request(1, 0);
  if (!request.ParseMessage(message, length)) return false;
  std::string name, password;
  bool force = false;
  if (!request.GetLoginName(name) || !request.GetPassword(password)) return false;
  request.GetForce(force);

  // A result prepared with loginresult answers one login without looking at name or password, and
  // is then used up.
  if (m_nextLoginResult) {
    const int32_t result = *m_nextLoginResult;
    m_nextLoginResult.reset();
    Reply(session, CServerMessages::LoginReply(result, 0, 0, "", session.peer));
    return true;
  }
  ZlmAdminAccount account;
  const bool known = m_database.FindAdmin(name, account);
  // The check counts as passed only for a result of 1.
  if (!known || CompareScrambled(password.c_str(), account.scrambledPassword.c_str()) != 1) {
    dbg_PrintModule(ZS_TRACE_SERVER, DBG_WARN, "Connection %d: login of %s refused\n", session.id,
                    name.c_str());
    Reply(session, CServerMessages::LoginReply(known ? kLoginWrongPassword : kLoginUnknownUser, 0,
                                               0, "", session.peer));
    return true;
  }
  // Looks for another console under the same account number. Without force the newcomer is refused
  // and told the other's address; with force the other one has to leave.
  for (auto& [id, other] : m_sessions) {
    if (id == session.id || !other.loggedIn || other.closeAfterFlush ||
        other.account.number != account.number)
      continue;
    if (!force) {
      Reply(session, CServerMessages::LoginReply(kLoginElsewhere, 0, 0, "", other.peer));
      return true;
    }
    // Taken over: the other console is told who took its place, then dropped.
    Send(other, CServerMessages::LoginReply(kLoginTakenOver, 0, 0, "", session.peer));
    // Cleared at once, so broadcasts skip the old console and its further changes are refused
    // while the farewell is still being sent.
    other.loggedIn = false;
    other.closeAfterFlush = true;
  }
  session.loggedIn = true;
  session.account = account;
  dbg_PrintModule(ZS_TRACE_SERVER, DBG_TRACE1, "Connection %d: %s logged in (level %d)\n",
                  session.id, account.loginName.c_str(), int(account.level));
  Reply(session,
        CServerMessages::LoginReply(kLoginOk, account.uniqueId, m_options.newVersionFlag ? 1 : 0,
                                    account.number, session.peer));
  return true;
}

bool CZlmServer::OnReload(Session& session) {
  if (!session.loggedIn) {
    m_recorded.push_back("reload refused");
    return true;
  }
  const int32_t code = session.account.uniqueId;
  phase::Mark("answer-begin");
  std::vector<uint8_t> reply = m_database.ReloadMessage();
  // The database builds its answer without knowing the receiver, so the session's code is filled
  // in afterwards, in both places that carry it.
  if (reply.size() >= kDatabaseHeaderSize) {
    WriteWire<int32_t>(reply.data() + 1, code);
    WriteWire<int32_t>(reply.data() + 17, code);
  }
  // The console starts every node without a state and learns it only from status messages:
  // behind the tables come those that bring it to where the other consoles stand.
  for (const CServerCalls::Message& status : m_calls.Snapshot())
    reply.insert(reply.end(), status.begin(), status.end());
  phase::Mark("answer-built", int64_t(reply.size()));
  Reply(session, std::move(reply));
  return true;
}

// The order of checks is login, session code, permission, prepared refusal, and only then the
// database. A refusal is answered and keeps the connection; only an unreadable message closes it.
bool CZlmServer::OnChangeSet(Session& session, const uint8_t* message, size_t length) {
  const uint8_t ack = message[29];
  const int32_t code = session.account.uniqueId;
  CDatabaseMsg changes;
  if (!changes.ParseWireMessage(message, length)) return false;
  auto refuse = [&](const std::string& text) {
    dbg_PrintModule(ZS_TRACE_DATABASE, DBG_WARN, "Connection %d: change set refused: %s\n",
                    session.id, text.c_str());
    Reply(session, CServerMessages::DbError(ack, code, text));
    return true;
  };
  if (!session.loggedIn) return refuse("Not logged in");
  if (!HasSessionCode(session, message)) {
    m_recorded.push_back("change with code " + std::to_string(ReadWire<int32_t>(message + 1)));
    return refuse("Session code " + std::to_string(ReadWire<int32_t>(message + 1)) +
                  " is not the code of this session");
  }
  // Level 3 and above may change everything. Below that only a set made up of the administrator's
  // own status tabs passes, and one foreign row refuses the whole set.
  if (session.account.level < 3 && !OnlyOwnStatusTabs(changes, session.account.number))
    return refuse("Administrator " + session.account.loginName +
                  " has no permission to change the database (level " +
                  std::to_string(session.account.level) + ")");
  if (m_refuseNext) {
    // Copied before the reset, which destroys the stored text. It applies to a single change set.
    std::string text = *m_refuseNext;
    m_refuseNext.reset();
    return refuse(text);
  }
  CDatabaseMsg rows;
  int16_t action = 0;
  std::string error;
  std::vector<ZlmAnnouncement> before;
  if (!m_database.Apply(changes, changes.GetAction(), rows, action, error, &before))
    return refuse(error);
  // Saved before it is announced, so the write to disk has been tried by the time a console hears
  // of the change.
  SaveDatabase();
  m_recorded.push_back("change " + std::to_string(changes.GetAction()) + " " +
                       session.account.number);
  std::string tables = "change tables";
  for (int t = 0; t < changes.GetTableCount(); ++t)
    tables += " " + std::to_string(changes.GetTable(t)->GetTableId()) + ":" +
              std::to_string(changes.GetTable(t)->GetRecordCount());
  m_recorded.push_back(tables);
  m_recorded.push_back("change keys" + KeyTexts(changes));
  const int id = session.id;
  // Rows a replaced list lost go out as deletions before the list itself, a group's member
  // rows before the rest; a change set of group members alone has nothing beside them.
  const auto announce = [&] {
    for (ZlmAnnouncement& a : before) BroadcastRows(*a.rows, a.action);
    if (before.empty() || rows.GetTableCount() > 0) BroadcastRows(rows, action);
  };
  // The order is adjustable with the order command, so that a console can be tried with its
  // acknowledgement before or after the broadcast. An ack byte of 0 means that no acknowledgement
  // is sent.
  if (m_options.ackFirst) {
    if (ack != 0) Reply(session, CServerMessages::DbAck(ack, code));
    announce();
  } else {
    announce();
    // Looked up by id again after the broadcast, so the answer does not rest on a reference from
    // before it.
    if (Session* still = FindSession(id); still && ack != 0)
      Reply(*still, CServerMessages::DbAck(ack, code));
  }
  return true;
}

bool CZlmServer::OnTraceLogQuery(Session& session, const uint8_t* message, size_t length) {
  const uint8_t ack = message[29];
  const int32_t code = session.account.uniqueId;
  auto refuse = [&](const std::string& text) {
    dbg_PrintModule(ZS_TRACE_DATABASE, DBG_WARN, "Connection %d: event-log query refused: %s\n",
                    session.id, text.c_str());
    m_recorded.push_back("event query refused: " + text);
    Reply(session, CServerMessages::DbError(ack, code, text));
    return true;
  };
  if (!session.loggedIn) return refuse("Not logged in");
  if (!HasSessionCode(session, message))
    return refuse("Session code " + std::to_string(ReadWire<int32_t>(message + 1)) +
                  " is not the code of this session");
  // The event log is for administrators above level 1, as the console shows it.
  if (session.account.level < 2)
    return refuse("Administrator " + session.account.loginName +
                  " has no permission to read the event log");
  constexpr size_t kTextOffset = 30;
  const auto* text = reinterpret_cast<const char*>(message + kTextOffset);
  const size_t room = length > kTextOffset ? length - kTextOffset : 0;
  const size_t textLength = strnlen(text, room);
  // The text must end with a zero inside the message. With 10 bytes of room, nine characters and a
  // zero give 9 and pass; ten characters without one give 10 and are refused, as is a message
  // without text.
  if (textLength == room) return refuse("The query text has no end");
  TraceLogSelection selection;
  std::string error;
  if (!ParseTraceLogQuery(std::string_view(text, textLength), selection, error))
    return refuse("Not an event-log query: " + error);
  CBaseData* stored = m_database.Tables().FindTableByName("TraceLog");
  if (stored == nullptr) return refuse("No event log");
  const std::vector<TraceEventRow> events = ReadTraceEvents(*stored);
  CDatabaseMsg rows;
  // The answer holds an empty copy of the stored table, filled with the chosen records in the
  // order of the statement. If nothing matches it goes out without rows, which is no error.
  CBaseData* page = rows.AddEmptyTableCopy(stored);
  for (size_t i : SelectTraceEvents(selection, events)) {
    const int record = events[i].record;
    page->AddRecord(stored->GetRecord(record), stored->GetKey(record));
  }
  m_recorded.push_back("event query " + std::to_string(page->GetRecordCount()) + " " +
                       session.account.number);
  Reply(session, CServerMessages::Database(rows, DB_REFRESH, {}, code, 0));
  return true;
}

// Carries out one control line and returns one answer line that starts with OK or ERR. A known
// command with too few words matches none of the tests and ends up as unknown. ExecuteLive is
// asked early and ExecuteAgentCommand last.
std::string CZlmServer::Execute(const std::string& line) {
  std::vector<std::string> words = Split(line);
  if (words.empty()) return "ERR empty command";
  const std::string& command = words[0];
  dbg_PrintModule(ZS_TRACE_CONTROL, DBG_TRACE1, "Control: %s\n", command.c_str());
  try {
    if (command == "help") return kHelp;
    if (std::optional<std::string> answer = ExecuteLive(words)) return *answer;
    if (command == "port") return "OK " + std::to_string(m_port);
    if (command == "sessions") {
      std::string out = "OK";
      for (auto& [id, s] : m_sessions)
        out += " " + std::to_string(id) + ":" + (s.loggedIn ? s.account.loginName : "-") + "@" +
               s.peer;
      return out;
    }
    if (command == "update" && words.size() >= 4) {
      std::vector<std::pair<std::string, std::string>> fields;
      for (size_t i = 3; i < words.size(); ++i) {
        // Split at the first equals sign, so "a=b=c" sets field a to "b=c". Values cannot contain
        // blanks, because the line was already cut at them.
        size_t eq = words[i].find('=');
        if (eq == std::string::npos) return "ERR expected field=value: " + words[i];
        fields.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
      }
      CDatabaseMsg rows;
      std::string error;
      if (!m_database.UpdateRow(words[1], words[2], fields, rows, error)) return "ERR " + error;
      SaveDatabase();
      BroadcastRows(rows, DB_UPDATE);
      return "OK";
    }
    if (command == "upgrade" && words.size() >= 3) return Upgrade(line, words);
    if (command == "drop" && words.size() >= 2) {
      // Ids are collected first, since CloseSession erases from the map this loop walks.
      std::vector<int> ids;
      for (auto& [id, s] : m_sessions)
        if (words[1] == "all" || words[1] == std::to_string(id) || words[1] == s.account.loginName)
          ids.push_back(id);
      for (int id : ids) CloseSession(id, "dropped by control");
      return "OK " + std::to_string(ids.size());
    }
    if (command == "delay" && words.size() >= 2) {
      m_delayNextMs = int(std::max<int64_t>(0, Number(words[1])));
      return "OK";
    }
    if (command == "refuse") {
      // Taken from the line itself and not from the words, which keeps repeated blanks inside the
      // text.
      std::string text = line.substr(line.find("refuse") + 6);
      text.erase(0, text.find_first_not_of(' '));
      m_refuseNext = text.empty() ? std::string("Refused by the control channel") : text;
      return "OK";
    }
    if (command == "loginresult" && words.size() >= 2) {
      m_nextLoginResult = int32_t(Number(words[1]));
      return "OK";
    }
    if (command == "order" && words.size() >= 2) {
      if (words[1] != "ack" && words[1] != "broadcast") return "ERR order ack|broadcast";
      m_options.ackFirst = words[1] == "ack";
      return "OK";
    }
    if (command == "live" && words.size() >= 2) {
      m_options.live = words[1] == "on";
      // Set to now, so switching on gives the first tick in the current pass and not a full
      // interval later.
      m_nextLiveTick = std::chrono::steady_clock::now();
      return "OK";
    }
    if (command == "recorded") {
      std::string out = "OK";
      for (const std::string& r : m_recorded) out += " [" + r + "]";
      return out;
    }
    if (command == "clear") {
      m_recorded.clear();
      return "OK";
    }
    if (command == "save") {
      std::string error;
      if (m_options.databaseFile.empty()) return "ERR no database file";
      return m_database.Save(m_options.databaseFile, error) ? "OK" : "ERR " + error;
    }
  } catch (const std::exception&) {
    return "ERR bad number in: " + line;
  }
  if (std::optional<std::string> answer = ExecuteAgentCommand(words)) return *answer;
  return "ERR unknown command (try help): " + command;
}

std::string CZlmServer::Upgrade(const std::string& line, const std::vector<std::string>& words) {
  // The command line is the rest of the line after the mode, blanks inside kept.
  size_t at = 0;
  // Skips three words. In "upgrade 1001 2  run.exe /s" at stops at 7, 12 and 14, and the rest
  // without its leading blanks is "run.exe /s". If the line ends after the mode, at is npos and
  // the command line stays empty.
  for (int w = 0; w < 3; ++w) {
    at = line.find_first_not_of(" \t", at);
    at = line.find_first_of(" \t", at);
  }
  std::string runUrl = at == std::string::npos ? std::string() : line.substr(at);
  runUrl.erase(0, runUrl.find_first_not_of(" \t"));
  CBaseData* table = m_database.Tables().FindTableByName("AppUpgrade");
  if (table == nullptr) return "ERR no table AppUpgrade";
  // A text as long as the field would leave no room for its terminating zero.
  if (runUrl.size() >= table->GetFieldSize("RunURL")) return "ERR command line too long";
  int row = -1;
  for (int i = 0; i < table->GetRecordCount() && row < 0; ++i) {
    table->SetCursor(i);
    if (table->GetText("Number") == words[1]) row = i;
  }
  // An existing row for the number is changed in place; otherwise a new one is added. This also
  // decides which action the consoles are told.
  const bool added = row < 0;
  if (added) {
    table->AddRecord();
    row = table->GetRecordCount() - 1;
    table->SetCursor(row);
    table->SetText("Number", words[1]);
  }
  table->SetCursor(row);
  table->SetShort("UpdateMode", int16_t(Number(words[2])));
  table->SetText("RunURL", runUrl);
  // The keys have to be current before the row is saved and before its key is copied into the
  // announcement.
  table->BuildKeys(true);
  SaveDatabase();
  CDatabaseMsg rows;
  // Only the one changed row is announced, in an empty copy of the table, and not the whole table.
  CBaseData* announced = rows.AddEmptyTableCopy(table);
  if (announced == nullptr) return "ERR table not copied";
  announced->AddRecord(table->GetRecord(row), table->GetKey(row));
  BroadcastRows(rows, added ? DB_ADDNEW : DB_UPDATE);
  return "OK";
}
