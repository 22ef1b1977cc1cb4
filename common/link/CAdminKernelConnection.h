#pragma once

// The console's connection: while a modal dialog is open, received messages are held
// back instead of being handed to the GUI thread, and ReplayDeferredMessages hands them
// over in arrival order once the last modal dialog has closed. The GUI reports its modal
// dialogs through ModalDialogOpened / ModalDialogClosed (one place in the Qt layer).

#include "link/CKernelConnection.h"

#include <vector>

class CAdminKernelConnection : public CKernelConnection {
 public:
  CAdminKernelConnection(const std::string& serverAddress, CXRSockMgr* manager);
  ~CAdminKernelConnection() override;

  // A modal dialog opens; messages are held from now on.
  static void ModalDialogOpened();
  // A modal dialog closed; true when it was the last one (the caller then replays).
  static bool ModalDialogClosed();
  static bool IsModalDialogOpen();

  size_t GetHeldCount() const;

 protected:
  void PostToGuiThread(MsgPosition position) override;

 private:
  friend void ReplayDeferredMessages();
  std::vector<MsgPosition> m_held;  // guarded by the process-wide held-message lock
};

// Hands every held message over, connections in the order they first held one, each
// connection's messages in arrival order. GUI thread.
void ReplayDeferredMessages();
