/*
 * Feeds login replies and database messages into the CKernelData; the message map picks the
 * handler by message id, 8 or 18.
 */
#include "StandInDocument.h"

#include "link/MsgHeader.h"
#include "messages/CRegisterReplyMsg.h"

namespace zlmtest {

void StandInDocument::OnLogin(CServerConnection*, const uint8_t* message) {
  CRegisterReplyMsg reply;
  if (!reply.ParseMessage(message, ReadWire<int32_t>(message + kMsgLengthOffset))) return;
  m_server.SetConnected(false);
  m_server.SetLoginReplyCode(reply.GetResult());
  // Other results leave the session code as it was.
  if (reply.GetResult() == 1) m_server.SetSessionCode(reply.GetSessionCode());
}

void StandInDocument::OnDatabase(CServerConnection*, const uint8_t* message) {
  // Stays false when parsing fails, so a rejected message still gets its entry.
  bool applied = false;
  if (m_server.ParseDatabaseMessage(message, ReadWire<int32_t>(message + kMsgLengthOffset)))
    applied = m_server.ApplyLastMessage();
  databaseMessages.push_back(applied);
}

BEGIN_SERVER_MESSAGE_MAP(StandInDocument, CServerDispInterface)
ON_SERVER_MESSAGE(8, StandInDocument::OnLogin)
ON_SERVER_MESSAGE(18, StandInDocument::OnDatabase)
END_SERVER_MESSAGE_MAP(StandInDocument, CServerDispInterface)

}  // namespace zlmtest
