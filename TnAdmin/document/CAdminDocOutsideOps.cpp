// What reaches outside the console: ping, launch, device web pages, web reports, the makers'
// tools and telnet.
#include "CAdminDoc.h"
#include "NodeOpsPending.h"

bool CAdminDoc::SupportsWebManagement(const CNodeSelection&, std::string*) { return false; }
void CAdminDoc::OpenDeviceWebPage(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::OpenDeviceWebPageExternal(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::PingNode(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::LaunchApplication(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::RunQuillUpgradeUtility(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::RunKTUpgradeUtility(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::RunDataUtility(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::RunXQBUtility(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::RunTelnet(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::OpenWebReporting(const CNodeSelection&) { nodeops::TellNotAvailable(); }
void CAdminDoc::OpenStewardHomePage(const CNodeSelection&) { nodeops::TellNotAvailable(); }
