// The stand-in's side of the update agent's link: a second listener (port 22136 by
// default), the agent login (71) of a node that exists, the data request (5) and the
// event rows (31) of logged-in agents only. The agent sends its node id without any
// credential, as the real server accepts it; the stand-in at least checks the node.

#include "ZlmServer.h"

#include "data/CBaseData.h"
#include "link/MsgHeader.h"
#include "messages/CRegisterMsg.h"
#include "trace/DebugTrace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// Messages on an agent connection enter at OnAgentMessage, which hands logins and events to their
// handlers and answers data requests itself. OnAgentLogin sets session.loggedIn and
// session.account, and both the data request and OnAgentEvent depend on them, so the login has to
// come first. An accepted event becomes a TraceLog row, is kept in m_agents.events, and is then
// saved and broadcast. ExecuteAgentCommand is the control side: it sets the answer for the next
// login, pushes a state message and lists the kept events. FormatAgentEvent and the two parsers
// are the ends of that text form, so field order and escaping must change together.
constexpr uint8_t kAgentRegisterMsgId = 71;
constexpr uint8_t kAgentEventMsgId = 31;
constexpr int32_t kAgentEventMoreInfo = 76;
constexpr uint8_t kLoginStateMsgId = 66;
constexpr int64_t kAgentNodeTypeBit = int64_t(1) << 45;
constexpr int32_t kAgentLoginOk = 1;
constexpr int32_t kAgentLoginElsewhere = 3;
constexpr int32_t kAgentUnknownNode = 9;

// A newline becomes a backslash and the letter n, while a backslash, '|' or ']' gets a backslash
// in front, so "a|b]" becomes "a\|b\]". These characters would otherwise end a field, an event or
// the answer's line.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\\' || c == '|' || c == ']') out += '\\';
    out += c;
  }
  return out;
}

// Splits at unescaped '|' and undoes Escape in the same pass. The list starts with one empty part,
// so empty text gives one field and "a||b" gives three. A backslash at the very end has nothing to
// escape and is kept as it is.
std::vector<std::string> SplitEscaped(const std::string& text) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      parts.back() += next == 'n' ? '\n' : next;
    } else if (c == '|') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string FieldText(CBaseData& table, const char* name) {
  std::string value;
  table.GetText(name, value);
  return value;
}

}  // namespace

std::string FormatAgentEvent(const ZlmAgentEvent& e) {
  char type[32];
  // The cast prints a negative appType as its 64-bit pattern, which stoull in ParseAgentEvent
  // reads back to the same value.
  std::snprintf(type, sizeof type, "0x%llx", static_cast<unsigned long long>(e.appType));
  return std::to_string(e.traceIndex) + "|" + std::to_string(e.code) + "|" +
         std::to_string(e.severity) + "|" + Escape(e.appIp) + "|" + type + "|" +
         std::to_string(e.uniqueId) + "|" + Escape(e.info);
}

