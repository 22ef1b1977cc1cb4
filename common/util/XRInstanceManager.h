#pragma once

// Single-instance guard. The first start of a program holds an exclusive lock on a file
// named after the instance and listens on a local socket beside it; a later start finds
// the lock taken, asks the first one over the socket to come to the front and ends.
// The lock, not the socket file, decides who is first, so a socket left behind by a
// crashed instance never blocks a new one.
//
// Both files live in $XDG_RUNTIME_DIR, or else in /tmp/zlm-<uid>/, which must be a
// directory of ours that nobody else can write.
//
// Window classes do not exist here: the main window takes the instance name as its object
// name and its icon through the Qt layer's RegisterWindowClass (InstanceActivation.h),
// which also installs the activation callback.

#include <functional>
#include <mutex>
#include <string>
#include <thread>

class CXRInstanceManager {
 public:
  using ActivationCallback = std::function<void()>;

  // The application name forms the default instance name; empty: the program's name.
  explicit CXRInstanceManager(std::string applicationName = {});
  ~CXRInstanceManager();
  CXRInstanceManager(const CXRInstanceManager&) = delete;
  CXRInstanceManager& operator=(const CXRInstanceManager&) = delete;

  // True when this is the first instance (or the check is switched off). The instance
  // name is the given one or "Global\\CXRInstanceManager-" + application name. A later
  // instance asks the first to activate itself and gets false.
  bool IsFirstInstance(const char* instanceName, bool noCheck);

  // Called, on the listener thread, each time a later start asks this instance to come
  // to the front. GUI code hands the work over to its own thread.
  void SetActivationCallback(ActivationCallback callback);

  const std::string& InstanceName() const { return m_instanceName; }

  // The lock file's descriptor while this object guards the instance, -1 otherwise.
  int LockHandle() const { return m_lockFd; }

  // Where the lock file and the socket of an instance name lie ("" when no safe
  // directory can be had).
  static std::string LockPath(const std::string& instanceName);
  static std::string SocketPath(const std::string& instanceName);

 private:
  void StartListener();
  void Listen();
  void Serve(int connection);
  bool AskFirstToActivate();

  std::string m_applicationName;
  std::string m_instanceName;
  std::string m_socketPath;
  int m_lockFd = -1;
  int m_listenFd = -1;
  int m_wakeFds[2] = {-1, -1};
  std::thread m_listener;
  std::mutex m_callbackLock;
  ActivationCallback m_callback;
};
