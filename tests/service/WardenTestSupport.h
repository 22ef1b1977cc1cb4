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
// its agent. Below the build tree when that is root's alone, else under /run or /var/lib (a
// checkout under /tmp has a folder anyone may write above it); removed when the object goes.
class RootOnlyFolder {
 public:
  RootOnlyFolder() {
    for (const std::string base :
         {std::string(WARDEN_TEST_SAFE_ROOT), std::string("/run/zlm-warden-tests"),
          std::string("/var/lib/zlm-warden-tests")}) {
      std::error_code ignored;
      std::filesystem::create_directories(base, ignored);
      std::string pattern = base + "/run-XXXXXX";
      if (!mkdtemp(pattern.data())) continue;
      chmod(pattern.c_str(), 0755);
      if (RootsAllTheWay(pattern)) {
        path = pattern;
        return;
      }
      std::filesystem::remove(pattern, ignored);
    }
  }
  ~RootOnlyFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  RootOnlyFolder(const RootOnlyFolder&) = delete;
  RootOnlyFolder& operator=(const RootOnlyFolder&) = delete;

  std::string path;

 private:
  static bool RootsAllTheWay(const std::string& folder) {
    struct stat st {};
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
      const std::string prefix = end == std::string::npos ? folder : folder.substr(0, end);
      if (lstat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0 ||
          (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return false;
      if (end == std::string::npos) return true;
    }
  }
};

}  // namespace zlmtest
