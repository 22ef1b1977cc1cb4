/*
 * Brings a console child window to the front, restoring it first when minimized, and runs its
 * view's initial update before the window is shown, or without showing it when it should stay
 * hidden.
 */
#include "CConsoleChildFrame.h"

#include "CViewWidget.h"

#include <QMdiArea>

CConsoleChildFrame::CConsoleChildFrame(CDocTemplate* tpl, CDocument* doc, unsigned kind,
                                       QWidget* parent)
    : CBaseChildFrame(tpl, doc, parent), m_kind(kind) {}

void CConsoleChildFrame::ActivateFrame() {
  if (isMinimized()) showNormal();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
  raise();
  setFocus();
}

void CConsoleChildFrame::InitialUpdateFrame(bool visible) {
  if (CViewWidget* view = View()) view->OnInitialUpdate();
  if (!visible) return;
  show();
  if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
}
