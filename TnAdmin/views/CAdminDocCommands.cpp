/*
 * Forwards the main view's commands to the console document, with the arguments unchanged apart
 * from two parent names that are passed by address. The document pointer is the only state, and
 * each method tests it first: without a document a command does nothing and a question gets false,
 * zero or an empty list. Nothing else is checked here, neither the selection nor other pointers.
 * Two of the group operations go to functions in maindrop that take the document by reference; the
 * others call the document's own methods.
 */
#include "CAdminDocCommands.h"

#include "CAdminDoc.h"
#include "CNodeSelection.h"
#include "MainTreeDrops.h"

// Both arms of the conditional need the same type, hence the spelled-out empty vector. The caller
// gets its own list, but the pointers in it still refer to the same server objects.
std::vector<CKernelData*> CAdminDocCommands::Servers() {
  return m_document ? m_document->GetServers() : std::vector<CKernelData*>{};
}

// The null test must stay to the left of the "&&", since the call on the right goes through the
// pointer. The other yes-or-no methods are built the same way.
bool CAdminDocCommands::CanConnectServers(const CNodeSelection& s) {
  return m_document != nullptr && m_document->CanConnectServers(s);
}
bool CAdminDocCommands::CanDisconnectServers(const CNodeSelection& s) {
  return m_document != nullptr && m_document->CanDisconnectServers(s);
}
bool CAdminDocCommands::CanRefreshServers(const CNodeSelection& s) {
  return m_document != nullptr && m_document->CanRefreshServers(s);
}
bool CAdminDocCommands::CanRemoveServers(const CNodeSelection& s) {
  return m_document != nullptr && m_document->CanRemoveServers(s);
}
// The matching CanConnectServers is not asked again here. A caller that wants the command limited
// to suitable selections has to ask it first; the same goes for the disconnect, refresh and remove
// commands.
void CAdminDocCommands::ConnectServers(const CNodeSelection& s) {
  if (m_document) m_document->ConnectServers(s);
}
void CAdminDocCommands::DisconnectServers(const CNodeSelection& s) {
  if (m_document) m_document->DisconnectServers(s);
}
void CAdminDocCommands::RefreshServers(const CNodeSelection& s) {
  if (m_document) m_document->RefreshServers(s);
}
void CAdminDocCommands::RemoveServers(const CNodeSelection& s) {
  if (m_document) m_document->RemoveServers(s);
}

void CAdminDocCommands::OpenLoginStatusView(const CNodeSelection& s) {
  if (m_document) m_document->OpenLoginStatusView(s);
}
void CAdminDocCommands::OpenSystemLoggingView(const CNodeSelection& s) {
  if (m_document) m_document->OpenSystemLoggingView(s);
}
void CAdminDocCommands::OpenLDAPServersView(const CNodeSelection& s) {
  if (m_document) m_document->OpenLDAPServersView(s);
}
void CAdminDocCommands::OpenParapetServersView(const CNodeSelection& s) {
  if (m_document) m_document->OpenParapetServersView(s);
}
void CAdminDocCommands::OpenPBXViews(const CNodeSelection& s) {
  if (m_document) m_document->OpenPBXViews(s);
}
// The key is handed on as it is, an empty one included.
void CAdminDocCommands::ShowLoginRequest(const CNodeSelection& s, const std::string& key) {
  if (m_document) m_document->ShowLoginRequest(s, key);
}
void CAdminDocCommands::ViewNodeEvents(const CNodeSelection& s) {
  if (m_document) m_document->ViewNodeEvents(s);
}
void CAdminDocCommands::RunSoftwareUpdateWizard(const CNodeSelection& s) {
  if (m_document) m_document->RunSoftwareUpdateWizard(s);
}
void CAdminDocCommands::BackupServerDatabases(const CNodeSelection& s, int32_t moreInfo) {
  if (m_document) m_document->BackupServerDatabases(s, moreInfo);
}

