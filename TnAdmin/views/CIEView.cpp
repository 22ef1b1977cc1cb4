/*
 * Hosts a browser engine's widget, maps menu commands to engine calls and forwards the engine's
 * signals to the surrounding frame. The engine is handed in at construction and owned by the view;
 * with none, the commands stay registered but do nothing. The frame is looked up at each event
 * rather than stored, so the view also works outside one.
 */
#include "CIEView.h"

#include "CIEFrame.h"

#include <QVBoxLayout>

namespace {

CIEView::BackendFactory& Factory() {
  // A function-local static is built on first use, so a factory can be installed even during
  // static initialisation.
  static CIEView::BackendFactory factory;
  return factory;
}

}  // namespace

void CIEView::SetBackendFactory(BackendFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<IWebBackend> CIEView::MakeBackend() { return Factory() ? Factory()() : nullptr; }

CIEView::CIEView(std::unique_ptr<IWebBackend> backend, QWidget* parent)
    : CViewWidget(parent), m_backend(std::move(backend)) {
  setObjectName(QStringLiteral("webView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (m_backend) {
    layout->addWidget(m_backend->Widget());
    connect(m_backend.get(), &IWebBackend::NavigateComplete, this, &CIEView::OnNavigateComplete);
    connect(m_backend.get(), &IWebBackend::DownloadBegin, this, [this] {
      if (CIEFrame* frame = Frame()) frame->StartAnimation();
    });
    connect(m_backend.get(), &IWebBackend::DownloadComplete, this, [this] {
      if (CIEFrame* frame = Frame()) frame->StopAnimation();
    });
    connect(m_backend.get(), &IWebBackend::TitleChange, this, &CIEView::OnTitleChange);
    connect(m_backend.get(), &IWebBackend::DocumentComplete, this, [this](const QString& url) {
      if (CIEFrame* frame = Frame()) frame->SetAddress(url);
    });
  }

  OnCommand(ID_STOP, [this] {
    if (m_backend) m_backend->Stop();
  });
  OnCommand(ID_REFRESH, [this] {
    if (m_backend) m_backend->Refresh();
  });
  // Largest is 4, Smallest 0.
  OnCommandRange(ID_FONT_LARGEST, ID_FONT_SMALLEST, [this](unsigned id) {
    // The ids run opposite to the zoom levels: Medium, 32784, gives 32786 - 32784 = 2. The check
    // mark below uses the same subtraction.
    if (m_backend) m_backend->SetZoom(int(ID_FONT_SMALLEST - id));
  });
  OnUpdateCommandRange(ID_FONT_LARGEST, ID_FONT_SMALLEST, [this](CCmdUI& ui) {
    ui.Enable(m_backend != nullptr);
    ui.SetCheck(m_backend && m_backend->GetZoom() == int(ID_FONT_SMALLEST - ui.m_nID) ? 1 : 0);
  });
  OnCommand(ID_PAGE_SETUP, [this] {
    if (m_backend) m_backend->PageSetup(this);
  });
  OnCommand(ID_PRINT, [this] {
    if (m_backend) m_backend->Print(this);
  });
  // Both need a finished page, so they are greyed while the engine is loading.
  for (unsigned id : {ID_PAGE_SETUP, ID_PRINT})
    OnUpdateCommand(id, [this](CCmdUI& ui) { ui.Enable(m_backend && !m_backend->IsLoading()); });
}

CIEView::~CIEView() {
  // The engine's widget goes with the engine, not with the layout.
  if (m_backend) {
    // Signals raised while the engine shuts down must not reach a view that is already being
    // destroyed. Detaching the widget next takes it off the list of children the view's base class
    // would delete.
    m_backend->disconnect(this);
    if (QWidget* widget = m_backend->Widget()) widget->setParent(nullptr);
  }
  m_backend.reset();
}

// Null when the view has no parent frame or one of another type, so the callers test it.
CIEFrame* CIEView::Frame() const { return qobject_cast<CIEFrame*>(ParentChildFrame()); }

void CIEView::Navigate(const QString& url) {
  if (m_backend && !url.trimmed().isEmpty()) m_backend->Navigate(url.trimmed());
}

void CIEView::SetFrameAnimation(int clipId) {
  if (CIEFrame* frame = Frame()) frame->OpenAnimation(clipId);
}

void CIEView::OnNavigateComplete(const QString& url) {
  CIEFrame* frame = Frame();
  if (!frame) return;
  frame->SetAddress(url);
  // Only a completed navigation enters the list; DocumentComplete updates the text alone.
  frame->AddAddress(url);
}

void CIEView::OnTitleChange(const QString& title) {
  CIEFrame* frame = Frame();
  if (!frame) return;
  // The page title is appended to whatever the window title holds, so the plain title is rebuilt
  // first. Otherwise a second page would give "X - A - B".
  frame->UpdateFrameTitle();
  frame->setWindowTitle(frame->windowTitle() + QStringLiteral(" - ") + title);
}
