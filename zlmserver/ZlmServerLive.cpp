// The stand-in's live side: simulated calls and their hang-up requests, status reports and
// the control commands that push status or announce tables.

#include "ZlmServer.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "trace/DebugTrace.h"
#include "link/MsgHeader.h"

#include <algorithm>
#include <strings.h>

namespace {

// Simulated calls change in three ways here: by a console's hang-up request, by a random step in
// LiveTick, or by a control command in ExecuteLive. In each case m_calls changes its calls and
// collects the resulting status messages in a list, which BroadcastStatus then sends to the
// consoles. The push commands and Announce broadcast messages built from their arguments or from
// stored rows. Number reads decimal, 0x hexadecimal or 0-prefixed octal and throws on text without
// a number or out of range; nothing here catches that, so whoever runs a command must.
int64_t Number(const std::string& text) { return std::stoll(text, nullptr, 0); }

// The key of a row of a single-key table as the control channel writes it.
std::string RowKeyText(CBaseData& table, int row) {
  // Only the first key field is read, and a table without one gives empty text. Numeric keys are
  // written in decimal, so the row with key 16 is found by "16" but not by "0x10". The table's
  // cursor is left on the row.
  const char* keyField = table.GetKeyFieldName(0);
  const int index = keyField ? table.GetFieldIndex(keyField) : -1;
  if (index < 0) return {};
  table.SetCursor(row);
  if (table.GetFieldType(index) == FT_TEXT) return table.GetText(keyField);
  int64_t number = 0;
  table.GetInt64(keyField, number);
  return std::to_string(number);
}

// The NodeTypeMask of the node with that Number; false when there is none.
bool NodeMask(CDatabaseMsg& tables, const std::string& number, int64_t& mask) {
  CBaseData* nodes = tables.FindTableById(76);
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") != number) continue;
    // Cleared first so that a value left by an earlier call cannot pass for this node's mask. When
    // no node matches, mask stays untouched.
    mask = 0;
    nodes->GetInt64("NodeTypeMask", mask);
    return true;
  }
  return false;
}

// A Mitel phone's calls are PBX calls.
bool IsPhone(CDatabaseMsg& tables, const std::string& number) {
  int64_t mask = 0;
  // The whole mask must equal 0x80; a node with further bits set, such as 0x81, does not count as
  // a phone.
  return NodeMask(tables, number, mask) && mask == 0x80;
}

// The first two are used by LiveTick and by "call" when no bandwidth is given. The multicast value
// serves LiveTick alone, since the "multicast" command requires its own.
constexpr int32_t kEndpointBandwidth = 768000;
constexpr int32_t kPBXBandwidth = 64000;
constexpr int32_t kMulticastBandwidth = 384000;

}  // namespace

// The code in the message header must be the unique id of the account logged in on this very
// connection. Before login the answer is false whatever the code.
bool CZlmServer::HasSessionCode(const Session& session, const uint8_t* message) const {
  const int32_t code = ReadWire<int32_t>(message + offsetof(MSG_HEADER, code));
  if (session.loggedIn && code == session.account.uniqueId) return true;
  dbg_PrintModule(ZS_TRACE_SERVER, DBG_WARN,
                  "Connection %d: message %u with session code %d refused (session %d)\n",
                  session.id, unsigned(message[0]), code,
                  session.loggedIn ? session.account.uniqueId : -1);
  return false;
}

void CZlmServer::BroadcastStatus(const CServerCalls::Messages& messages) {
  for (const CServerCalls::Message& message : messages) Broadcast(message, false);
}

