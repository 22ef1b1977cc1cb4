#pragma once

// The embedded web view (template 407): the page of its browser engine, with the commands
// Stop, Refresh, the five text sizes, Print and Page Setup, and the engine's events passed
// to its frame's address bar, animation and title. It navigates only when asked.

#include "CViewWidget.h"
#include "IWebBackend.h"

#include <functional>
#include <memory>

class CIEFrame;

class CIEView : public CViewWidget {
  Q_OBJECT

 public:
  static constexpr unsigned ID_STOP = 32778;
  static constexpr unsigned ID_REFRESH = 32847;
  static constexpr unsigned ID_FONT_LARGEST = 32782;
  static constexpr unsigned ID_FONT_SMALLEST = 32786;
  static constexpr unsigned ID_PAGE_SETUP = 57605;
  static constexpr unsigned ID_PRINT = 57607;

  // The engine of new views (installed by the application); without one views show nothing.
  using BackendFactory = std::function<std::unique_ptr<IWebBackend>()>;
  static void SetBackendFactory(BackendFactory factory);
  static std::unique_ptr<IWebBackend> MakeBackend();

  // backend: null for a view without browser (its commands do nothing).
  explicit CIEView(std::unique_ptr<IWebBackend> backend, QWidget* parent = nullptr);
  ~CIEView() override;

  IWebBackend* Backend() const { return m_backend.get(); }
  void Navigate(const QString& url);
  // The frame's animation clip (199 a device's own pages, 200 others).
  void SetFrameAnimation(int clipId);

  // The initial update of a form: nothing is loaded.
  void OnInitialUpdate() override {}

 private:
  CIEFrame* Frame() const;
  void OnNavigateComplete(const QString& url);
  void OnTitleChange(const QString& title);

  std::unique_ptr<IWebBackend> m_backend;
};
