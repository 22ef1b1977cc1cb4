#pragma once

// The login dialog (template 654): network address with its history, port, user name and
// password. Only the scrambled password leaves it; the typed one is wiped from the edit and
// from the dialog as soon as it is scrambled.

#include "CExchangeDialog.h"
#include "CFilterEdit.h"
#include "CXRIPCombo.h"
#include "ILoginPrompt.h"

#include <cstdint>
#include <string>

class CAdminDoc;
class CAdminKernelConnection;
class CKernelData;

// Control ids of template 654.
constexpr int IDC_LOGIN_ADDRESS = 2091;
constexpr int IDC_LOGIN_USER = 2003;
constexpr int IDC_LOGIN_PASSWORD = 2001;
constexpr int IDC_LOGIN_SAVE = 2306;
constexpr int IDC_LOGIN_PORT = 2114;
constexpr int IDC_LOGIN_HELP = 57670;
constexpr int IDD_KERNEL_LOGIN = 654;

class CKernelLoginDlg : public CExchangeDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxUserName = 32;
  static constexpr size_t kMaxScrambled = 128;
  static constexpr const char* kHistorySection = "MRU Management Servers";

  // server: null for a new server, whose connection (when given) shows the proposed address.
  CKernelLoginDlg(bool wrongPassword, CAdminDoc* document, CKernelData* server,
                  QWidget* parent = nullptr, CAdminKernelConnection* newConnection = nullptr);

  // Builds the controls and runs OnInitDialog; call once before showing.
  void Create();
  void accept() override;

  // Filled after Login.
  std::string m_address;
  unsigned m_port = 26505;
  std::string m_userName;
  std::string m_scrambledPassword;
  int m_save = 0;

  // Whether OnInitDialog put the focus on the password edit itself.
  bool SetFocusToPassword() const { return m_focusPassword; }
  CXRIPCombo& AddressCombo() { return m_addressCombo; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  bool m_wrongPassword;
  CAdminDoc* m_document;
  CKernelData* m_server;
  CAdminKernelConnection* m_connection;
  CXRIPCombo m_addressCombo;
  CFilterEdit m_portEdit;
  bool m_focusPassword = false;
};

// The console's login prompt: shows CKernelLoginDlg modally.
class CKernelLoginPrompt : public ILoginPrompt {
 public:
  bool PromptLogin(CAdminDoc& document, CKernelData* server, CAdminKernelConnection* connection,
                   bool wrongPassword, CLoginPromptResult& result) override;
};
