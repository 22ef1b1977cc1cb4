#include "CNodeStatusWindowView.h"

#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CNodeSelection.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "INodeStatusDocument.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

CNodeStatusWindowView::CNodeStatusWindowView(CAdminDoc& document, QWidget* parent)
    : CViewWidget(parent), m_source(MakeDocumentStatusSource(document)) {
  setObjectName("nodeStatusWindow");
  m_tabs = new CCoolTabWnd(*m_source, {}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tabs);
}

CNodeStatusWindowView::~CNodeStatusWindowView() {
  // The tabs use the document source: they go first.
  delete m_tabs;
}

void CNodeStatusWindowView::OnInitialUpdate() {
  CNodeStatusView* view = m_tabs->CurrentView();
  m_tabs->DB().LoadAllServers(view);
  for (int i = 0; i < m_tabs->GetTabCount(); ++i) m_tabs->View(i)->RefreshAll();
  m_tabs->UpdateButtons();
}

void CNodeStatusWindowView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
  std::vector<QPointer<CNodeStatusView>> views;
  for (int i = 0; i < m_tabs->GetTabCount(); ++i) views.emplace_back(m_tabs->View(i));
  for (const QPointer<CNodeStatusView>& view : views)
    if (view && m_tabs->Tabs().indexOf(view.data()) >= 0) view->OnUpdate(sender, hint, hintObject);
}

void CNodeStatusWindowView::PostMessage(unsigned message, CNodeSelection* selection,
                                        intptr_t lParam) {
  if (selection == nullptr) return;
  // The sender keeps its selection only until its next drop.
  QTimer::singleShot(0, this, [this, message, copy = *selection, lParam]() mutable {
    SendMessage(message, &copy, lParam);
  });
}

void CNodeStatusWindowView::SendMessage(unsigned message, CNodeSelection* selection, intptr_t) {
  if (message != maindrop::WM_ADD_NODES_TO_STATUS_VIEW || selection == nullptr) return;
  if (CNodeStatusView* view = m_tabs->CurrentView()) view->AddNodesToTab(*selection);
}
