/*
 * Turns a document template's resource id into a frame with its view and puts the frame into the
 * MDI area. Table windows are tried first, then the frames with special views, and the main view
 * last, with a placeholder when nothing else supplies it. Creating a frame neither shows it nor
 * runs its view's initial update; that is a later step, in which a restored window is given its
 * server first.
 */
#include "CConsoleViewHost.h"

#include "CAdminDoc.h"
#include "CDocManager.h"
#include "CDocTemplate.h"
#include "CGatekeeperChildFrame.h"
#include "CIEFrame.h"
#include "CIEView.h"
#include "CKernelData.h"
#include "CNodeStatusWindowView.h"
#include "CPlaceholderView.h"
#include "CSystemLoggingFrame.h"
#include "CSystemLoggingView.h"
#include "SUwSheet.h"
#include "TableViews.h"
#include "WindowMessageEvent.h"

#include "icons/ConsoleIcons.h"

#include <QMdiArea>

namespace {

// One source is shared by the whole program. As a local static it is constructed on first use, so
// it can be set at any time, even during static initialisation.
CGatekeeperChildTemplate::RestoreAddress& RestoreAddressSource() {
  static CGatekeeperChildTemplate::RestoreAddress source;
  return source;
}

// Null means the kind is not a table window, and MakeFrame then goes on to its own switch.
CBaseTableView* MakeTableView(unsigned kind, int pbxKind) {
  switch (kind) {
    case IDR_FRAME_LOGIN_STATUS:
      return new CLoginStatusView;
    case IDR_FRAME_LDAP_SERVERS:
      return new CLDAPServersView;
    case IDR_FRAME_MITEL_PBX:
    case IDR_FRAME_SONORA:
      return new CMitelPBXView(pbxKind);
    case IDR_FRAME_PARAPET_SERVERS:
      return new CPARAPETServersView;
    default:
      return nullptr;
  }
}

QString WindowName(CDocTemplate* tpl) {
  return tpl ? QString::fromStdString(tpl->GetDocString(CDocTemplate::windowTitle)) : QString();
}

}  // namespace

CConsoleViewHost::CConsoleViewHost(CDocManager* templates, QMdiArea* area, QWidget* mainWindow)
    : m_templates(templates), m_area(area), m_mainWindow(mainWindow) {}

std::vector<CDocTemplate*> CConsoleViewHost::GetDocTemplates() const {
  return m_templates ? m_templates->GetTemplates() : std::vector<CDocTemplate*>();
}

// For the two PBX kinds pbxKind decides, not the id passed in: 1 gives IDR_FRAME_SONORA and any
// other value IDR_FRAME_MITEL_PBX, even if the template's id was the other one.
CConsoleChildFrame* CConsoleViewHost::MakeFrame(unsigned kind, CDocTemplate* tpl, CDocument& doc,
                                                int pbxKind) {
  // The PBX frame serves both kinds; the template says which one.
  if (kind == IDR_FRAME_MITEL_PBX || kind == IDR_FRAME_SONORA)
    kind = pbxKind == 1 ? IDR_FRAME_SONORA : IDR_FRAME_MITEL_PBX;
  if (CBaseTableView* table = MakeTableView(kind, pbxKind)) {
    auto* frame = new CGatekeeperChildFrame(tpl, &doc, kind);
    frame->SetView(table);
    frame->UpdateFrameTitle();
    return frame;
  }
  switch (kind) {
    case IDR_FRAME_SYSTEM_LOGGING: {
      auto* frame = new CSystemLoggingFrame(tpl, &doc);
      frame->SetLoggingView(new CSystemLoggingView);
      frame->UpdateFrameTitle();
      return frame;
    }
    case IDR_FRAME_WEB_BROWSER: {
      auto* frame = new CIEFrame(tpl, &doc);
      frame->SetView(new CIEView(CIEView::MakeBackend()));
      frame->UpdateFrameTitle();
      return frame;
    }
    case IDR_FRAME_NODE_STATUS:
      // The node status view needs a CAdminDoc. Any other document falls through to the frame
      // maker and the placeholder.
      if (auto* admin = dynamic_cast<CAdminDoc*>(&doc)) {
        auto* frame = new CConsoleChildFrame(tpl, &doc, kind);
        auto* view = new CNodeStatusWindowView(*admin);
        frame->SetView(view);
        view->OnTitleChanged();
        return frame;
      }
      [[fallthrough]];
    case IDR_FRAME_MAIN_VIEW: {
      // A maker that returns null declines the window, and the placeholder takes over.
      if (m_frameMaker)
        if (CConsoleChildFrame* made = m_frameMaker(kind, tpl, doc)) return made;
      auto* frame = new CConsoleChildFrame(tpl, &doc, kind);
      frame->SetView(new CPlaceholderView(WindowName(tpl)));
      return frame;
    }
    default:
      return nullptr;
  }
}

IConsoleFrame* CConsoleViewHost::CreateNewFrame(CDocTemplate& tpl, CAdminDoc& doc, int pbxKind) {
  if (!m_area) return nullptr;
  CConsoleChildFrame* frame = MakeFrame(tpl.GetResourceId(), &tpl, doc, pbxKind);
  if (!frame) return nullptr;
  // The icon follows the template's own id, not the kind that MakeFrame may have swapped for a PBX
  // window.
  frame->setWindowIcon(ConsoleIcons::WindowIcon(tpl.GetResourceId()));
  // The area becomes the frame's parent and so its owner; the pointer returned is only for use.
  m_area->addSubWindow(frame);
  return frame;
}

IConsoleFrame* CConsoleViewHost::GetActiveFrame() {
  // The cast gives null both when no child is active and when the active one is not a console
  // frame.
  return m_area ? dynamic_cast<IConsoleFrame*>(m_area->activeSubWindow()) : nullptr;
}

void CConsoleViewHost::PostMainWindowCommand(unsigned id) {
  if (m_mainWindow) PostWindowMessage(m_mainWindow, WM_COMMAND, id);
}

void CConsoleViewHost::RunSoftwareUpdateWizard(const std::string& caption, CKernelData* server) {
  SUwSheet sheet(caption, server, m_mainWindow);
  sheet.exec();
}

void CGatekeeperChildTemplate::SetRestoreAddress(RestoreAddress address) {
  RestoreAddressSource() = std::move(address);
}

void CGatekeeperChildTemplate::InitialUpdateFrame(IConsoleFrame& frame, CAdminDoc& doc,
                                                  bool visible) {
  // Calling an empty std::function throws, hence the test before the call.
  const std::string address = RestoreAddressSource() ? RestoreAddressSource()() : std::string();
  if (!address.empty()) {
    // The server has to be set before the initial update below, because a table view expects it by
    // then.
    if (CKernelData* server = doc.FindServerByAddress(address)) frame.SetKernelData(server);
  }
  frame.InitialUpdateFrame(visible);
}