// The category and the two flags convert silently into one another, so a changed argument order
// would still compile. Keep it equal to that of the document's method.
void CAdminDocCommands::ShowPropertySheet(const CNodeSelection& s, bool activate, int category,
                                          const std::string& pageClass, bool refresh) {
  if (m_document) m_document->ShowPropertySheet(s, activate, category, pageClass, refresh);
}
void CAdminDocCommands::ShowPropertiesAtPage(const CNodeSelection& s, int row, int column) {
  if (m_document) m_document->ShowPropertiesAtPage(s, row, column);
}
bool CAdminDocCommands::CanShowPropertiesOfView(const CNodeSelection& s) {
  return m_document != nullptr && m_document->CanShowPropertiesOfView(s);
}
// False has two sources here: the document's own answer and a missing document. A caller cannot
// tell them apart.
bool CAdminDocCommands::ConfirmPendingSheetChanges() {
  return m_document != nullptr && m_document->ConfirmPendingSheetChanges();
}
// Zero is also what comes back when there is no document to show a menu for.
unsigned CAdminDocCommands::ShowContextMenu(const CNodeSelection& s, int x, int y) {
  return m_document ? m_document->ShowContextMenu(s, x, y) : 0;
}
void CAdminDocCommands::ShowPropertiesOfView(const CNodeSelection& s, int row, int column) {
  if (m_document) m_document->ShowPropertiesOfView(s, row, column);
}

// The two halves of the kind have the same type; swapping them would compile and select another
// kind.
void CAdminDocCommands::AddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& s) {
  if (m_document) m_document->AddNode(kindLow, kindHigh, s);
}
// The document takes this name by pointer. Coming from a reference it is not null here: an empty
// parent arrives as a pointer to an empty string. It points at the caller's own string, so it is
// good only as long as that string lives.
void CAdminDocCommands::AddAdministrativeGroup(const std::string& parent, const CNodeSelection& s) {
  if (m_document) m_document->AddAdministrativeGroup(&parent, s);
}
// Passes the parent by address, as AddAdministrativeGroup does.
void CAdminDocCommands::AddBandwidthGroup(const std::string& parent, const CNodeSelection& s) {
  if (m_document) m_document->AddBandwidthGroup(&parent, s);
}
void CAdminDocCommands::AddAccordMeetingRoom(const CNodeSelection& s) {
  if (m_document) m_document->AddAccordMeetingRoom(s);
}
void CAdminDocCommands::AddMitelPhone(const CNodeSelection& s) {
  if (m_document) m_document->AddMitelPhone(s);
}
// Unlike the two group methods, the parent number goes on by value or reference, not by address.
void CAdminDocCommands::AddChildNode(uint32_t kindLow, uint32_t kindHigh,
                                     const std::string& parentNumber, const CNodeSelection& s) {
  if (m_document) m_document->AddChildNode(kindLow, kindHigh, parentNumber, s);
}
void CAdminDocCommands::DeleteNodes(const CNodeSelection& s) {
  if (m_document) m_document->DeleteNodes(s);
}
void CAdminDocCommands::ChangeNumbers(const CNodeSelection& s) {
  if (m_document) m_document->ChangeNumbers(s);
}
void CAdminDocCommands::MakePermanent(const CNodeSelection& s) {
  if (m_document) m_document->MakePermanent(s);
}
// Only the document is tested. A null server or row is passed on as it came.
void CAdminDocCommands::GrantLoginPermission(CKernelData* server, const uint8_t* loginRow) {
  if (m_document) m_document->GrantLoginPermission(server, loginRow);
}
// The helper takes a reference, so the pointer has to be tested before it is dereferenced.
void CAdminDocCommands::PinIntoBandwidthGroup(CKernelData* server, int32_t groupUid,
                                              const std::vector<std::string>& keys) {
  if (m_document) maindrop::PinIntoBandwidthGroup(*m_document, server, groupUid, keys);
}
// Works on tree items instead of a node selection, and like the pinning above goes through a
// maindrop helper.
void CAdminDocCommands::RemoveFromGroups(const std::vector<CTreeItem*>& selected) {
  if (m_document) maindrop::RemoveFromGroups(*m_document, selected);
}
// The message is a non-const reference, so the caller's object itself is handed over, not a copy.
// Without a document nothing is sent and the result is false.
bool CAdminDocCommands::SendChanges(CKernelData* server, CDatabaseMsg& changes, int16_t action,
                                    unsigned msgId) {
  return m_document != nullptr && m_document->SendNodeChanges(server, changes, action, msgId);
}

