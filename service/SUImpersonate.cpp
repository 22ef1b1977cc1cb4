/*
 * Logs a user on, forks a child that takes on that user's ids and executes the program, and blocks
 * until the program has ended. The parent prepares what needs memory before the fork: the account,
 * the environment and the argument arrays. Two pipes join the sides: one already holds the secrets
 * for the program, the other brings back the error number when Become fails. The logon must be set
 * first and stays open as long as the program runs.
 */
#include "SUImpersonate.h"

#include "trace/DebugTrace.h"
#include "scrambler/Scrambler.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kTraceModule = 1;  // "SUIMP"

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
  // The passwd fields point into the local buffer, so they are copied out before it goes away.
  account.name = found->pw_name;
  account.uid = found->pw_uid;
  account.gid = found->pw_gid;
  account.home = found->pw_dir ? found->pw_dir : "/";
  account.shell = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
  // Room for 64 groups at first. For a user in 80, getgrouplist returns -1 and sets count to 80,
  // so the second call fits; the last resize cuts unused entries.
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

// Closes every descriptor from `lowest` up but `keep`. In the child: system calls only.
void CloseFrom(int lowest, int keep) {
  auto closeRange = [](unsigned first, unsigned last) {
    if (first > last) return;
    if (close_range(first, last, 0) == 0 || errno != ENOSYS) return;
    rlimit limit{};
    const unsigned top = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                             ? unsigned(std::min<rlim_t>(limit.rlim_cur, 1u << 20))
                             : 65536u;
    // Used where the kernel lacks close_range. top ends the loop, since last can be the highest
    // unsigned value.
    for (unsigned fd = first; fd <= last && fd < top; ++fd) close(int(fd));
  };
  // With lowest 4 and keep 9 this closes 4 to 8 and everything from 10 up. With keep equal to
  // lowest the first range is empty and is skipped.
  if (keep >= lowest) {
    closeRange(unsigned(lowest), unsigned(keep) - 1);
    closeRange(unsigned(keep) + 1, ~0u);
  } else {
    closeRange(unsigned(lowest), ~0u);
  }
}

