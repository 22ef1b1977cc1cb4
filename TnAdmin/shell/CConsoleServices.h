#pragma once

// What the documents call on while the console runs, installed for the life of one object:
// server messages handed over to the GUI thread, message boxes, the password store, the
// clipboard, the document dialogs and the node operations. The console's main and its start-up
// probe share it.

#include "CAdminDoc.h"
#include "CConsoleUserInteraction.h"
#include "CKeychainPasswordStore.h"
#include "CQtDocumentClipboard.h"
#include "CQtOutsideServices.h"
#include "CShellNodeDialogs.h"
#include "QtDocumentDialogs.h"
#include "QtServerHandOver.h"

class CConsoleServices {
 public:
  CConsoleServices() {
    CAdminDoc::SetPasswordStore(&m_passwords);
    CAdminDoc::SetClipboard(&m_clipboard);
    m_previousDialogs = SetDocumentDialogs(&m_dialogs);
  }
  ~CConsoleServices() {
    SetDocumentDialogs(m_previousDialogs);
    CAdminDoc::SetPasswordStore(nullptr);
    CAdminDoc::SetClipboard(nullptr);
  }
  CConsoleServices(const CConsoleServices&) = delete;
  CConsoleServices& operator=(const CConsoleServices&) = delete;

 private:
  CQtServerHandOver m_handOver;
  CConsoleUserInteraction m_interaction;
  CKeychainPasswordStore m_passwords;
  CQtDocumentClipboard m_clipboard;
  QtDocumentDialogs m_dialogs;
  CShellNodeDialogs m_nodeDialogs;
  CQtOutsideServices m_outside;
  IDocumentDialogs* m_previousDialogs = nullptr;
};
