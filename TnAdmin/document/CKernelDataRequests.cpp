// Requests a server answers with pushed messages rather than a reply: the whole-database
// request and the hang-up request. Both carry the session code, by which the server tells
// this login's requests from any other's.

#include "CKernelData.h"

#include "link/MsgHeader.h"
#include "messages/CRemoteCallOnHookMsg.h"
#include "trace/DebugTrace.h"
#include "trace/PhaseMarks.h"

#include <cstddef>
#include <vector>

namespace {
constexpr uint8_t kReloadMsgId = 5;
}  // namespace

bool CKernelData::SendReloadRequest() {
  if (!m_connection) return false;
  uint8_t request[kMsgHeaderSize] = {};
  request[0] = kReloadMsgId;
  WriteWire<int32_t>(request + offsetof(MSG_HEADER, code), m_sessionCode);
  WriteWire<int32_t>(request + kMsgLengthOffset, int32_t(kMsgHeaderSize));
  m_firstLoadPending = true;
  phase::Mark("reload-request");
  if (m_connection->SendNoWait(request) > 0) return true;
  dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Database reload request not sent\n");
  return false;
}

bool CKernelData::SendHangUp(const std::vector<std::pair<int32_t, int32_t>>& calls) {
  if (!m_connection) return false;
  CRemoteCallOnHookMsg request;
  for (const auto& [uniqueId, callId] : calls) request.AddCall(uniqueId, callId);
  request.SessionCode = m_sessionCode;
  const uint8_t* built = request.BuildMessage();
  if (built == nullptr) return false;
  std::vector<uint8_t> message(built, built + request.GetMessageLength());
  return m_connection->SendNoWait(message.data()) > 0;
}
