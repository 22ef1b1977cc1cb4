#pragma once

// The tool's model: the monitor's trace modules as a registry mirror and as records, the
// level push (mirror, monitor, local library) and the connection to the monitor.
// Everything here runs on the GUI thread (the thread that created the object); the receive
// thread only hands received module lists over to it.

#include "CCommandChannel.h"
#include "DebugModule.h"
#include "IToolMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QObject;

class CMonDbgCtrl {
 public:
  static constexpr const char* kMirrorRoot = "SOFTWARE\\RLX\\debug\\user1";
  static constexpr int kDefaultPort = 5000;
  static constexpr const char* kDefaultModuleDirectory = "/usr/lib/zlmadmin/tracemodules";
  // Overrides the trusted module directory (an absolute path).
  static constexpr const char* kModuleDirectoryEnv = "TNMONLEVELS_MODULE_DIR";

  using KnownWindow = std::pair<std::string, std::string>;  // window class, window name

  explicit CMonDbgCtrl(IToolMessages* messages);
  ~CMonDbgCtrl();
  CMonDbgCtrl(const CMonDbgCtrl&) = delete;
  CMonDbgCtrl& operator=(const CMonDbgCtrl&) = delete;

  bool LoadModules();
  void ReadModuleValues(DebugModule& module, const std::string& moduleKeyPath);

  // Applies a level (0..8) to a module by its type; false when a write or send failed,
  // for no module or for a level outside 0..8 (then nothing changes).
  bool ApplyLevel(DebugModule* module, int level);
  bool SendLevel(DebugModule& module, int level);
  bool UpdateInstance_DLL(const DebugModule& module);
  bool ApplyLevelByName(int level, const std::string& moduleName, const std::string& componentName);
  bool ApplyLevelToSelected(int level);
  // Every module in list order; a level outside 0..8 (no level chosen) changes nothing.
  bool SetAllLevels(int level);
  bool GetStatus();

  DebugModule* FindModule(const std::string& moduleName, const std::string& componentName) const;
  DebugModule* GetSelectedModule() const { return m_selected; }
  void SetSelectedModule(DebugModule* module) { m_selected = module; }
  const std::vector<std::unique_ptr<DebugModule>>& Modules() const { return m_modules; }
  int ModuleCount() const { return static_cast<int>(m_modules.size()); }
  const std::vector<KnownWindow>& KnownWindows() const { return m_knownWindows; }

  // Empties the mirror, then connects (3 attempts) and requests the module list.
  bool ConnectRemote(const std::string& address);
  bool RequestModules();
  bool IsConnected() const { return m_connected; }
  // Rebuilds the mirror from a received module-list message (header and extra data) and
  // reloads; runs on the GUI thread.
  void RebuildMirror(const std::vector<uint8_t>& message);
  // Names a received list held that were refused (not plain names), last list only.
  const std::vector<std::string>& RefusedNames() const { return m_refusedNames; }

  // Called after every reload so that the page rebuilds its tree.
  void SetModulesChangedHandler(std::function<void()> handler) {
    m_modulesChanged = std::move(handler);
  }

  // Settings the program takes from its command line and tests change.
  void SetPort(int port) { m_port = port; }
  int Port() const { return m_port; }
  void SetRetryDelayMs(int delayMs) { m_retryDelayMs = delayMs; }
  void SetModuleDirectory(const std::string& directory) { m_moduleDirectory = directory; }
  const std::string& ModuleDirectory() const { return m_moduleDirectory; }

  // Deletes a key with all its subkeys; true also when the key does not exist.
  static bool DeleteKeyTree(const std::string& path);

 private:
  // Receive thread: acts on one message (a module list is handed to the GUI thread).
  bool debug_ProcessCommandCallback(const std::vector<uint8_t>& message);
  void NotifyModulesChanged();
  void StopConnection();

  IToolMessages* m_messages;
  std::vector<std::unique_ptr<DebugModule>> m_modules;
  DebugModule* m_selected = nullptr;
  std::vector<KnownWindow> m_knownWindows;
  std::vector<std::string> m_refusedNames;
  std::unique_ptr<CCommandChannel> m_channel;
  bool m_connected = false;
  std::function<void()> m_modulesChanged;
  int m_port = kDefaultPort;
  int m_retryDelayMs = 500;
  std::string m_moduleDirectory;
  // Lives on the GUI thread; queued hand-overs die with it.
  std::unique_ptr<QObject> m_guiContext;
};
