/*
 * Routes connection-state messages and ids 8, 16, 18, 24, 43 and 76 to one handler, which queues
 * them for the waiting test.
 */
#include "ZlmConsole.h"

BEGIN_SERVER_MESSAGE_MAP(ZlmConsole, CServerDispInterface)
ON_SERVER_MESSAGE(CServerConnection::kConnectionStateMsgId, ZlmConsole::OnMessage)
ON_SERVER_MESSAGE(8, ZlmConsole::OnMessage)
ON_SERVER_MESSAGE(16, ZlmConsole::OnMessage)
ON_SERVER_MESSAGE(18, ZlmConsole::OnMessage)
ON_SERVER_MESSAGE(24, ZlmConsole::OnMessage)
ON_SERVER_MESSAGE(43, ZlmConsole::OnMessage)
ON_SERVER_MESSAGE(76, ZlmConsole::OnMessage)
END_SERVER_MESSAGE_MAP(ZlmConsole, CServerDispInterface)
