// The document's windows: document-wide views, per-server views and the view commands.

#include "CAdminDoc.h"
#include "IConsoleViews.h"
#include "IDocumentUpdateTarget.h"
#include "NodeRows.h"
#include "SelectionRules.h"
#include "CTraceLogFilter.h"

#include "CDocTemplate.h"
#include "CView.h"

#include "util/StringTable.h"

#include <algorithm>

namespace {

IConsoleViewHost* g_viewHost = nullptr;

constexpr unsigned kEventsForNodeId = 1190;  // "Events for %1"
constexpr unsigned ID_VIEW_REFRESH = 32847;
// Kinds that are no endpoints: their events are titled by the description alone. A gateway
// service (bit 29) is named by its description too, although calls treat it as reachable.
constexpr uint64_t kNonEndpointKinds = 0x0036559EC0048881ull | (uint64_t(1) << 29);

// The frame kind of a document-wide view name, 0 for none.
unsigned DocumentViewKind(const std::string& name) {
  if (name == "Main View") return IDR_FRAME_MAIN_VIEW;
  if (name == "Node Status") return IDR_FRAME_NODE_STATUS;
  if (name == "Web Browser") return IDR_FRAME_WEB_BROWSER;
  return 0;
}

// The frame kind and PBX kind of a per-server view name; kind 0 for none.
unsigned ServerViewKind(const std::string& name, int& pbxKind) {
  pbxKind = 0;
  if (name == "Login Status") return IDR_FRAME_LOGIN_STATUS;
  if (name == "System Logging") return IDR_FRAME_SYSTEM_LOGGING;
  if (name == "LDAP Servers") return IDR_FRAME_LDAP_SERVERS;
  if (name == "Parapet Servers") return IDR_FRAME_PARAPET_SERVERS;
  if (name == "Mitel PBX") return IDR_FRAME_MITEL_PBX;
  if (name == "Sonora") {
    pbxKind = 1;
    return IDR_FRAME_SONORA;
  }
  return 0;
}

}  // namespace

void CAdminDoc::SetViewHost(IConsoleViewHost* host) { g_viewHost = host; }

IConsoleViewHost* CAdminDoc::GetViewHost() { return g_viewHost; }

CDocTemplate* CAdminDoc::FindDocTemplate(const std::string& name) const {
  if (!g_viewHost) return nullptr;
  for (CDocTemplate* tpl : g_viewHost->GetDocTemplates())
    if (tpl->GetDocString(CDocTemplate::windowTitle) == name) return tpl;
  return nullptr;
}

void CAdminDoc::OpenDocumentView(const std::string& name) {
  const unsigned kind = DocumentViewKind(name);
  if (kind == 0) return;
  for (CView* view : GetViews()) {
    auto* frame = dynamic_cast<IConsoleFrame*>(view->GetParentFrame());
    if (frame && frame->GetFrameKind() == kind) {
      frame->ActivateFrame();
      return;
    }
  }
  CDocTemplate* tpl = FindDocTemplate(name);
  if (!tpl || !g_viewHost) return;
  if (IConsoleFrame* frame = g_viewHost->CreateNewFrame(*tpl, *this, 0))
    frame->InitialUpdateFrame(true);
}

void CAdminDoc::OpenServerView(CKernelData* server, const std::string& name) {
  int pbxKind = 0;
  const unsigned kind = ServerViewKind(name, pbxKind);
  if (kind == 0 || !server || IndexOfServerPtr(server) < 0) return;
  // The PBX frame serves both PBX kinds; the kind of its template tells them apart, so a
  // server may show its Mitel and its Sonora window side by side.
  for (IDocumentUpdateTarget* target : server->Frames()) {
    auto* frame = dynamic_cast<IConsoleFrame*>(target);
    if (frame && frame->GetFrameKind() == kind) {
      frame->ActivateFrame();
      return;
    }
  }
  CDocTemplate* tpl = FindDocTemplate(name);
  if (!tpl || !g_viewHost) return;
  IConsoleFrame* frame = g_viewHost->CreateNewFrame(*tpl, *this, pbxKind);
  if (!frame) return;
  frame->SetKernelData(server);
  frame->InitialUpdateFrame(true);
}

void CAdminDoc::OpenServerViews(const CNodeSelection& selection, const std::string& name) {
  // Each server once, however many of its items are selected.
  std::vector<CKernelData*> done;
  for (CKernelData* server : selection.Servers()) {
    if (!server || std::find(done.begin(), done.end(), server) != done.end()) continue;
    done.push_back(server);
    OpenServerView(server, name);
  }
}

