#pragma once

// Helpers of the install service's tests: a scripted logon, requests on the service's
// socket and folders only root may change.

#include "ChildProgram.h"
#include "ISULogon.h"
#include "SUWardenSettings.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace zlmtest {

// Sends one message to the service's socket; the connect's or send's errno (0 when sent).
inline int SendRequest(const std::string& path, const std::string& bytes) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  int error = 0;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    error = errno;
  else if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
    error = errno;
  close(fd);
  return error;
}

// Accepts the account the test runs as with one password.
class FakeLogon : public ISULogon {
 public:
  struct Record {
    int opened = 0;
    int closed = 0;
    std::string requestingUser;
  };
  FakeLogon(std::string password, Record* record)
      : m_password(std::move(password)), m_record(record) {}
  bool Open(const std::string& user, std::string& password, const std::string& requestingUser,
            SULogonFailure& failure) override {
    ++m_record->opened;
    m_record->requestingUser = requestingUser;
    const bool ok = user == CurrentUserName() && password == m_password;
    password.assign(password.size(), '\0');
    if (!ok) failure = {"In LogonUser", 7, "Authentication failure"};
    return ok;
  }
  std::string UserName() const override { return CurrentUserName(); }
  std::vector<std::string> Environment() const override { return {"FAKE_SESSION=1"}; }
  void Close() override { ++m_record->closed; }

 private:
  std::string m_password;
  Record* m_record;
};

// A fresh folder whose path, from "/" down, only root may change: where the service accepts
// its agent. Below the build tree; removed when the object goes.
class RootOnlyFolder {
 public:
  RootOnlyFolder() {
    std::string pattern = std::string(WARDEN_TEST_SAFE_ROOT) + "/run-XXXXXX";
    std::filesystem::create_directories(WARDEN_TEST_SAFE_ROOT);
    if (mkdtemp(pattern.data())) {
      path = pattern;
      chmod(path.c_str(), 0755);
    }
  }
  ~RootOnlyFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  RootOnlyFolder(const RootOnlyFolder&) = delete;
  RootOnlyFolder& operator=(const RootOnlyFolder&) = delete;

  std::string path;
};

}  // namespace zlmtest
