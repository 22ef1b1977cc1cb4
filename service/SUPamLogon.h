#pragma once

// The logon through PAM, in util-linux su's order: start, PAM_RUSER, authenticate, account,
// credentials, session.

#include "ISULogon.h"

#include <string>
#include <vector>

struct pam_handle;

class SUPamLogon : public ISULogon {
 public:
  // An empty folder uses the system's PAM configuration.
  explicit SUPamLogon(std::string service, std::string configFolder = std::string());
  ~SUPamLogon() override;

  bool Open(const std::string& user, std::string& password, const std::string& requestingUser,
            SULogonFailure& failure) override;
  std::string UserName() const override;
  std::vector<std::string> Environment() const override;
  void Close() override;

 private:
  static int Converse(int count, const struct pam_message** messages,
                      struct pam_response** responses, void* context);
  bool Fail(int result, const char* step, SULogonFailure& failure);

  std::string m_service;
  std::string m_configFolder;
  std::string m_password;
  pam_handle* m_handle = nullptr;
  bool m_credentials = false;
  bool m_session = false;
  int m_last = 0;
};
