#pragma once

// The console's windows as the document sees them: the document finds, activates and opens
// its frames through these, and the GUI installs the host that makes them. No widgets here.

#include <cstdint>
#include <string>
#include <vector>

class CAdminDoc;
class CDocTemplate;
class CKernelData;

// Frame kinds are the resource ids of the templates that make them.
constexpr unsigned IDR_FRAME_MAIN_VIEW = 402;
constexpr unsigned IDR_FRAME_LOGIN_STATUS = 403;
constexpr unsigned IDR_FRAME_SYSTEM_LOGGING = 404;
constexpr unsigned IDR_FRAME_NODE_STATUS = 405;
constexpr unsigned IDR_FRAME_LDAP_SERVERS = 406;
constexpr unsigned IDR_FRAME_WEB_BROWSER = 407;
constexpr unsigned IDR_FRAME_MITEL_PBX = 408;
constexpr unsigned IDR_FRAME_SONORA = 409;
constexpr unsigned IDR_FRAME_PARAPET_SERVERS = 410;

// One MDI child frame of the document.
class IConsoleFrame {
 public:
  virtual ~IConsoleFrame() = default;
  // The template that made it; the PBX frame of both PBX kinds tells them apart this way.
  virtual unsigned GetFrameKind() const = 0;
  // To the top, focused, restored when minimised.
  virtual void ActivateFrame() = 0;
  // Per-server frames store the server and attach themselves to it; others ignore it.
  virtual void SetKernelData(CKernelData* server) = 0;
  // The template's initial update of the frame's views; shown when visible.
  virtual void InitialUpdateFrame(bool visible) = 0;
  // Selects the record with that packed key in the frame's table view; false when the frame
  // shows no table or the table has no such record.
  virtual bool SelectRecord(const std::string& key) = 0;
};

// What the application installs.
class IConsoleViewHost {
 public:
  virtual ~IConsoleViewHost() = default;
  // The application's document templates, in the order they were added.
  virtual std::vector<CDocTemplate*> GetDocTemplates() const = 0;
  // A new frame of the template for the document, not shown yet (null when none is made).
  // pbxKind: 0 Mitel, 1 Sonora, for the PBX frames.
  virtual IConsoleFrame* CreateNewFrame(CDocTemplate& tpl, CAdminDoc& doc, int pbxKind) = 0;
  // The active child frame, or null.
  virtual IConsoleFrame* GetActiveFrame() = 0;
  // Posts a command to the main window (it runs after the current one).
  virtual void PostMainWindowCommand(unsigned id) = 0;
  // The software-update wizard of the server, modal.
  virtual void RunSoftwareUpdateWizard(const std::string& caption, CKernelData* server) = 0;
};