void CAdminDoc::OnViewMainView() { OpenDocumentView("Main View"); }

void CAdminDoc::OnViewNodeStatus() { OpenDocumentView("Node Status"); }

void CAdminDoc::OpenLoginStatusView(const CNodeSelection& selection) {
  if (CanOpenServerTableView(selection)) OpenServerViews(selection, "Login Status");
}

void CAdminDoc::OpenSystemLoggingView(const CNodeSelection& selection) {
  if (CanOpenServerTableView(selection)) OpenServerViews(selection, "System Logging");
}

void CAdminDoc::OpenLDAPServersView(const CNodeSelection& selection) {
  if (CanOpenServerTableView(selection)) OpenServerViews(selection, "LDAP Servers");
}

void CAdminDoc::OpenParapetServersView(const CNodeSelection& selection) {
  if (CanOpenServerTableView(selection)) OpenServerViews(selection, "Parapet Servers");
}

void CAdminDoc::OpenPBXViews(const CNodeSelection& selection) {
  // One rule serves both kinds.
  if (CanOpenMitelPBXView(selection, m_servers)) OpenServerViews(selection, "Mitel PBX");
  if (CanOpenMitelPBXView(selection, m_servers)) OpenServerViews(selection, "Sonora");
}

void CAdminDoc::ShowLoginRequest(const CNodeSelection& selection, const std::string& recordKey) {
  OpenLoginStatusView(selection);
  IConsoleFrame* active = g_viewHost ? g_viewHost->GetActiveFrame() : nullptr;
  if (active && active->GetFrameKind() == IDR_FRAME_LOGIN_STATUS) active->SelectRecord(recordKey);
}

void CAdminDoc::ViewNodeEvents(const CNodeSelection& selection) {
  if (selection.GetCount() != 1 || !CanOpenServerTableView(selection)) return;
  CKernelData* server = selection.GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(noderows::kNodeBase) : nullptr;
  const uint8_t* node =
      nodes ? server->FindRecord(selection.GetKey(0), noderows::kNodeBase) : nullptr;
  if (!node) return;
  const std::string description = CKernelData::RowText(nodes, node, "Description");
  if (description == "Template") return;
  OpenServerView(server, "System Logging");

  auto* owner = dynamic_cast<ITraceLogFilterOwner*>(
      FindGridLayout(server, ITraceLogFilterOwner::kLayoutName));
  if (!owner) return;
  CTraceLogFilterArr& filters = owner->TraceLogFilters();
  const auto kinds = uint64_t(CKernelData::RowInt(nodes, node, "NodeTypeMask"));
  const std::string numbered =
      description + " (" + CKernelData::RowText(nodes, node, "Number") + ")";
  const auto uniqueId = int32_t(CKernelData::RowInt(nodes, node, "UniqueID"));
  CTraceLogFilter* filter = filters.FindFilterOfNode(uniqueId);
  if (!filter) {
    std::string name = FormatResString(kEventsForNodeId,
                                       {(kinds & kNonEndpointKinds) == 0 ? numbered : description});
    // Filters are found by name: a name another filter bears already (two services of one
    // description, or a scheme the user named so) would show that filter's events. The
    // Number tells the node apart, then a count.
    if (filters.FindFilter(name)) name = FormatResString(kEventsForNodeId, {numbered});
    const std::string taken = name;
    for (int n = 2; filters.FindFilter(name); ++n) name = taken + " " + std::to_string(n);
    filter = new CTraceLogFilter(name, uniqueId);
    filters.Add(std::unique_ptr<CTraceLogFilter>(filter));
  }
  if (filters.GetCurrentFilterName() == filter->m_name) return;
  filters.SelectFilter(filter->m_name);
  SetModifiedFlag();
  if (g_viewHost) g_viewHost->PostMainWindowCommand(ID_VIEW_REFRESH);
}

unsigned CAdminDoc::TrackPopupMenu(std::unique_ptr<CMenuModel> menu, int x, int y) {
  m_popupMenu = std::move(menu);
  IContextMenuTracker* tracker = GetContextMenuTracker();
  if (!m_popupMenu || !tracker) return 0;
  return tracker->TrackPopupMenu(*m_popupMenu, x, y);
}

void CAdminDoc::RunSoftwareUpdateWizard(const CNodeSelection& selection) {
  if (!CanRunSoftwareUpdateWizard(selection) || !g_viewHost) return;
  g_viewHost->RunSoftwareUpdateWizard(std::string(), selection.GetServer(0));
}
