#pragma once

// One user's logon for the install service: authentication, account check, credentials and
// session (PAM in the service, a fake in tests).

#include <string>
#include <vector>

// Why a logon failed: the step's text, and the logon's own result with its text.
struct SULogonFailure {
  std::string step;  // "In LogonUser", "In LogonUser - account", ...
  int code = 0;      // PAM's result
  std::string text;  // PAM's text for it
};

class ISULogon {
 public:
  virtual ~ISULogon() = default;

  // Authenticates `user` (asked for by `requestingUser`) and opens the session. The password
  // is wiped once used. False on failure, with `failure` filled in.
  virtual bool Open(const std::string& user, std::string& password,
                    const std::string& requestingUser, SULogonFailure& failure) = 0;
  // The account the logon settled on (it may map the name it was given).
  virtual std::string UserName() const = 0;
  // Variables the session adds to the started program's environment ("NAME=value").
  virtual std::vector<std::string> Environment() const = 0;
  // Closes the session and deletes the credentials; safe to call when Open failed.
  virtual void Close() = 0;
};
