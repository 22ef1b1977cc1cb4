#pragma once

// How the document asks the user for a login: the console shows its login dialog
// (CKernelLoginDlg); tests answer without widgets. Only the scrambled password comes back.

#include <cstdint>
#include <string>

class CAdminDoc;
class CKernelData;
class CAdminKernelConnection;

struct CLoginPromptResult {
  std::string address;
  uint32_t port = 26505;
  std::string userName;
  std::string scrambledPassword;  // empty when none
  bool remember = false;          // the dialog's save flag
};

class ILoginPrompt {
 public:
  virtual ~ILoginPrompt() = default;
  // Shows the login dialog for the server (null for a new server, whose connection is given
  // so that its proposed address shows); wrongPassword opens it in its ask-again form.
  // True on Login (result filled), false on Cancel.
  virtual bool PromptLogin(CAdminDoc& document, CKernelData* server,
                           CAdminKernelConnection* connection, bool wrongPassword,
                           CLoginPromptResult& result) = 0;
};
