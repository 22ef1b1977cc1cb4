#include "SUImpersonate.h"

#include "trace/DebugTrace.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTraceModule = 1;  // "SUIMP"

void Wipe(std::string& text) {
  volatile char* p = text.data();
  for (size_t i = 0; i < text.size(); ++i) p[i] = '\0';
  text.clear();
}

struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
  std::string home;
  std::string shell;
  std::vector<gid_t> groups;
};

bool LookUp(const std::string& user, Account& account) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
    return false;
  account.name = found->pw_name;
  account.uid = found->pw_uid;
  account.gid = found->pw_gid;
  account.home = found->pw_dir ? found->pw_dir : "/";
  account.shell = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
  int count = 64;
  account.groups.resize(size_t(count));
  if (getgrouplist(account.name.c_str(), account.gid, account.groups.data(), &count) < 0) {
    account.groups.resize(size_t(count));
    if (getgrouplist(account.name.c_str(), account.gid, account.groups.data(), &count) < 0)
      return false;
  }
  account.groups.resize(size_t(count));
  return true;
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void Become(const Account& account, const char* program, char* const* argv,
                         char* const* envp, int report) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = 0;
  const bool same = geteuid() == account.uid && getuid() == account.uid;
  if (!same || geteuid() == 0) {
    if (setgroups(account.groups.size(), account.groups.data()) != 0) error = errno;
  }
  if (!error && setgid(account.gid) != 0) error = errno;
  if (!error && setuid(account.uid) != 0) error = errno;
  // Each step checked: no way back to the service's ids.
  if (!error && (getuid() != account.uid || geteuid() != account.uid || getgid() != account.gid ||
                 getegid() != account.gid))
    error = EPERM;
  if (!error && account.uid != 0 && setuid(0) == 0) error = EPERM;
  if (!error) {
    setsid();
    if (chdir(account.home.c_str()) != 0 && chdir("/") != 0) error = errno;
  }
  if (!error) {
    execve(program, argv, envp);
    error = errno;
  }
  (void)!write(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

SUImpersonate::SUImpersonate(std::string user, std::string password, std::string domain)
    : m_user(std::move(user)), m_password(std::move(password)), m_domain(std::move(domain)) {}

SUImpersonate::~SUImpersonate() { Wipe(m_password); }

void SUImpersonate::OnFailure(const std::string& step) { std::printf("%s\n", step.c_str()); }

std::vector<std::string> SUImpersonate::CleanEnvironment(const std::string& name,
                                                         const std::string& home,
                                                         const std::string& shell) const {
  std::vector<std::string> list;
  if (m_logon) list = m_logon->Environment();
  auto put = [&list](const std::string& key, const std::string& value) {
    for (std::string& entry : list)
      if (entry.compare(0, key.size() + 1, key + "=") == 0) {
        entry = key + "=" + value;
        return;
      }
    list.push_back(key + "=" + value);
  };
  put("HOME", home);
  put("USER", name);
  put("LOGNAME", name);
  put("SHELL", shell);
  put("PATH", "/usr/local/bin:/usr/bin:/bin");
  if (!m_registryRoot.empty()) put("ZLM_REGISTRY_ROOT", m_registryRoot);
  return list;
}

bool SUImpersonate::StartInteractiveClientProcess(const std::string& program,
                                                  const std::vector<std::string>& arguments) {
  dbg_PrintModule(kTraceModule, 4, "SUImpersonate::StartInteractiveClientProcess\n");
  dbg_PrintModule(kTraceModule, 5, "user=%s domain=%s\n", m_user.c_str(), m_domain.c_str());
  if (!m_domain.empty())
    dbg_PrintModule(kTraceModule, 5, "the domain is not used for a local logon\n");
  if (!m_logon) {
    OnFailure("In LogonUser");
    return false;
  }
  std::string step;
  if (!m_logon->Open(m_user, m_password, m_requestingUser, step)) {
    Wipe(m_password);
    m_logon->Close();
    OnFailure(step);
    return false;
  }
  Wipe(m_password);
  bool started = false;
  Account account;
  const std::string name = m_logon->UserName().empty() ? m_user : m_logon->UserName();
  if (!LookUp(name, account)) {
    OnFailure("In GetLogonSID");
  } else if (program.empty() || program[0] != '/') {
    OnFailure("In CreateProcessAsUser");
  } else {
    std::vector<std::string> environment =
        CleanEnvironment(account.name, account.home, account.shell);
    std::vector<std::string> argvText;
    argvText.push_back(program);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    dbg_PrintModule(kTraceModule, 6, "process=%s\n", program.c_str());
    dbg_PrintModule(kTraceModule, 5, "CreateProcessAsUser being called\n");
    int report[2] = {-1, -1};
    pid_t child = -1;
    if (pipe2(report, O_CLOEXEC) == 0) {
      child = fork();
      if (child == 0) {
        close(report[0]);
        Become(account, program.c_str(), argv.data(), envp.data(), report[1]);
      }
      close(report[1]);
    }
    int error = 0;
    if (child > 0) {
      // Closed by exec (nothing to read) or the child's failure code.
      ssize_t n;
      do n = read(report[0], &error, sizeof error);
      while (n < 0 && errno == EINTR);
      if (n != sizeof error) error = 0;
      close(report[0]);
      pid_t done;
      do done = waitpid(child, &m_status, 0);
      while (done < 0 && errno == EINTR);
    } else {
      error = errno ? errno : EAGAIN;
      if (child < 0 && report[0] >= 0) close(report[0]);
    }
    if (child <= 0 || error != 0) {
      errno = error;
      OnFailure("In CreateProcessAsUser");
    } else {
      dbg_PrintModule(kTraceModule, 5, "CreateProcessAsUser succeded\n");
      started = true;
    }
  }
  m_logon->Close();
  return started;
}
