#pragma once

// The document's windows in a test: the console's nine templates, an MDI area on screen and
// the views' host installed on the document for as long as the object lives.

#include "CAdminDoc.h"
#include "CConsoleViewHost.h"
#include "CDocManager.h"
#include "CGatekeeperChildFrame.h"
#include "ConsoleDocTemplates.h"
#include "ConsoleStrings.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <string>

namespace viewhost {

// Records what the document posts to the main window and the wizards it runs.
class RecordingViewHost : public CConsoleViewHost {
 public:
  using CConsoleViewHost::CConsoleViewHost;
  void PostMainWindowCommand(unsigned id) override { posted.push_back(id); }
  void RunSoftwareUpdateWizard(const std::string& caption, CKernelData* server) override {
    wizards.emplace_back(caption, server);
  }
  std::vector<unsigned> posted;
  std::vector<std::pair<std::string, CKernelData*>> wizards;
};

class ConsoleViewHostFixture {
 public:
  ConsoleViewHostFixture() : host(&manager, &area, nullptr) {
    // The templates take their names from the string table.
    RegisterConsoleStrings();
    AddConsoleDocTemplates(manager, [] { return std::make_unique<CAdminDoc>(); }, {});
    area.resize(800, 600);
    area.show();
    previous = CAdminDoc::GetViewHost();
    CAdminDoc::SetViewHost(&host);
  }
  ~ConsoleViewHostFixture() {
    CAdminDoc::SetViewHost(previous);
    CloseAll();
  }

  // Closes every window without asking and lets them go.
  void CloseAll() {
    for (QMdiSubWindow* window : area.subWindowList())
      if (auto* frame = dynamic_cast<CBaseChildFrame*>(window)) frame->CloseWithoutAsking();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Opens the server's window of that name; true when the active window is then one of it.
  bool OpenServerView(CAdminDoc& doc, CKernelData* server, const std::string& name) {
    doc.OpenServerView(server, name);
    auto* frame = dynamic_cast<CGatekeeperChildFrame*>(area.activeSubWindow());
    return frame && frame->GetKernelData() == server;
  }

  CDocManager manager;
  QMdiArea area;
  RecordingViewHost host;
  IConsoleViewHost* previous = nullptr;
};

}  // namespace viewhost
