/*
 * Ties a view widget to the child frame around it, found by walking up the parents, and offers
 * each event to the view's window messages before QWidget handles it.
 */
#include "CViewWidget.h"

#include "CBaseChildFrame.h"
#include "CDocument.h"
#include "WindowMessageEvent.h"

CBaseChildFrame* CViewWidget::ParentChildFrame() const {
  // A view not placed in a frame finds none; closing and retitling then do nothing.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<CBaseChildFrame*>(w)) return frame;
  return nullptr;
}

IDocFrame* CViewWidget::GetParentFrame() const { return ParentChildFrame(); }

void CViewWidget::CloseParentFrame() {
  if (CBaseChildFrame* frame = ParentChildFrame()) frame->CloseWithoutAsking();
}

void CViewWidget::OnTitleChanged() {
  CBaseChildFrame* frame = ParentChildFrame();
  if (frame && GetDocument())
    frame->setWindowTitle(QString::fromStdString(GetDocument()->GetTitle()));
}

bool CViewWidget::event(QEvent* event) {
  if (DispatchWindowMessage(event, *this)) return true;
  return QWidget::event(event);
}
