#pragma once

// What makes the document's windows in an MDI area: the frame and view of each template
// (the table windows, the event log, the node status, the web browser and the main view),
// the active frame, commands posted to the main window and the software-update wizard.
// The application installs one on the document; tests make their own over an area.

#include "IConsoleViews.h"

#include <functional>

class CConsoleChildFrame;
class CDocManager;
class CDocument;
class CViewWidget;
class QMdiArea;
class QWidget;

class CConsoleViewHost : public IConsoleViewHost {
 public:
  // The frame and view of a document-wide template without a class of its own here (the
  // main view, which the shell makes); null: a placeholder naming the window.
  using FrameMaker =
      std::function<CConsoleChildFrame*(unsigned kind, CDocTemplate* tpl, CDocument& doc)>;

  // templates: the application's; mainWindow: where posted commands go (may be null).
  CConsoleViewHost(CDocManager* templates, QMdiArea* area, QWidget* mainWindow);

  void SetFrameMaker(FrameMaker maker) { m_frameMaker = std::move(maker); }

  std::vector<CDocTemplate*> GetDocTemplates() const override;
  IConsoleFrame* CreateNewFrame(CDocTemplate& tpl, CAdminDoc& doc, int pbxKind) override;
  IConsoleFrame* GetActiveFrame() override;
  void PostMainWindowCommand(unsigned id) override;
  void RunSoftwareUpdateWizard(const std::string& caption, CKernelData* server) override;

  // The frame and view of the kind, in no area yet; null for an unknown kind.
  CConsoleChildFrame* MakeFrame(unsigned kind, CDocTemplate* tpl, CDocument& doc, int pbxKind);

 private:
  CDocManager* m_templates;
  QMdiArea* m_area;
  QWidget* m_mainWindow;
  FrameMaker m_frameMaker;
};

// The template side of the per-server windows: a restored window is bound to the server of
// the address that its workspace saved (none found: it stays without a server), then the
// template's initial update runs.
class CGatekeeperChildTemplate {
 public:
  // The address the workspace holds while it re-creates a window (empty: none).
  using RestoreAddress = std::function<std::string()>;
  static void SetRestoreAddress(RestoreAddress address);

  static void InitialUpdateFrame(IConsoleFrame& frame, CAdminDoc& doc, bool visible);
};
