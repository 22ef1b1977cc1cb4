// The document's windows: document-wide views, per-server views and the view commands.

#include "CAdminDoc.h"

void CAdminDoc::OpenDocumentView(const std::string&) {}

void CAdminDoc::OpenServerView(CKernelData*, const std::string&) {}

void CAdminDoc::OpenServerViews(const CNodeSelection& selection, const std::string& name) {
  for (CKernelData* server : selection.Servers()) OpenServerView(server, name);
}

void CAdminDoc::OnViewMainView() { OpenDocumentView("Main View"); }

void CAdminDoc::OnViewNodeStatus() { OpenDocumentView("Node Status"); }

void CAdminDoc::OpenLoginStatusView(const CNodeSelection&) {}

void CAdminDoc::OpenSystemLoggingView(const CNodeSelection&) {}

void CAdminDoc::OpenLDAPServersView(const CNodeSelection&) {}

void CAdminDoc::OpenParapetServersView(const CNodeSelection&) {}

void CAdminDoc::OpenPBXViews(const CNodeSelection&) {}

void CAdminDoc::ShowLoginRequest(const CNodeSelection&, const std::string&) {}

void CAdminDoc::ViewNodeEvents(const CNodeSelection&) {}

void CAdminDoc::RunSoftwareUpdateWizard(const CNodeSelection&) {}