// The confirm flag is passed on; no question is put to the user at this level.
void CAdminDocCommands::HangUpCalls(const CNodeSelection& s, bool confirm) {
  if (m_document) m_document->HangUpCalls(s, confirm);
}
void CAdminDocCommands::InitiateP2PCall(const CNodeSelection& s) {
  if (m_document) m_document->InitiateP2PCall(s);
}
void CAdminDocCommands::InitiateISDNCall(const CNodeSelection& s) {
  if (m_document) m_document->InitiateISDNCall(s);
}
void CAdminDocCommands::TestLCRRules(const CNodeSelection& s) {
  if (m_document) m_document->TestLCRRules(s);
}
void CAdminDocCommands::RebootNode(const CNodeSelection& s) {
  if (m_document) m_document->RebootNode(s);
}
// Without a document the answer is false, although the two page commands below do not depend on
// it.
bool CAdminDocCommands::SupportsWebManagement(const CNodeSelection& s) {
  return m_document != nullptr && m_document->SupportsWebManagement(s);
}
void CAdminDocCommands::OpenDeviceWebPage(const CNodeSelection& s) {
  if (m_document) m_document->OpenDeviceWebPage(s);
}
void CAdminDocCommands::OpenDeviceWebPageExternal(const CNodeSelection& s) {
  if (m_document) m_document->OpenDeviceWebPageExternal(s);
}
void CAdminDocCommands::PingNode(const CNodeSelection& s) {
  if (m_document) m_document->PingNode(s);
}
void CAdminDocCommands::LaunchApplication(const CNodeSelection& s) {
  if (m_document) m_document->LaunchApplication(s);
}
void CAdminDocCommands::RunQuillUpgradeUtility(const CNodeSelection& s) {
  if (m_document) m_document->RunQuillUpgradeUtility(s);
}
void CAdminDocCommands::RunKTUpgradeUtility(const CNodeSelection& s) {
  if (m_document) m_document->RunKTUpgradeUtility(s);
}
void CAdminDocCommands::RunDataUtility(const CNodeSelection& s) {
  if (m_document) m_document->RunDataUtility(s);
}
void CAdminDocCommands::RunXQBUtility(const CNodeSelection& s) {
  if (m_document) m_document->RunXQBUtility(s);
}
void CAdminDocCommands::RunTelnet(const CNodeSelection& s) {
  if (m_document) m_document->RunTelnet(s);
}
void CAdminDocCommands::UpdateEndpointSoftware(const CNodeSelection& s) {
  if (m_document) m_document->UpdateEndpointSoftware(s);
}
void CAdminDocCommands::ShowInNodeStatusView(const CNodeSelection& s) {
  if (m_document) m_document->ShowInNodeStatusView(s);
}
void CAdminDocCommands::OpenWebReporting(const CNodeSelection& s) {
  if (m_document) m_document->OpenWebReporting(s);
}
void CAdminDocCommands::OpenStewardHomePage(const CNodeSelection& s) {
  if (m_document) m_document->OpenStewardHomePage(s);
}
void CAdminDocCommands::ImportUsersFile(const CNodeSelection& s) {
  if (m_document) m_document->ImportUsersFile(s);
}
