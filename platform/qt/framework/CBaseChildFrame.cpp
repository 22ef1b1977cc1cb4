/*
 * Ties one view's window to its document and controls the order of closing. A normal close asks
 * the document, lets Qt close the window, detaches the view and then closes a document left
 * without views. CloseWithoutAsking sets its flag before close(), so closeEvent neither asks the
 * document nor closes it a second time.
 */
#include "CBaseChildFrame.h"

#include "CDocTemplate.h"
#include "CDocument.h"
#include "CViewWidget.h"
#include "WindowMessageEvent.h"

#include <QCloseEvent>

CBaseChildFrame::CBaseChildFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent)
    : QMdiSubWindow(parent), m_template(tpl), m_document(doc) {
  setAttribute(Qt::WA_DeleteOnClose);
}

CBaseChildFrame::~CBaseChildFrame() = default;

void CBaseChildFrame::SetView(CViewWidget* view) {
  m_view = view;
  setWidget(view);
  if (m_document) m_document->AddView(view);
  if (m_document) setWindowTitle(QString::fromStdString(m_document->GetTitle()));
}

CView* CBaseChildFrame::GetActiveView() const { return m_view; }

intptr_t CBaseChildFrame::WindowProc(unsigned message, uintptr_t, intptr_t) {
  if (message == WM_HELPHITTEST) return 1;
  return 0;
}

void CBaseChildFrame::CloseWithoutAsking() {
  m_closingForDocument = true;
  close();
}

bool CBaseChildFrame::event(QEvent* event) {
  if (DispatchWindowMessage(event, *this)) return true;
  return QMdiSubWindow::event(event);
}

void CBaseChildFrame::closeEvent(QCloseEvent* event) {
  // Kept locally because m_document is cleared before the last use below.
  CDocument* doc = m_document;
  if (!m_closingForDocument && doc && !doc->CanCloseFrame(this)) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
  // The widget inside may still refuse to close; the view then stays attached.
  if (!event->isAccepted()) return;
  if (m_view && doc) doc->RemoveView(m_view);
  m_document = nullptr;
  // The last window on the document takes it along.
  if (!m_closingForDocument && doc && doc->GetViews().empty() && doc->m_bAutoDelete &&
      doc->GetDocTemplate())
    doc->GetDocTemplate()->CloseDocument(doc);
}