// Returns false only when no pair could be read. A wrong session code is recorded and ends no
// call, but still returns true.
bool CZlmServer::OnHangUp(Session& session, const uint8_t* message, size_t length) {
  CRemoteCallOnHookMsg request(message, length);
  // The console never sends a request without a pair: none read means a broken message.
  if (request.GetCount() == 0) return false;
  if (!HasSessionCode(session, message)) {
    m_recorded.push_back("hangup with code " +
                         std::to_string(ReadWire<int32_t>(message + offsetof(MSG_HEADER, code))));
    return true;
  }
  CServerCalls::Messages out;
  int32_t uid = 0, callId = 0;
  // Ends at the first pair that cannot be read. The status messages of all pairs gather in out and
  // are broadcast once after the loop.
  for (bool more = request.First(); more && request.GetCall(uid, callId); more = request.Next()) {
    m_recorded.push_back("hangup " + std::to_string(uid) + " " + std::to_string(callId));
    // (-1, -1) ends every call on the server; call id -1 every call of the node.
    if (uid == -1 && callId == -1) {
      m_calls.EndAll(out);
      continue;
    }
    // A pair whose id belongs to no node has been recorded above but is otherwise ignored.
    const std::string number = m_database.NodeNumberByUid(uid);
    if (!number.empty()) m_calls.End(number, callId, out);
  }
  BroadcastStatus(out);
  return true;
}

// Takes one random step for one random endpoint. With calls, a roll of 0 to 5 out of 8 ends one of
// them and 6 or 7 starts another, unless a multicast call forces an end. Without calls, 0 starts a
// multicast session and 1 to 7 an ordinary call.
void CZlmServer::LiveTick() {
  std::vector<std::string> endpoints = m_database.EndpointNumbers();
  if (endpoints.empty()) return;
  const std::string number = endpoints[m_random() % endpoints.size()];
  const std::string remote = endpoints[m_random() % endpoints.size()];
  const unsigned roll = m_random() % 8;
  CServerCalls::Messages out;
  const std::vector<ZlmSimCall>* calls = m_calls.CallsOf(number);
  // A node in a multicast session takes no other call, so that the session's end leaves it
  // a plain node again.
  const bool inMulticast =
      calls && std::any_of(calls->begin(), calls->end(),
                           [](const ZlmSimCall& c) { return c.multicast != 0; });
  if (calls && !calls->empty() && (roll < 6 || inMulticast)) {
    m_calls.End(number, (*calls)[m_random() % calls->size()].id, out);
  } else if (!calls && roll == 0) {
    // A multicast session with up to two idle endpoints as slaves.
    std::vector<std::string> slaves;
    // The limit of eight draws keeps the loop finite when there are too few idle endpoints. With a
    // single endpoint each draw is the master itself, slaves stays empty and the step does
    // nothing.
    for (size_t tries = 0; tries < 8 && slaves.size() < 2; ++tries) {
      const std::string& slave = endpoints[m_random() % endpoints.size()];
      if (slave != number && !m_calls.CallsOf(slave) &&
          std::find(slaves.begin(), slaves.end(), slave) == slaves.end())
        slaves.push_back(slave);
    }
    if (slaves.empty()) return;
    m_calls.StartMulticast(number, slaves, kMulticastBandwidth, out);
  } else {
    // A phone gets call type 0 at 64000, any other endpoint type 1 at 768000.
    const bool pbx = IsPhone(m_database.Tables(), number);
    m_calls.Start(number, pbx ? 0 : 1, pbx ? kPBXBandwidth : kEndpointBandwidth, remote, out);
  }
  BroadcastStatus(out);
}

