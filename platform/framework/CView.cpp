/*
 * Detaches a view from its document on destruction and routes two window messages to overridable
 * questions, answering others with 0.
 */
#include "CView.h"

#include "CDocument.h"

CView::~CView() {
  if (m_document) m_document->RemoveView(this);
}

void CView::OnUpdate(CView*, int, CObject*) {}

intptr_t CView::WindowProc(unsigned message, uintptr_t, intptr_t) {
  if (message == 1468) return OnQueryCloseView();
  if (message == 1938) return OnQueryPendingEdit();
  return 0;
}

void CView::OnActivateView(bool, CView*, CView*) {}