// In the child between fork and exec: only async-signal-safe calls.
[[noreturn]] void Become(const Account& account, const char* program, char* const* argv,
                         char* const* envp, int report, int secrets) {
  // exec keeps the signal mask, so one inherited from the service could leave signals blocked in
  // the program.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int error = 0;
  // Only 0 to 2 and the secrets reach the program: whatever else the service or a library
  // of its own holds open stays behind, close-on-exec or not.
  const int target = SUWardenSettings::kSecretsDescriptor;
  const int lowest = secrets >= 0 ? target + 1 : target;
  // The dup2 onto target must not overwrite the report pipe, so a low one moves up first. The copy
  // keeps close-on-exec, by which the parent sees that exec worked.
  if (report < lowest) {
    const int moved = fcntl(report, F_DUPFD_CLOEXEC, lowest);
    if (moved < 0) _exit(127);
    report = moved;
  }
  if (secrets >= 0) {
    // dup2 gives a copy without close-on-exec. When the pipe already sits at target, dup2 would
    // change nothing, so the flag is cleared instead.
    if (secrets == target ? fcntl(target, F_SETFD, 0) != 0 : dup2(secrets, target) < 0)
      error = errno;
  }
  CloseFrom(lowest, report);
  // setgroups needs privilege, so a service already running as the account skips it unless it is
  // root. Root sets the list even for itself.
  const bool same = geteuid() == account.uid && getuid() == account.uid;
  if (!error && (!same || geteuid() == 0)) {
    if (setgroups(account.groups.size(), account.groups.data()) != 0) error = errno;
  }
  // Groups come before the user id: once setuid has given up root, the process may no longer
  // change them.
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

SUImpersonate::~SUImpersonate() {
  WipeSecret(m_password);
  WipeSecret(m_secrets);
}

void SUImpersonate::SetSecrets(const std::string& text) {
  WipeSecret(m_secrets);
  m_secrets = text;
}

// The number is stored before the callback, so an override can already read LastError.
void SUImpersonate::Fail(const std::string& step, int error, const std::string& detail) {
  m_lastError = error;
  OnFailure(step, error, detail);
}

void SUImpersonate::OnFailure(const std::string& step, int error, const std::string& detail) {
  std::printf("%s: %s (%d)\n", step.c_str(), detail.c_str(), error);
}

// Starts from the logon's variables, not the service's own environment; the fixed entries replace
// those of the same name.
std::vector<std::string> SUImpersonate::CleanEnvironment(const std::string& name,
                                                         const std::string& home,
                                                         const std::string& shell) const {
  std::vector<std::string> list;
  if (m_logon) list = m_logon->Environment();
  auto put = [&list](const std::string& key, const std::string& value) {
    // The "=" is part of the comparison, so USER does not match "USERNAME=x".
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
  if (!m_secrets.empty())
    put(SUWardenSettings::kSecretsVariable, std::to_string(SUWardenSettings::kSecretsDescriptor));
  return list;
}

bool SUImpersonate::StartInteractiveClientProcess(const std::string& program,
                                                  const std::vector<std::string>& arguments) {
  dbg_PrintModule(kTraceModule, 4, "SUImpersonate::StartInteractiveClientProcess\n");
  dbg_PrintModule(kTraceModule, 5, "user=%s domain=%s\n", m_user.c_str(), m_domain.c_str());
  if (!m_domain.empty())
    dbg_PrintModule(kTraceModule, 5, "the domain is not used for a local logon\n");
  if (!m_logon) {
    Fail("In LogonUser", EINVAL, std::strerror(EINVAL));
    return false;
  }
  SULogonFailure failure;
  if (!m_logon->Open(m_user, m_password, m_requestingUser, failure)) {
    WipeSecret(m_password);
    m_logon->Close();
    Fail(failure.step.empty() ? "In LogonUser" : failure.step, failure.code, failure.text);
    return false;
  }
  WipeSecret(m_password);
  bool started = false;
  Account account;
  // The logon may have mapped the name, and the ids must belong to the account it settled on.
  const std::string name = m_logon->UserName().empty() ? m_user : m_logon->UserName();
  if (!LookUp(name, account)) {
    Fail("In GetLogonSID", ENOENT, std::strerror(ENOENT));
  } else if (program.empty() || program[0] != '/') {
    Fail("In CreateProcessAsUser", ENOENT, std::strerror(ENOENT));
  } else {
    std::vector<std::string> environment =
        CleanEnvironment(account.name, account.home, account.shell);
    std::vector<std::string> argvText;
    argvText.push_back(program);
    argvText.insert(argvText.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    // Both arrays point into the strings of argvText and environment, which must stay unchanged
    // until the child has executed.
    for (std::string& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    dbg_PrintModule(kTraceModule, 6, "process=%s\n", program.c_str());
    dbg_PrintModule(kTraceModule, 5, "CreateProcessAsUser being called\n");
    int report[2] = {-1, -1};
    int secrets[2] = {-1, -1};
    int error = 0;
    // The secrets wait in a pipe the program reads once (a request is far below its size).
    if (!m_secrets.empty()) {
      if (pipe2(secrets, O_CLOEXEC) != 0 ||
          write(secrets[1], m_secrets.data(), m_secrets.size()) != ssize_t(m_secrets.size()))
        error = errno ? errno : EIO;
      // With the write end closed, the program meets the end of the pipe right after the secrets.
      if (secrets[1] >= 0) close(secrets[1]);
    }
    pid_t child = -1;
    if (error == 0 && pipe2(report, O_CLOEXEC) == 0) {
      child = fork();
      if (child == 0) {
        close(report[0]);
        Become(account, program.c_str(), argv.data(), envp.data(), report[1], secrets[0]);
      }
      // The parent's own write end must go, or the read below would never see the pipe close.
      close(report[1]);
    }
    if (secrets[0] >= 0) close(secrets[0]);
    if (child > 0) {
      // Closed by exec (nothing to read) or the child's failure code.
      ssize_t n;
      // A child that fails with ENOENT sends the number 2; it is then reaped like any other and
      // the start is reported as failed with 2.
      do n = read(report[0], &error, sizeof error);
      while (n < 0 && errno == EINTR);
      if (n != sizeof error) error = 0;
      close(report[0]);
      pid_t done;
      // Retried after a signal, so stopping the service does not end the session under a running
      // program.
      do done = waitpid(child, &m_status, 0);
      while (done < 0 && errno == EINTR);
    } else {
      if (error == 0) error = errno ? errno : EAGAIN;
      if (child < 0 && report[0] >= 0) close(report[0]);
    }
    if (child <= 0 || error != 0) {
      errno = error;
      Fail("In CreateProcessAsUser", error, std::strerror(error));
    } else {
      dbg_PrintModule(kTraceModule, 5, "CreateProcessAsUser succeded\n");
      started = true;
    }
  }
  m_logon->Close();
  return started;
}
