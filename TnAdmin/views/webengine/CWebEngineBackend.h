#pragma once

// The web view's engine on QtWebEngine. The application must set Qt::AA_ShareOpenGLContexts
// before its QApplication exists (PrepareWebEngine).

#include "IWebBackend.h"

#include <QPointer>
#include <QWebEngineView>

#include <memory>

class QPrinter;

class CWebEngineBackend : public IWebBackend {
  Q_OBJECT

 public:
  // Before the QApplication is made.
  static void PrepareWebEngine();

  CWebEngineBackend();
  ~CWebEngineBackend() override;

  QWidget* Widget() override;
  void Navigate(const QString& url) override;
  void Stop() override;
  void Refresh() override;
  void SetZoom(int level) override;
  int GetZoom() const override { return m_zoom; }
  void Print(QWidget* parent) override;
  void PageSetup(QWidget* parent) override;
  bool IsLoading() const override { return m_loading; }

  QWebEngineView* View() const { return m_view; }

 private:
  QPointer<QWebEngineView> m_view;
  std::unique_ptr<QPrinter> m_printer;
  int m_zoom = kMedium;
  bool m_loading = false;
};
