// The stand-in's answer to a console's remote call initiation (message 64): every request is
// recorded; one from a session below level 2 is refused with an error reply, since the call
// is set up past the bandwidth limits; otherwise each call starts as a talking call on each
// party that names a node, so that the consoles' status shows both parties talking.

#include "ZlmServer.h"

#include "link/MsgHeader.h"
#include "messages/CRemoteCallInitiation.h"

#include <cstddef>

namespace {

// A party names a node when it is a node's Number exactly.
bool IsNode(CDatabaseMsg& tables, const std::string& party) {
  if (party.empty()) return false;
  CBaseData* nodes = tables.FindTableById(76);
  for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
    nodes->SetCursor(i);
    if (nodes->GetText("Number") == party) return true;
  }
  return false;
}

constexpr uint8_t kMinCallLevel = 2;

}  // namespace

bool CZlmServer::OnCallInitiation(Session& session, const uint8_t* message, size_t length) {
  CRemoteCallInitiation request;
  // The console never sends a request without a call: none read means a broken message.
  if (!request.ParseMessage(message, length) || request.GetCallCount() == 0) return false;
  if (!HasSessionCode(session, message)) {
    m_recorded.push_back("call request with code " +
                         std::to_string(ReadWire<int32_t>(message + offsetof(MSG_HEADER, code))));
    return true;
  }
  if (RefusedBelowLevel(session, message, kMinCallLevel, "initiate calls", "call request"))
    return true;
  CServerCalls::Messages out;
  RemoteCallDescription call;
  for (int i = 0; i < request.GetCallCount() && request.GetCall(i, call); ++i) {
    m_recorded.push_back("call request " + call.nodeA + " " + call.nodeB + " " +
                         std::to_string(call.bandwidth) +
                         " ignore=" + std::to_string(int(call.ignoreBandwidthLimits)) +
                         " encryption=" + std::to_string(int(request.GetEncryption())) + " by " +
                         session.account.number + " name=" + call.callName);
    const bool a = IsNode(m_database.Tables(), call.nodeA);
    const bool b = IsNode(m_database.Tables(), call.nodeB);
    if (!a && !b) {
      m_recorded.push_back("call request reaches no node");
      continue;
    }
    // Talking calls whose text names the other party, which is what the node-status view
    // shows of a call ("Talking to ..."); between two nodes one call, whose end ends both.
    if (a && b && call.nodeA != call.nodeB)
      m_calls.StartPair(call.nodeA, call.nodeB, 0, call.bandwidth, out);
    else if (a)
      m_calls.Start(call.nodeA, 0, call.bandwidth, call.nodeB, out);
    else
      m_calls.Start(call.nodeB, 0, call.bandwidth, call.nodeA, out);
  }
  BroadcastStatus(out);
  return true;
}
