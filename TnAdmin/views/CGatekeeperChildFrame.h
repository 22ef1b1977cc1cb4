#pragma once

// The frame of a per-server window (the table views): it belongs to one server, registers
// with it so that the server's hints reach it, shows the server in its title, and closes
// itself when the server is removed or the administrator's level drops to 1 or less.

#include "CBaseChildFrame.h"
#include "IDocumentUpdateTarget.h"

#include <string>

class CKernelData;

class CGatekeeperChildFrame : public CBaseChildFrame, public IDocumentUpdateTarget {
  Q_OBJECT

 public:
  // titleId: the string of the window's own title.
  CGatekeeperChildFrame(CDocTemplate* tpl, CDocument* doc, unsigned titleId,
                        QWidget* parent = nullptr);
  ~CGatekeeperChildFrame() override;

  // Binds the frame to its server and attaches it there (once).
  void SetKernelData(CKernelData* server);
  CKernelData* GetKernelData() const { return m_server; }
  const std::string& GetTitle() const { return m_title; }

  void OnDocumentUpdate(int hint, CKernelData* server) override;
  // The document's title, then " - " name " (" address ")" when bound, then " - " title.
  void UpdateFrameTitle();

  // The frame's title string and template of a per-server window by template id (403, 406,
  // 408, 409, 410); 0 for others.
  static unsigned TitleIdOf(unsigned templateId);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Detach();

  std::string m_title;
  CKernelData* m_server = nullptr;
};
