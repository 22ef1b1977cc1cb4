#pragma once

// Starts a program as another user: logs the user on, starts the program in that user's own
// session with a clean environment, and waits for it to end.

#include "ISULogon.h"
#include "SUWardenSettings.h"

#include <sys/types.h>

#include <string>
#include <vector>

class SUImpersonate {
 public:
  SUImpersonate(std::string user, std::string password, std::string domain);
  virtual ~SUImpersonate();
  SUImpersonate(const SUImpersonate&) = delete;
  SUImpersonate& operator=(const SUImpersonate&) = delete;

  void SetLogon(ISULogon* logon) { m_logon = logon; }
  // Who asked for the start (the pipe's peer), for the logon's records.
  void SetRequestingUser(const std::string& user) { m_requestingUser = user; }
  // The registry root handed to the started program ("" for none).
  void SetRegistryRoot(const std::string& root) { m_registryRoot = root; }
  // Text the started program reads once from descriptor SUWardenSettings::kSecretsDescriptor
  // (named in its environment): secrets stay off its command line and environment.
  void SetSecrets(const std::string& text);

  // True when the program was started (and has ended). `arguments` follow the program.
  bool StartInteractiveClientProcess(const std::string& program,
                                     const std::vector<std::string>& arguments);
  // The started program's exit status (waitpid's), after a successful start.
  int ExitStatus() const { return m_status; }
  // The error number of the step that failed (PAM's result for the logon, errno otherwise).
  int LastError() const { return m_lastError; }

 protected:
  // Called once with the text of the step that failed, its error number (PAM's result for
  // the logon, errno otherwise) and that error's text.
  virtual void OnFailure(const std::string& step, int error, const std::string& detail);

 private:
  void Fail(const std::string& step, int error, const std::string& detail);
  std::vector<std::string> CleanEnvironment(const std::string& name, const std::string& home,
                                            const std::string& shell) const;

  std::string m_user;
  std::string m_password;
  std::string m_domain;
  std::string m_requestingUser;
  std::string m_registryRoot;
  std::string m_secrets;
  ISULogon* m_logon = nullptr;
  int m_status = 0;
  int m_lastError = 0;
};
