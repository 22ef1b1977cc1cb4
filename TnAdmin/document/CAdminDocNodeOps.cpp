// Calls, hang-up, backup, the routing test, connection and call state, web access and endpoint
// software: the node operations that stay inside the server link.
#include "CAdminDoc.h"
#include "NodeOpsPending.h"

void CAdminDoc::HangUpCalls(const CNodeSelection&, bool) { nodeops::TellNotAvailable(); }
void CAdminDoc::BackupServerDatabases(const CNodeSelection&, int32_t) {}
void CAdminDoc::InitiateP2PCall(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::InitiateISDNCall(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::TestLCRRules(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::OpenNodeStatusView(const std::string&) { OpenDocumentView("Node Status"); }
void CAdminDoc::UpdateEndpointSoftware(const CNodeSelection&) { nodeops::TellNotAvailable(); }
bool CAdminDoc::AreNodesConnected(const CNodeSelection&) { return false; }
bool CAdminDoc::IsAnyNodeInCall(const CNodeSelection&) { return false; }
bool CAdminDoc::EnableQuillRemoteAccess(const CNodeSelection&, unsigned, int) { return false; }
bool CAdminDoc::EnableKTWebServer(const CNodeSelection&, unsigned, int) { return false; }
