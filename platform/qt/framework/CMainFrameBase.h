#pragma once

// The base of the console's main window: an MDI area of CBaseChildFrames, the command
// router whose route it gives (active view, its document, active child frame, this frame,
// the application), and a menu bar that switches to the menu of the active child's
// template (the frame's own menu when no child is open).

#include "CCmdTarget.h"
#include "CCommandRouter.h"
#include "CView.h"

#include <QList>
#include <QMainWindow>

#include <map>

class CBaseChildFrame;
class CDocTemplate;
class CDocument;
class CViewWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

class CMainFrameBase : public QMainWindow, public CCmdTarget, public IDocFrame {
  Q_OBJECT

 public:
  explicit CMainFrameBase(QWidget* parent = nullptr);
  ~CMainFrameBase() override;

  CCommandRouter& Router() { return m_router; }
  QMdiArea* MdiArea() const { return m_mdi; }
  // The application's command target, last on the route.
  void SetApplicationTarget(CCmdTarget* app) { m_app = app; }

  // The frame's own menu and accelerator table (resource 401 in the console).
  void LoadFrame(unsigned menuId, unsigned acceleratorId);
  // Shows the menu of that resource (built once, kept).
  void ShowMenu(unsigned menuId);
  unsigned CurrentMenuId() const { return m_currentMenu; }

  // A child frame with the view on the document, added to the MDI area and shown.
  CBaseChildFrame* CreateChildFrame(CDocTemplate* tpl, CDocument* doc, CViewWidget* view);
  // Brings a frame showing the document to the front; false when none does.
  bool ActivateDocument(CDocument* doc);
  CBaseChildFrame* ActiveChildFrame() const;
  CView* GetActiveView() const override;
  bool IsMainWindow() const override { return true; }

  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;

 protected:
  bool event(QEvent* event) override;
  // The active child changed; the base tells the views and switches the menu.
  virtual void OnChildActivated(QMdiSubWindow* window);

 private:
  CCommandRoute Route() const;
  // True while a child frame still shows the view (it was not destroyed).
  bool IsKnownView(CView* view) const;

  CView* m_activeView = nullptr;

  QMdiArea* m_mdi;
  CCommandRouter m_router;
  CCmdTarget* m_app = nullptr;
  unsigned m_frameMenu = 0;
  unsigned m_currentMenu = 0;
  std::map<unsigned, QList<QMenu*>> m_menus;
};
