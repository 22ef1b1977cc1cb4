// Rebooting nodes through node commands.
#include "CAdminDoc.h"
#include "SelectionRules.h"

#include "link/CAdminKernelConnection.h"
#include "messages/CNodeCommand.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

namespace {
// Asks once for the whole selection, then sends each node its own reboot command. Commands pass
// through SendNodeCommand, which builds the bytes, to SendWithoutWaiting, which puts them on the
// server's connection.
constexpr unsigned kRebootQuestion = 1637;
constexpr unsigned kRebootEndsCalls = 1666;
constexpr int16_t kNodeBaseTable = 76;
}  // namespace

bool CAdminDoc::SendWithoutWaiting(CKernelData* server, std::vector<uint8_t>& message) {
  CAdminKernelConnection* connection = server ? server->GetConnection() : nullptr;
  // The empty test keeps a null data pointer from being sent. True means the connection took the
  // message, not that the server accepted it.
  return connection != nullptr && !message.empty() && connection->SendNoWait(message.data()) > 0;
}

bool CAdminDoc::SendNodeCommand(CKernelData* server, int32_t uniqueId, CNodeCommand& command) {
  if (server == nullptr) return false;
  const uint8_t* built = command.BuildMessage(server->GetSessionCode(), uniqueId);
  std::vector<uint8_t> message;
  // A failed build leaves the vector empty, which SendWithoutWaiting turns into false.
  if (built != nullptr) message.assign(built, built + command.GetMessageLength());
  return SendWithoutWaiting(server, message);
}

void CAdminDoc::RebootNode(const CNodeSelection& selection) {
  if (!AreNodesConnected(selection) || !CanRebootNode(selection)) return;
  std::string question = LoadResString(kRebootQuestion);
  // One node in a call is enough to add the warning for the whole selection.
  if (IsAnyNodeInCall(selection)) question += "\n" + LoadResString(kRebootEndsCalls);
  if (ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    // Rows are looked up after the answer, so a node that has gone meanwhile is skipped and the
    // others are still rebooted.
    const uint8_t* row = server ? server->FindRecord(selection.GetKey(i), kNodeBaseTable) : nullptr;
    if (row == nullptr) continue;
    const int32_t uniqueId =
        int32_t(CKernelData::RowInt(server->GetTable(kNodeBaseTable), row, "UniqueID"));
    CNodeCommand command(NODE_COMMAND_REBOOT);
    // Sent without waiting: the server answers only a refusal (OnServerErrorReply).
    if (!SendNodeCommand(server, uniqueId, command))
      dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Reboot command for %s not sent\n",
                      selection.GetKey(i).c_str());
  }
}
