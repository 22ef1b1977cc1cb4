/*
 * Holds the MDI area and works out from its current child which objects get a command and which
 * menu is on the bar. A change of child arrives as a Qt signal, is told to the old and the new
 * view, and then switches the menu. The router reaches its targets through a callback to Route, so
 * they follow the child that is current at the time of the call. LoadFrame comes first, since it
 * sets the menu that ShowMenu falls back to.
 */
#include "CMainFrameBase.h"

#include "CBaseChildFrame.h"
#include "CDocTemplate.h"
#include "CDocument.h"
#include "CMenuBuilder.h"
#include "CViewWidget.h"
#include "MenuTables.h"
#include "WindowMessageEvent.h"

#include <QMdiArea>
#include <QMenuBar>
#include <QStatusBar>

CMainFrameBase::CMainFrameBase(QWidget* parent) : QMainWindow(parent), m_mdi(new QMdiArea(this)) {
  setCentralWidget(m_mdi);
  statusBar();  // status prompts of the commands show here
  m_router.SetRouteProvider([this] { return Route(); });
  connect(m_mdi, &QMdiArea::subWindowActivated, this,
          [this](QMdiSubWindow* window) { OnChildActivated(window); });
}

// Qt deletes the child windows in the base destructor, after this class's members are gone; a
// signal arriving then would run OnChildActivated on a half-destroyed frame.
CMainFrameBase::~CMainFrameBase() {
  // The child frames go with the window without asking their documents; activation
  // changes during the teardown reach nobody.
  m_mdi->disconnect(this);
}

void CMainFrameBase::LoadFrame(unsigned menuId, unsigned acceleratorId) {
  m_frameMenu = menuId;
  if (acceleratorId) CMenuBuilder::ApplyAccelerators(acceleratorId, m_router, this);
  ShowMenu(menuId);
}

void CMainFrameBase::ShowMenu(unsigned menuId) {
  // Zero or an id without a table falls back to the frame's own menu, so a child whose template
  // has no menu still gets a bar.
  if (menuId == 0 || !CMenuTables::HasMenu(menuId)) menuId = m_frameMenu;
  if (menuId == m_currentMenu) return;
  auto it = m_menus.find(menuId);
  if (it == m_menus.end())
    it = m_menus.emplace(menuId, CMenuBuilder::BuildMenuBar(menuId, m_router, this)).first;
  // Clearing only takes the menus off the bar. They are children of this frame and stay in m_menus
  // for the next switch.
  menuBar()->clear();
  for (QMenu* menu : it->second) menuBar()->addMenu(menu);
  m_currentMenu = menuId;
}

CBaseChildFrame* CMainFrameBase::CreateChildFrame(CDocTemplate* tpl, CDocument* doc,
                                                  CViewWidget* view) {
  auto* frame = new CBaseChildFrame(tpl, doc);
  frame->SetView(view);
  m_mdi->addSubWindow(frame);
  frame->show();
  m_mdi->setActiveSubWindow(frame);
  return frame;
}

CBaseChildFrame* CMainFrameBase::ActiveChildFrame() const {
  return qobject_cast<CBaseChildFrame*>(m_mdi->currentSubWindow());
}

CView* CMainFrameBase::GetActiveView() const {
  CBaseChildFrame* child = ActiveChildFrame();
  return child ? child->GetActiveView() : nullptr;
}

// Compares addresses and never dereferences view, so the pointer of a destroyed view may be
// passed.
bool CMainFrameBase::IsKnownView(CView* view) const {
  for (QMdiSubWindow* window : m_mdi->subWindowList()) {
    auto* child = qobject_cast<CBaseChildFrame*>(window);
    if (child && child->GetActiveView() == view) return true;
  }
  return false;
}

CCommandRoute CMainFrameBase::Route() const {
  CCommandRoute route;
  if (CBaseChildFrame* child = ActiveChildFrame()) {
    CView* view = child->GetActiveView();
    route.targets[0] = view ? view->CommandTarget() : nullptr;
    route.targets[1] = view ? static_cast<CCmdTarget*>(view->GetDocument()) : nullptr;
    route.targets[2] = child;
  }
  // Route is const while the targets are non-const pointers, hence the cast.
  route.targets[3] = const_cast<CMainFrameBase*>(this);
  route.targets[4] = m_app;
  return route;
}

// When several frames show the document, the first one in the MDI area's list is taken; a null
// document matches none.
bool CMainFrameBase::ActivateDocument(CDocument* doc) {
  for (QMdiSubWindow* window : m_mdi->subWindowList()) {
    auto* child = qobject_cast<CBaseChildFrame*>(window);
    if (child && doc && child->GetDocument() == doc) {
      m_mdi->setActiveSubWindow(child);
      return true;
    }
  }
  return false;
}

void CMainFrameBase::OnChildActivated(QMdiSubWindow* window) {
  // Qt reports no window while the main window itself is inactive (a dialog is up): the
  // current child stays the active one for commands, menus and views.
  if (!window && m_mdi->currentSubWindow()) return;
  auto* child = qobject_cast<CBaseChildFrame*>(window);
  CView* activated = child ? child->GetActiveView() : nullptr;
  CView* deactivated = m_activeView;
  // The same view may be reported again; the views are then not told, but the menu is still
  // checked below.
  if (activated != deactivated) {
    m_activeView = activated;
    // m_activeView may point to a view that went with its frame, so it is looked up among the open
    // frames before it is called.
    if (deactivated && IsKnownView(deactivated))
      deactivated->OnActivateView(false, activated, deactivated);
    if (activated) activated->OnActivateView(true, activated, deactivated);
  }
  const CDocTemplate* tpl = child ? child->GetDocTemplate() : nullptr;
  ShowMenu(tpl ? tpl->GetMenuId() : m_frameMenu);
}

intptr_t CMainFrameBase::WindowProc(unsigned message, uintptr_t wParam, intptr_t) {
  switch (message) {
    case WM_HELPHITTEST:
      return 1;
    // The low 16 bits of wParam are the command id: 0x00010003 runs command 3.
    case WM_COMMAND:
      // A posted command passes its update handler like one from a menu or a key.
      return m_router.Execute(static_cast<unsigned>(wParam & 0xFFFF)) ? 1 : 0;
    default:
      return 0;
  }
}

bool CMainFrameBase::event(QEvent* event) {
  if (DispatchWindowMessage(event, *this)) return true;
  return QMainWindow::event(event);
}