// Sends rows of a stored table to the consoles under a chosen action, without changing the stored
// rows. The caller must make sure that words[1] and words[2] exist.
std::string CZlmServer::Announce(const std::vector<std::string>& words) {
  static const std::pair<const char*, int16_t> kActions[] = {
      {"add", DB_ADDNEW},      {"update", DB_UPDATE},   {"delete", DB_DELETE},
      {"destroy", DB_DESTROY}, {"refresh", DB_REFRESH},
  };
  int16_t action = -1;
  for (const auto& [name, code] : kActions)
    if (strcasecmp(name, words[1].c_str()) == 0) action = code;
  // An action that matches no name is taken as a number, so a misspelt name makes Number throw.
  if (action < 0) action = int16_t(Number(words[1]));
  CBaseData* table = m_database.Tables().FindTableByName(words[2].c_str());
  if (table == nullptr) return "ERR no table " + words[2];
  int32_t remote = 0;
  std::vector<std::string> keys;
  // "remote=" may stand anywhere among the keys; its 7 characters are cut off before the number is
  // read.
  for (size_t i = 3; i < words.size(); ++i) {
    if (words[i].rfind("remote=", 0) == 0)
      remote = int32_t(Number(words[i].substr(7)));
    else
      keys.push_back(words[i]);
  }
  CDatabaseMsg rows;
  CBaseData* announced = rows.AddEmptyTableCopy(table);
  if (announced == nullptr) return "ERR table not copied";
  // A table to drop goes without rows: only its id matters.
  if (action != DB_DESTROY && keys.empty()) {
    // No keys means the whole table.
    announced->AppendRecords(table, table->GetRecordCount());
  } else if (action != DB_DESTROY) {
    // Each word names one row, which works only when a single field makes up the key.
    if (table->GetKeyFieldCount() != 1) return "ERR table " + words[2] + " has no single key";
    for (const std::string& key : keys) {
      int row = -1;
      for (int i = 0; i < table->GetRecordCount() && row < 0; ++i)
        if (RowKeyText(*table, i) == key) row = i;
      // A missing row returns before the broadcast, so either every row asked for is announced or
      // none.
      if (row < 0) return "ERR no row " + key + " in " + words[2];
      announced->AddRecord(table->GetRecord(row), table->GetKey(row));
    }
  }
  Broadcast(CServerMessages::Database(rows, action, m_database.Relations(), 0, remote), true);
  // Counts the rows sent, so "destroy" answers "OK 0".
  return "OK " + std::to_string(announced->GetRecordCount());
}

