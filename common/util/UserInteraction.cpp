/*
 * Routes user-interface requests to an installed implementation or, while there is none, to a
 * silent one that answers at once. UserInteraction() reads an atomic pointer on each call, so a
 * replacement takes effect from the next call. The silent one still starts real programs.
 */
#include "util/UserInteraction.h"

#include "trace/DebugTrace.h"

#include <atomic>
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

int DefaultMessageBoxAnswer(unsigned flags) {
  // Rows follow the button type, columns the default button; rows with fewer than three buttons
  // repeat their last one. MB_YESNO with MB_DEFBUTTON2 is 0x104: row 4, column 1, so IDNO.
  static const int kAnswers[][3] = {
      {IDOK, IDOK, IDOK},      {IDOK, IDCANCEL, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE},
      {IDYES, IDNO, IDCANCEL}, {IDYES, IDNO, IDNO},        {IDRETRY, IDCANCEL, IDCANCEL},
  };
  const unsigned type = flags & MB_TYPEMASK;
  const unsigned def = (flags & MB_DEFMASK) >> 8;
  if (type >= std::size(kAnswers) || def > 2) return IDOK;
  return kAnswers[type][def];
}

namespace {

// Without a GUI: message boxes are traced and answered with their default button, the
// cursor and the beep do nothing, programs are started directly.
class SilentUserInteraction : public IUserInteraction {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    dbg_Print(DBG_WARN, "Message box \"%s\": %s\n", caption.c_str(), text.c_str());
    return DefaultMessageBoxAnswer(flags);
  }
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void Beep(unsigned) override {}
  bool StartProcess(const std::vector<std::string>& argv,
                    const std::string& workingDirectory) override {
    if (argv.empty() || argv[0].empty()) {
      errno = EINVAL;
      return false;
    }
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    // The argument list must end with a null pointer; the others point into argv, which outlives
    // the call.
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!workingDirectory.empty()) {
      posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
    }
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      dbg_Print(DBG_ERROR, "StartProcess %s failed (%d)\n", argv[0].c_str(), rc);
      // posix_spawnp returns its error instead of setting errno. It is stored after the trace
      // call, which might change errno.
      errno = rc;
      return false;
    }
    // Reap the child when it ends so that it does not linger as a zombie.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return true;
  }
};

SilentUserInteraction g_silent;
std::atomic<IUserInteraction*> g_installed{nullptr};

}  // namespace

IUserInteraction& UserInteraction() {
  IUserInteraction* installed = g_installed.load();
  return installed ? *installed : g_silent;
}

IUserInteraction* SetUserInteraction(IUserInteraction* implementation) {
  // The swap is atomic, so the caller gets exactly the pointer it replaced and can put it back
  // later.
  return g_installed.exchange(implementation);
}