// On false, e may be partly overwritten, since the fields before the bad one are already assigned;
// use it only after true.
bool ParseAgentEvent(const std::string& text, ZlmAgentEvent& e) {
  std::vector<std::string> parts = SplitEscaped(text);
  if (parts.size() != 7) return false;
  try {
    e.traceIndex = std::stoi(parts[0]);
    e.code = std::stoi(parts[1]);
    e.severity = static_cast<int16_t>(std::stoi(parts[2]));
    e.appIp = parts[3];
    e.appType = static_cast<int64_t>(std::stoull(parts[4], nullptr, 16));
    e.uniqueId = std::stoi(parts[5]);
    e.info = parts[6];
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Finds the bracketed events that "agentevents" writes. Escape leaves '[' alone, but the search
// resumes at the end of the event just read, so a '[' within its text starts no new one. Events
// that do not parse are dropped without notice.
std::vector<ZlmAgentEvent> ParseAgentEvents(const std::string& answer) {
  std::vector<ZlmAgentEvent> events;
  size_t at = 0;
  while ((at = answer.find('[', at)) != std::string::npos) {
    // A backslash skips two characters, so an escaped ']' does not end the event. If the text ends
    // in a backslash, end passes answer.size() and the check below rejects the event.
    size_t end = at + 1;
    while (end < answer.size() && answer[end] != ']') end += answer[end] == '\\' ? 2 : 1;
    ZlmAgentEvent event;
    if (end <= answer.size() && ParseAgentEvent(answer.substr(at + 1, end - at - 1), event))
      events.push_back(event);
    at = end;
  }
  return events;
}

// Only a login that cannot be parsed returns false; refused requests and unknown ids are recorded
// and return true.
bool CZlmServer::OnAgentMessage(Session& session, const uint8_t* message, size_t length) {
  const uint8_t id = message[0];
  const uint8_t ack = message[offsetof(MSG_HEADER, AckNumber)];
  switch (id) {
    case ZlmMsg::kKeepAlive:
      return true;
    case kAgentRegisterMsgId:
      return OnAgentLogin(session, message, length);
    case ZlmMsg::kReload: {
      if (!session.loggedIn) {
        m_recorded.push_back("agent data request refused");
        return true;
      }
      const int32_t uid = session.account.uniqueId;
      std::vector<uint8_t> reply = m_database.ReloadMessage();
      // The reply from the database is made for no particular session, so the agent's id and the
      // request's AckNumber are written into it here. The size check keeps these writes off a
      // reply too short to hold a database header.
      if (reply.size() >= kDatabaseHeaderSize) {
        WriteWire<int32_t>(reply.data() + 1, uid);
        WriteWire<int32_t>(reply.data() + 17, uid);
        reply[offsetof(MSG_HEADER, AckNumber)] = ack;
      }
      Reply(session, std::move(reply));
      return true;
    }
    case kAgentEventMsgId:
      return OnAgentEvent(session, message, length);
    default:
      m_recorded.push_back("agent message " + std::to_string(id) + " " + session.account.number);
      return true;
  }
}

// The order of checks matters: a broken message ends first, then a scripted answer overrides
// everything, then come the node check and the search for a second login of the same node.
bool CZlmServer::OnAgentLogin(Session& session, const uint8_t* message, size_t length) {
  std::vector<uint8_t> copy(message, message + length);
  copy[0] = kRegisterMsgId;  // the base register form under its own id
  CRegisterMsg request;
  int64_t nodeType = 0;
  if (!request.ParseMessage(copy.data(), copy.size()) || !request.GetNodeType(nodeType)) {
    m_recorded.push_back("agent login broken");
    return false;
  }
  const uint8_t ack = message[offsetof(MSG_HEADER, AckNumber)];
  const int32_t uid = request.GetRemoteUniqueID();
  const std::string number = m_database.NodeNumberByUid(uid);
  // Takes the sub code before the session code, while LoginReply takes them the other way round.
  auto reply = [&](int32_t code, int32_t subCode, int32_t sessionCode, const std::string& ip) {
    std::vector<uint8_t> bytes = CServerMessages::LoginReply(code, sessionCode, subCode, "", ip);
    if (bytes.size() > kMsgHeaderSize) bytes[offsetof(MSG_HEADER, AckNumber)] = ack;
    Reply(session, std::move(bytes));
  };
  m_recorded.push_back("agent login " + std::to_string(uid));
  if (m_agents.nextLogin) {
    // The script is copied before reset() destroys it, and is used for one login only. It skips
    // the node type and duplicate checks, yet even a scripted success logs in only a node id that
    // the database knows.
    ZlmAgentLoginScript script = *m_agents.nextLogin;
    m_agents.nextLogin.reset();
    if (script.code == kAgentLoginOk && !number.empty()) {
      session.loggedIn = true;
      session.account = ZlmAdminAccount{number, "agent-" + number, uid, 0, {}};
    }
    reply(script.code, script.subCode, number.empty() ? 0 : uid, script.address);
    return true;
  }
  // The node type tested is the one the agent sent in its request, not a value from the database.
  if (number.empty() || (nodeType & kAgentNodeTypeBit) == 0) {
    dbg_PrintModule(ZS_TRACE_SERVER, DBG_WARN, "Agent connection %d: node %d refused\n", session.id,
                    uid);
    reply(kAgentUnknownNode, 0, 0, "");
    return true;
  }
  // The session itself is passed over, so an agent may log in again on its own connection. For
  // another logged-in agent with the same id, the reply carries that agent's address.
  for (auto& [id, other] : m_sessions) {
    if (id == session.id || !other.agent || !other.loggedIn || other.account.uniqueId != uid)
      continue;
    reply(kAgentLoginElsewhere, 0, 0, other.peer);
    return true;
  }
  session.loggedIn = true;
  session.account = ZlmAdminAccount{number, "agent-" + number, uid, 0, {}};
  dbg_PrintModule(ZS_TRACE_SERVER, DBG_TRACE1, "Agent connection %d: node %s logged in\n",
                  session.id, number.c_str());
  reply(kAgentLoginOk, 0, uid, "");
  return true;
}

bool CZlmServer::OnAgentEvent(Session& session, const uint8_t* message, size_t length) {
  if (!session.loggedIn) {
    m_recorded.push_back("agent event refused: not logged in");
    return true;
  }
  if (ReadWire<int32_t>(message + offsetof(MSG_HEADER, MoreInfo)) != kAgentEventMoreInfo) {
    m_recorded.push_back("agent event refused: MoreInfo");
    return true;
  }
  CBaseData* stored = m_database.Tables().FindTableByName("TraceLog");
  CBaseData received;
  // The record is copied into the table as raw bytes, so its length must equal the table's. A
  // field count of 0 is accepted, and then the length alone decides.
  if (stored == nullptr || !received.ParseDataBlock(message, length) ||
      received.GetRecordCount() != 1 || received.GetRecordLength() != stored->GetRecordLength() ||
      (received.GetFieldCount() != 0 && received.GetFieldCount() != stored->GetFieldCount())) {
    m_recorded.push_back("agent event refused: not one TraceLog row");
    return true;
  }
  // The server numbers the row itself: one above the highest TraceIndex stored, so 4, 9, 7 gives
  // 10 and an empty table gives 1. The agent's own value is overwritten.
  int32_t traceIndex = 0;
  for (int i = 0; i < stored->GetRecordCount(); ++i) {
    stored->SetCursor(i);
    int32_t value = 0;
    if (stored->GetLong("TraceIndex", value) && value > traceIndex) traceIndex = value;
  }
  ++traceIndex;
  // The calls below name no row and rely on the cursor standing on the record just added. Keys are
  // built after the new TraceIndex is set, before GetCurrentKey is read for the broadcast.
  stored->AddRecord(received.GetRecord(0));
  stored->SetLong("TraceIndex", traceIndex);
  stored->BuildKeys(true);
  ZlmAgentEvent event;
  event.traceIndex = traceIndex;
  stored->GetLong("Code", event.code);
  stored->GetShort("Severity", event.severity);
  event.appIp = FieldText(*stored, "AppIP");
  stored->GetInt64("AppType", event.appType);
  stored->GetLong("UniqueID", event.uniqueId);
  event.info = FieldText(*stored, "Info");
  m_agents.events.push_back(event);
  m_recorded.push_back("agent event " + std::to_string(traceIndex) + " " + session.account.number);
  // Only the new row is broadcast, in an otherwise empty copy of the table.
  CDatabaseMsg rows;
  rows.AddEmptyTableCopy(stored)->AddRecord(stored->GetCurrentRecord(), stored->GetCurrentKey());
  SaveDatabase();
  BroadcastRows(rows, DB_ADDNEW);
  return true;
}

// Returns nullopt for an unknown command or one with too few words. Needs at least one word.
// Numbers are read with base 0, so "0x10" means 16.
std::optional<std::string> CZlmServer::ExecuteAgentCommand(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  try {
    if (command == "agentport") return "OK " + std::to_string(m_agentPort);
    if (command == "agentlogin" && words.size() >= 2) {
      ZlmAgentLoginScript script;
      script.code = std::stoi(words[1], nullptr, 0);
      if (words.size() > 2) script.subCode = std::stoi(words[2], nullptr, 0);
      if (words.size() > 3) script.address = words[3];
      m_agents.nextLogin = script;
      return "OK";
    }
    if (command == "agentstate" && words.size() >= 4) {
      // The three values of four bytes each, at 30, 34 and 38, fill the message exactly to its 42
      // bytes.
      std::vector<uint8_t> bytes(42, 0);
      bytes[0] = kLoginStateMsgId;
      WriteWire<int32_t>(bytes.data() + offsetof(MSG_HEADER, Length), 42);
      WriteWire<int32_t>(bytes.data() + 30, std::stoi(words[1], nullptr, 0));
      WriteWire<int32_t>(bytes.data() + 34, std::stoi(words[2], nullptr, 0));
      WriteWire<int32_t>(bytes.data() + 38, std::stoi(words[3], nullptr, 0));
      int sent = 0;
      for (auto& [id, session] : m_sessions) {
        // Agents that have not logged in get the state too; connections about to close are neither
        // sent to nor counted.
        if (!session.agent || session.closeAfterFlush) continue;
        Send(session, bytes);
        ++sent;
      }
      return "OK " + std::to_string(sent);
    }
    if (command == "agentevents") {
      std::string out = "OK " + std::to_string(m_agents.events.size());
      for (const ZlmAgentEvent& event : m_agents.events)
        out += " [" + FormatAgentEvent(event) + "]";
      return out;
    }
  } catch (const std::exception&) {
    return "ERR bad number in: " + command;
  }
  return std::nullopt;
}
