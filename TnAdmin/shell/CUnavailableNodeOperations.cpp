/*
 * Occupies the node-operations slot of CAdminDocCommands while it lives and answers its commands
 * with one shared information box, without looking at the selection. The constructor remembers the
 * object it displaces and the destructor puts that one back. Nested instances therefore have to be
 * destroyed in the reverse order of their creation.
 */
#include "CUnavailableNodeOperations.h"

#include "CAdminDocCommands.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

namespace {

constexpr unsigned IDS_COMMAND_NOT_AVAILABLE = 39002;

void TellNotAvailable() {
  ShowMessageBox(LoadResString(IDS_COMMAND_NOT_AVAILABLE), MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CUnavailableNodeOperations::CUnavailableNodeOperations()
    : m_previous(CAdminDocCommands::GetNodeOperations()) {
  // m_previous was read in the initialiser list, before this call; in the other order the object
  // would remember itself.
  CAdminDocCommands::SetNodeOperations(this);
}

CUnavailableNodeOperations::~CUnavailableNodeOperations() {
  // Restores only while this object is still the installed one, so a later replacement is left
  // alone. m_previous is a plain pointer that is not owned here, and it must still be alive at
  // this point.
  if (CAdminDocCommands::GetNodeOperations() == this)
    CAdminDocCommands::SetNodeOperations(m_previous);
}

// The confirm flag has no effect: no question comes before the message.
void CUnavailableNodeOperations::HangUpCalls(const CNodeSelection&, bool) { TellNotAvailable(); }
void CUnavailableNodeOperations::InitiateP2PCall(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::InitiateISDNCall(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::TestLCRRules(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::RebootNode(const CNodeSelection&) { TellNotAvailable(); }
// A query rather than a command, so it answers no without showing a box.
bool CUnavailableNodeOperations::SupportsWebManagement(const CNodeSelection&) { return false; }
void CUnavailableNodeOperations::OpenDeviceWebPage(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::OpenDeviceWebPageExternal(const CNodeSelection&) {
  TellNotAvailable();
}
void CUnavailableNodeOperations::PingNode(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::LaunchApplication(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::RunQuillUpgradeUtility(const CNodeSelection&) {
  TellNotAvailable();
}
void CUnavailableNodeOperations::RunKTUpgradeUtility(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::RunDataUtility(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::RunXQBUtility(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::RunTelnet(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::UpdateEndpointSoftware(const CNodeSelection&) {
  TellNotAvailable();
}
void CUnavailableNodeOperations::ShowInNodeStatusView(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::OpenWebReporting(const CNodeSelection&) { TellNotAvailable(); }
void CUnavailableNodeOperations::OpenStewardHomePage(const CNodeSelection&) { TellNotAvailable(); }
