#include "CView.h"

#include "CDocument.h"

CView::~CView() {
  if (m_document) m_document->RemoveView(this);
}

void CView::OnUpdate(CView*, int, CObject*) {}

intptr_t CView::WindowProc(unsigned, uintptr_t, intptr_t) { return 0; }

void CView::OnActivateView(bool, CView*, CView*) {}
