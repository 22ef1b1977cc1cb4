#pragma once

// The update agent's one run: hand the option list to the install service, or copy the
// installer into a private folder, run it and report its result to the server.

#include "ICopyProgressSink.h"
#include "SUCommandLine.h"
#include "SUCourierProgress.h"
#include "SUWardenSettings.h"
#include "SUlog.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class SUCopy;
class SU_ZLM;

enum SUEventCode : int32_t {
  EVT_SU_LOGIN = 20001,
  EVT_SU_HANDOFF = 20002,
  EVT_SU_INSTALL = 20003,
  EVT_SU_COPY = 20004,
  EVT_SU_SHUTDOWN = 20005,
};

// The run's waits; tests shorten them.
struct SUCourierWaits {
  std::chrono::milliseconds copyCompletion{30000};
  std::chrono::milliseconds install{20 * 60 * 1000};
  std::chrono::milliseconds step{1000};
};

class SUCourierApp : public ICopyProgressSink {
 public:
  static constexpr unsigned kCopyMessage = 1024;  // WM_USER
  static constexpr const char* kUpdateIpKey = "SOFTWARE\\tolvan\\UpdateIP";
  static constexpr const char* kUpdateStatusKey = "SOFTWARE\\tolvan\\UpdateStatus";

  SUCourierApp();
  ~SUCourierApp() override;
  SUCourierApp(const SUCourierApp&) = delete;
  SUCourierApp& operator=(const SUCourierApp&) = delete;

  void SetProgress(ISUCourierProgress* progress) { m_progress = progress ? progress : &m_none; }
  void SetWaits(const SUCourierWaits& waits) { m_waits = waits; }
  void SetProgramPath(const std::string& path) { m_programPath = path; }
  void SetServiceSettings(const SUWardenSettings& settings) { m_service = settings; }
  // Makes the copy object in place of the share or FTP copy (tests).
  using CopyFactory = std::function<std::unique_ptr<SUCopy>(const SUCommandLine&)>;
  void SetCopyFactory(CopyFactory factory) { m_copyFactory = std::move(factory); }

  // Reads the options and blanks the arguments at once, so that the process list does not
  // show them, then reads the passwords the install service hands over on a descriptor.
  // InitInstance does it when the program has not.
  void TakeArguments(int argc, char** argv);
  // Whether the options hold a password ("-p" or "-fp").
  bool HoldsPassword() const;
  // The whole run. Always false: the caller then runs ExitInstance and ends.
  bool InitInstance(int argc, char** argv);
  void Send2Service(const std::string& text);
  void InitZlm();
  void RunInstall();
  void LogInstallResults();
  int ExitInstance();
  // The service can always start the agent as another user here.
  static bool IsWindowsNT() { return true; }

  // Splits an installer command line into words as a POSIX shell would (blanks, '…', "…",
  // backslash), without expansions; false on an unterminated quote or escape.
  static bool SplitShellWords(const std::string& text, std::vector<std::string>& words);
  static std::string FileSha256(const std::string& path);

  void PostCopyProgress(unsigned message, uintptr_t wParam, intptr_t lParam) override;

  const SUCommandLine& Options() const { return m_options; }
  SUCopy* GetCopy() const { return m_copy.get(); }

 private:
  struct Progress {
    uintptr_t wParam;
    intptr_t lParam;
  };
  void HandOver();
  void RunUpdate();
  bool CreateCopy();
  void CancelCopy();
  void PumpFor(std::chrono::milliseconds limit);
  void ReadSecrets();
  std::string ProgramPath() const;

  SUlog m_log;
  SUlog m_dlgLog;
  SUCommandLine m_options;
  bool m_argumentsTaken = false;
  std::string m_argumentError;
  CopyFactory m_copyFactory;
  std::unique_ptr<SUCopy> m_copy;
  std::unique_ptr<SU_ZLM> m_link;
  std::thread m_copyThread;
  ISUCourierProgress m_none;
  ISUCourierProgress* m_progress = &m_none;
  SUCourierWaits m_waits;
  SUWardenSettings m_service;
  std::string m_programPath;
  uint32_t m_localAddress = 0xFFFFFFFFu;

  std::mutex m_queueLock;
  std::deque<Progress> m_queue;
};
