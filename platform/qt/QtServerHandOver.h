#pragma once

// Hands received server messages to the GUI thread: each connection gets a hidden
// context object living on the GUI thread ("XRSrvrMsgMrshl" + server address), and every
// queued message wakes the GUI thread with a queued invocation on it that dispatches the
// connection's oldest handed-over message. Deleting the context (when the connection
// stops) drops wake-ups still waiting.

#include "link/ServerHandOver.h"

class CQtServerHandOver : public IServerHandOverFactory {
 public:
  // Installs itself as the process's hand-over for its lifetime (the application owns it).
  CQtServerHandOver();
  ~CQtServerHandOver() override;
  CQtServerHandOver(const CQtServerHandOver&) = delete;
  CQtServerHandOver& operator=(const CQtServerHandOver&) = delete;

  std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection& connection) override;

 private:
  IServerHandOverFactory* m_previous = nullptr;
};

// Once the last modal dialog has closed: re-posts the wake-ups put aside while it was open,
// then hands the held messages over (ReplayDeferredMessages). Everything runs later from the
// event loop, never inside the caller (which may be a handler that just closed its box).
// GUI thread.
void ResumeServerMessages();
