#pragma once

// The frame of a per-server window (the table views, the event log, the web view): it
// belongs to one server, registers with it so that the server's hints reach it, shows the
// server in its title, and closes itself when the server is removed or the administrator's
// level drops to 1 or less.

#include "CConsoleChildFrame.h"
#include "IDocumentUpdateTarget.h"

#include <string>

class CKernelData;

class CGatekeeperChildFrame : public CConsoleChildFrame, public IDocumentUpdateTarget {
  Q_OBJECT

 public:
  // kind: the template's resource id, which also chooses the frame's own title.
  CGatekeeperChildFrame(CDocTemplate* tpl, CDocument* doc, unsigned kind,
                        QWidget* parent = nullptr);
  ~CGatekeeperChildFrame() override;

  // Binds the frame to its server and attaches it there (once); a table view in the frame
  // shows that server.
  void SetKernelData(CKernelData* server) override;
  CKernelData* GetKernelData() const { return m_server; }
  const std::string& GetTitle() const { return m_title; }
  bool SelectRecord(const std::string& key) override;

  void OnDocumentUpdate(int hint, CKernelData* server) override;
  // The document's title, then " - " name " (" address ")" when bound, then " - " title.
  void UpdateFrameTitle();

  // The frame's title string by template id (403, 404, 406 to 410); 0 for others.
  static unsigned TitleIdOf(unsigned templateId);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Detach();

  std::string m_title;
  CKernelData* m_server = nullptr;
};