// Runs one control command, words[0] being its name. A command that is unknown or has too few
// words gives nullopt rather than an error.
std::optional<std::string> CZlmServer::ExecuteLive(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  if (std::optional<std::string> answer = ExecuteChurn(words)) return answer;
  if (command == "push24" && words.size() >= 6) {
    CDistributionStatusMsg status;
    status.nodeNumber = words[1];
    // Call type 1 is only the default; an eighth word replaces it below.
    status.callType = 1;
    status.stateWord = uint32_t(Number(words[2]));
    status.nodeWord = uint32_t(Number(words[3]));
    status.callEvent = uint64_t(Number(words[4]));
    status.callId = int32_t(Number(words[5]));
    if (words.size() > 6) status.oldCallId = int32_t(Number(words[6]));
    if (words.size() > 7) status.callType = uint32_t(Number(words[7]));
    if (words.size() > 8) status.text = words[8];
    m_calls.NoteStatus(status.nodeNumber, status.stateWord, status.nodeWord, status.text);
    Broadcast(status.Build(), false);
    return "OK";
  }
  if (command == "push76" && words.size() >= 4) {
    CServerCalls::Fields fields;
    std::string mask;
    // Each word is split at its first '=', so "a=b=c" gives field a with value "b=c". The field
    // named exactly "mask" goes to Report separately from the others.
    for (size_t i = 4; i < words.size(); ++i) {
      const size_t eq = words[i].find('=');
      if (eq == std::string::npos) return "ERR expected field=value: " + words[i];
      if (words[i].compare(0, eq, "mask") == 0)
        mask = words[i].substr(eq + 1);
      else
        fields.emplace_back(words[i].substr(0, eq), words[i].substr(eq + 1));
    }
    CServerCalls::Message report;
    std::string error;
    if (!m_calls.Report(words[1], words[2], int32_t(Number(words[3])), fields, mask, report, error))
      return "ERR " + error;
    Broadcast(report, false);
    return "OK";
  }
  // NodeMask needs somewhere to put its result; the commands below use only whether the node
  // exists.
  int64_t mask = 0;
  // This form must be tested before the plain "call" below, which would take "to" for a call type
  // and answer with an error.
  if (command == "call" && words.size() >= 4 && words[2] == "to") {
    // Both ends of one call: each node talks to the other.
    for (size_t i : {size_t(1), size_t(3)})
      if (!NodeMask(m_database.Tables(), words[i], mask)) return "ERR no node " + words[i];
    if (words[1] == words[3]) return "ERR a node does not call itself";
    const bool pbx = words.size() > 4 && words[4] == "pbx";
    if (words.size() > 4 && !pbx && words[4] != "endpoint") return "ERR call type endpoint|pbx";
    // "call 101 to 102" gives type 1 at 768000, "call 101 to 102 pbx" type 0 at 64000, and "call
    // 101 to 102 pbx 128000" type 0 at 128000.
    const int32_t bandwidth =
        words.size() > 5 ? int32_t(Number(words[5])) : (pbx ? kPBXBandwidth : kEndpointBandwidth);
    CServerCalls::Messages out;
    const auto [first, second] = m_calls.StartPair(words[1], words[3], pbx ? 0 : 1, bandwidth, out);
    BroadcastStatus(out);
    return "OK " + std::to_string(first) + " " + std::to_string(second);
  }
  if (command == "call" && words.size() >= 2) {
    if (!NodeMask(m_database.Tables(), words[1], mask)) return "ERR no node " + words[1];
    const bool pbx = words.size() > 2 && words[2] == "pbx";
    if (words.size() > 2 && !pbx && words[2] != "endpoint") return "ERR call type endpoint|pbx";
    const int32_t bandwidth =
        words.size() > 3 ? int32_t(Number(words[3])) : (pbx ? kPBXBandwidth : kEndpointBandwidth);
    CServerCalls::Messages out;
    // The optional far end is passed on as given; unlike in the form with "to", it need not be a
    // node, and one id is returned instead of two.
    const int32_t id =
        m_calls.Start(words[1], pbx ? 0 : 1, bandwidth, words.size() > 4 ? words[4] : "", out);
    BroadcastStatus(out);
    return "OK " + std::to_string(id);
  }
  if (command == "multicast" && words.size() >= 4) {
    // Word 1 is the bandwidth, word 2 the master and the rest are slaves. All nodes are checked
    // before the session starts, so an unknown one leaves no session half set up.
    for (size_t i = 2; i < words.size(); ++i)
      if (!NodeMask(m_database.Tables(), words[i], mask)) return "ERR no node " + words[i];
    CServerCalls::Messages out;
    const int32_t id =
        m_calls.StartMulticast(words[2], std::vector<std::string>(words.begin() + 3, words.end()),
                               int32_t(Number(words[1])), out);
    BroadcastStatus(out);
    return "OK " + std::to_string(id);
  }
  if (command == "hangup" && words.size() >= 2) {
    CServerCalls::Messages out;
    // Without a call id, -1 ends every call of the node. A cause of -1 means none was given, which
    // is why negative causes are refused below. Both may come in either order, and the last of
    // each counts.
    int32_t callId = -1, cause = -1;
    for (size_t i = 2; i < words.size(); ++i) {
      if (words[i].rfind("cause=", 0) != 0) {
        callId = int32_t(Number(words[i]));
        continue;
      }
      cause = int32_t(Number(words[i].substr(6)));
      if (cause < 0) return "ERR cause must be 0 or more";
    }
    const int ended = m_calls.End(words[1], callId, out, cause);
    // When nothing ended there is no status to send, so the command fails before the broadcast.
    if (ended == 0) return "ERR no call";
    BroadcastStatus(out);
    return "OK " + std::to_string(ended);
  }
  if (command == "calls") {
    std::string answer = "OK";
    // Each call is written as number:id:kind, such as "101:7:pbx". The multicast role is tested
    // first, so a call in a session shows as master or slave whatever its type.
    for (const auto& [number, calls] : m_calls.Calls())
      for (const ZlmSimCall& call : calls)
        answer += " " + number + ":" + std::to_string(call.id) + ":" +
                  (call.multicast == TEL_MULTICAST_MASTER  ? "master"
                   : call.multicast == TEL_MULTICAST_SLAVE ? "slave"
                   : call.type == 0                        ? "pbx"
                                                           : "endpoint");
    return answer;
  }
  if (command == "announce" && words.size() >= 3) return Announce(words);
  return std::nullopt;
}
