// Requests a console sends without waiting that act on nodes or on the server: node commands
// (79), hang-up (69) and database backup (18 with MoreInfo 8). Each is recorded; one from a
// session below the administrator level the console's own command asks for is refused with an
// error reply (43) that carries the reason, since the console has no reply to wait for.

#include "ZlmServer.h"

#include "link/MsgHeader.h"
#include "messages/CNodeCommand.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "trace/DebugTrace.h"

#include <cstddef>
#include <string>

namespace {

// The levels of the console's enabling rules: hang-up, reboot and backup need a super user
// (3); an ISDN call the endpoint dials itself is offered from level 1 (it asks the server for
// no bandwidth); a command the console does not send, a super user.
constexpr uint8_t kHangUpLevel = 3;
constexpr uint8_t kRebootLevel = 3;
constexpr uint8_t kBackupLevel = 3;
constexpr uint8_t kISDNCallLevel = 1;
constexpr uint8_t kOtherCommandLevel = 3;

int32_t CodeOf(const uint8_t* message) {
  return ReadWire<int32_t>(message + offsetof(MSG_HEADER, code));
}

}  // namespace

void CZlmServer::Refuse(Session& session, const uint8_t* message, const std::string& label,
                        const std::string& text) {
  dbg_PrintModule(ZS_TRACE_SERVER, DBG_WARN, "Connection %d: %s refused: %s\n", session.id,
                  label.c_str(), text.c_str());
  m_recorded.push_back(label + " refused: " + text);
  Reply(session, CServerMessages::DbError(message[offsetof(MSG_HEADER, AckNumber)],
                                          session.account.uniqueId, text));
}

bool CZlmServer::RefusedBelowLevel(Session& session, const uint8_t* message, uint8_t level,
                                   const std::string& what, const std::string& label) {
  if (session.account.level >= level) return false;
  Refuse(session, message, label.empty() ? what : label,
         "Administrator " + session.account.loginName + " has no permission to " + what +
             " (level " + std::to_string(session.account.level) + ")");
  return true;
}

bool CZlmServer::OnHangUpRequest(Session& session, const uint8_t* message, size_t length) {
  // A broken request drops the connection before any check, as OnHangUp does.
  if (CRemoteCallOnHookMsg(message, length).GetCount() == 0) return false;
  if (HasSessionCode(session, message) &&
      RefusedBelowLevel(session, message, kHangUpLevel, "hang up calls"))
    return true;
  return OnHangUp(session, message, length);
}

bool CZlmServer::OnBackupRequest(Session& session, const uint8_t* message) {
  if (!HasSessionCode(session, message)) {
    m_recorded.push_back("backup with code " + std::to_string(CodeOf(message)));
    return true;
  }
  if (RefusedBelowLevel(session, message, kBackupLevel, "back up the database")) return true;
  m_recorded.push_back("backup " + session.account.number);
  return true;
}

bool CZlmServer::OnNodeCommand(Session& session, const uint8_t* message, size_t length) {
  CNodeCommandMessage command;
  if (!command.Parse(message, length)) return false;
  if (!HasSessionCode(session, message)) {
    m_recorded.push_back("nodecommand with code " + std::to_string(CodeOf(message)));
    return true;
  }
  const int32_t type = command.commandType;
  const bool reboot = type == NODE_COMMAND_REBOOT;
  const bool call = type == NODE_COMMAND_ISDN_CALL;
  if (RefusedBelowLevel(session, message,
                        reboot ? kRebootLevel
                        : call ? kISDNCallLevel
                               : kOtherCommandLevel,
                        reboot ? "reboot nodes"
                        : call ? "initiate calls"
                               : "command nodes"))
    return true;
  const std::string number = m_database.NodeNumberByUid(command.targetUniqueId);
  if (number.empty()) {
    Refuse(session, message, "nodecommand",
           "No node has the UniqueID " + std::to_string(command.targetUniqueId));
    return true;
  }
  if (reboot) {
    m_recorded.push_back("reboot " + number);
    // The device goes away for a while: its calls end as the gatekeeper sees them drop.
    CServerCalls::Messages out;
    m_calls.End(number, -1, out);
    BroadcastStatus(out);
    return true;
  }
  if (call) {
    std::string numbers;
    for (const std::string& n : command.numbers) numbers += "|" + n;
    m_recorded.push_back("isdn call " + number + " " + std::to_string(command.bandwidthBps) + " " +
                         std::to_string(command.callType) + " " +
                         (command.restricted ? "restricted" : "unrestricted") + " " +
                         command.callName + numbers);
    return true;
  }
  m_recorded.push_back("nodecommand " + std::to_string(type) + " " + number);
  return true;
}
