/*
 * Hosts a QWebEngineView and turns its load, address and title signals into the backend's own.
 * Navigate, Stop, Refresh and SetZoom act on the view, and the load signals keep the flag that
 * IsLoading reports. One QPrinter serves both dialogs, so what is chosen in PageSetup is still
 * there for the next Print.
 */
#include "CWebEngineBackend.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// Smallest to Largest.
constexpr double kZoomFactors[] = {0.7, 0.85, 1.0, 1.2, 1.5};

}  // namespace

void CWebEngineBackend::PrepareWebEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

CWebEngineBackend::CWebEngineBackend()
    : m_view(new QWebEngineView), m_printer(std::make_unique<QPrinter>()) {
  m_view->setObjectName(QStringLiteral("webEngine"));
  connect(m_view, &QWebEngineView::loadStarted, this, [this] {
    m_loading = true;
    emit DownloadBegin();
  });
  connect(m_view, &QWebEngineView::urlChanged, this,
          [this](const QUrl& url) { emit NavigateComplete(url.toString()); });
  connect(m_view, &QWebEngineView::titleChanged, this,
          [this](const QString& title) { emit TitleChange(title); });
  // The flag drops before either signal goes out, so a slot that asks IsLoading() already gets
  // false. The success argument is ignored: a failed load ends with the same two signals.
  connect(m_view, &QWebEngineView::loadFinished, this, [this](bool) {
    m_loading = false;
    emit DownloadComplete();
    emit DocumentComplete(m_view->url().toString());
  });
}

// A parent widget may have deleted the view first; the QPointer is then null and the delete does
// nothing.
CWebEngineBackend::~CWebEngineBackend() { delete m_view.data(); }

QWidget* CWebEngineBackend::Widget() { return m_view; }

void CWebEngineBackend::Navigate(const QString& url) {
  // What the user types: "host/page" means http.
  m_view->load(QUrl::fromUserInput(url));
}

void CWebEngineBackend::Stop() { m_view->triggerPageAction(QWebEnginePage::Stop); }

void CWebEngineBackend::Refresh() { m_view->triggerPageAction(QWebEnginePage::Reload); }

void CWebEngineBackend::SetZoom(int level) {
  // The level indexes the factor table, so one outside the range is dropped and the earlier zoom
  // stays.
  if (level < kSmallest || level > kLargest) return;
  m_zoom = level;
  m_view->setZoomFactor(kZoomFactors[level]);
}

void CWebEngineBackend::Print(QWidget* parent) {
  QPrintDialog dialog(m_printer.get(), parent);
  if (dialog.exec() != QDialog::Accepted) return;
  // The page prints asynchronously; the printer stays ours until it has finished.
  QEventLoop wait;
  // Connected before print() starts, so the end of the job cannot be missed and leave the loop
  // waiting.
  connect(m_view, &QWebEngineView::printFinished, &wait, &QEventLoop::quit);
  m_view->print(m_printer.get());
  wait.exec();
}

void CWebEngineBackend::PageSetup(QWidget* parent) {
  QPageSetupDialog dialog(m_printer.get(), parent);
  dialog.exec();
}
