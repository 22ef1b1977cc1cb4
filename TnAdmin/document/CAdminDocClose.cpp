// The document's part that asks its views before a frame closes.

#include "CAdminDoc.h"

#include "CView.h"

bool CAdminDoc::CanCloseFrame(IDocFrame* frame) {
  if (frame) {
    if (CView* active = frame->GetActiveView(); active && active->OnQueryPendingEdit() != 0)
      return false;
  }
  const bool mainWindow = frame && frame->IsMainWindow();
  for (CView* view : GetViews()) {
    if (!mainWindow && view->GetParentFrame() != frame) continue;
    if (view->OnQueryCloseView() != 0) return false;
  }
  if (mainWindow) return true;
  return CDocument::CanCloseFrame(frame);
}
