// Error replies that no request waits for. Requests sent without waiting (hang-up, node
// commands, backup) have no reply to read, so when the server refuses one its error reply
// (43, AckNumber 0) arrives like any other server message: the user sees the server's reason.
#include "CAdminDoc.h"

#include "link/CServerConnection.h"
#include "link/MsgHeader.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
constexpr unsigned kRequestRefusedString = 39470;
}  // namespace

void CAdminDoc::OnServerErrorReply(CServerConnection* connection, const uint8_t* message) {
  CKernelData* server = ServerOf(connection);
  if (server == nullptr) return;
  // The text ends at its NUL or at the end of the message, whichever comes first.
  const int32_t length = ReadWire<int32_t>(message + kMsgLengthOffset);
  std::string error;
  if (length > int32_t(kMsgHeaderSize)) {
    const char* text = reinterpret_cast<const char*>(message + kMsgHeaderSize);
    error.assign(text, strnlen(text, size_t(length) - kMsgHeaderSize));
  }
  dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Request refused by the server: %s\n", error.c_str());
  ShowMessageBox(FormatResString(kRequestRefusedString, {connection->GetServerAddress(), error}),
                 MB_OK | MB_ICONEXCLAMATION);
}
