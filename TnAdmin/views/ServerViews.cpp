/*
 * Turns a view name into a template id, then brings forward a matching window attached to the
 * server or has the installed maker build one. The maker takes only an id and a document, so the
 * server travels beside it in g_pendingServer, where the code that builds the frame can read it.
 * SetServerFrameMaker must have run before a new window can open; until then only existing ones
 * can be shown.
 */
#include "ServerViews.h"

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "TableViews.h"

#include <QMdiArea>

#include <vector>

namespace {
// A function-local static is constructed on first use, so a maker can be installed even during
// static initialisation.
ServerFrameMaker& Maker() {
  static ServerFrameMaker maker;
  return maker;
}
CKernelData* g_pendingServer = nullptr;
}  // namespace

unsigned ServerViewTemplateId(const std::string& name) {
  if (name == "Login Status") return 403;
  if (name == "LDAP Servers") return 406;
  if (name == "Mitel PBX") return 408;
  if (name == "Sonora") return 409;
  if (name == "Parapet Servers" || name == "PARAPET Servers") return 410;
  return 0;
}

void SetServerFrameMaker(ServerFrameMaker maker) { Maker() = std::move(maker); }

CKernelData* PendingServerViewServer() { return g_pendingServer; }

CGatekeeperChildFrame* CreateServerViewFrame(unsigned templateId, CDocTemplate* tpl, CDocument* doc,
                                             CKernelData* server) {
  CBaseTableView* view = nullptr;
  switch (templateId) {
    case 403:
      view = new CLoginStatusView;
      break;
    case 406:
      view = new CLDAPServersView;
      break;
    case 408:
      view = new CMitelPBXView(0);
      break;
    case 409:
      view = new CMitelPBXView(1);
      break;
    case 410:
      view = new CPARAPETServersView;
      break;
    default:
      return nullptr;
  }
  auto* frame = new CGatekeeperChildFrame(tpl, doc, CGatekeeperChildFrame::TitleIdOf(templateId));
  // OpenServerView recognises an open window by this property.
  frame->setProperty("templateId", templateId);
  view->SetServer(server);
  frame->SetView(view);
  frame->SetKernelData(server);
  // Comes last, so the view's first update finds its server and frame already set.
  view->OnInitialUpdate();
  return frame;
}

bool OpenServerView(CAdminDoc& doc, CKernelData* server, const std::string& name) {
  const unsigned id = ServerViewTemplateId(name);
  if (!server || id == 0) return false;
  for (IDocumentUpdateTarget* target : server->Frames()) {
    auto* frame = dynamic_cast<CGatekeeperChildFrame*>(target);
    if (!frame || frame->property("templateId").toUInt() != id) continue;
    if (frame->isMinimized()) frame->showNormal();
    if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
    frame->raise();
    frame->setFocus();
    return true;
  }
  if (!Maker()) return false;
  // The previous value is kept and put back, so an opening nested inside another leaves the outer
  // one's server in place.
  CKernelData* before = std::exchange(g_pendingServer, server);
  const bool made = Maker()(id, doc);
  g_pendingServer = before;
  return made;
}

void OpenServerViews(CAdminDoc& doc, const CNodeSelection& selection, const std::string& name) {
  std::vector<CKernelData*> done;
  for (CKernelData* server : selection.Servers()) {
    if (!server || std::find(done.begin(), done.end(), server) != done.end()) continue;
    done.push_back(server);
    OpenServerView(doc, server, name);
  }
}
