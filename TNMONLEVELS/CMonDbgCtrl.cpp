/*
 * Keeps the monitor's modules in two forms, registry keys under kMirrorRoot and DebugModule
 * records read back from them, and pushes level changes to both and to the monitor. Connecting
 * empties both, opens a new channel and asks for the module list. The answer arrives on the
 * receive thread, is queued to the GUI thread, rewrites the keys and reloads the records. Each
 * reload frees the old records, so a DebugModule pointer must not be kept across one.
 */
#include "CMonDbgCtrl.h"

#include "CModuleListParser.h"
#include "DebugCommandHeader.h"
#include "RegistryStore.h"
#include "TnmonLevelsStrings.h"
#include "ToolTrace.h"

#include <QMetaObject>
#include <QObject>

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Key names are read into 30-character buffers: longer names end the enumeration.
constexpr std::size_t kMaxKeyName = 29;
// String values are read into 256-byte buffers.
constexpr std::size_t kMaxStringValue = 255;

// Other programs' windows that "&Get Status" may consult besides the mirror's.
const CMonDbgCtrl::KnownWindow* BuiltInWindows(std::size_t& count) {
  // The table is empty, so the known windows are just those the mirror names.
  count = 0;
  return nullptr;
}

std::string Cut(std::string text, std::size_t max) {
  if (text.size() > max) text.resize(max);
  return text;
}

}  // namespace

CMonDbgCtrl::CMonDbgCtrl(IToolMessages* messages)
    : m_messages(messages), m_guiContext(std::make_unique<QObject>()) {
  const char* dir = std::getenv(kModuleDirectoryEnv);
  // Only an absolute path is taken from the environment; an unset, empty or relative value falls
  // back to the default directory.
  m_moduleDirectory = dir && dir[0] == '/' ? dir : kDefaultModuleDirectory;
  // Keys left by an earlier run are dropped first, so that the tool does not show modules of a
  // monitor it has not asked yet.
  DeleteKeyTree(kMirrorRoot);
  LoadModules();
  if (!pldxSocket::Startup()) TOOL_TRACE("Winsock init error\n");
}

CMonDbgCtrl::~CMonDbgCtrl() {
  // The channel stops first, which joins the receive thread, so nothing can queue to m_guiContext
  // while it is destroyed. Destroying it then drops rebuilds still in the queue, which would
  // otherwise run on a dead object.
  StopConnection();
  m_guiContext.reset();
}

void CMonDbgCtrl::StopConnection() {
  if (m_channel) {
    m_channel->Stop();
    m_channel.reset();
  }
  m_connected = false;
}

bool CMonDbgCtrl::DeleteKeyTree(const std::string& path) {
  if (RegDeleteKeyTree(RegHive::LocalMachine, path)) return true;
  // A failed delete can mean a missing key or a real error; this check tells them apart.
  if (!RegKeyExists(RegHive::LocalMachine, path)) {
    TOOL_TRACE("Key not found.\n");
    return true;
  }
  TOOL_TRACE("Error opening key.\n");
  return false;
}

bool CMonDbgCtrl::LoadModules() {
  // Cleared before the records are freed, since it points to one of them.
  m_selected = nullptr;
  m_modules.clear();
  m_modules.reserve(10);
  m_knownWindows.clear();
  std::size_t builtInCount = 0;
  const KnownWindow* builtIn = BuiltInWindows(builtInCount);
  for (std::size_t i = 0; i < builtInCount; ++i) m_knownWindows.push_back(builtIn[i]);

  CRegistryKey root;
  // Without the root key the lists are already empty, so false comes with an empty model and not
  // with the old one.
  if (!root.Open(RegHive::LocalMachine, kMirrorRoot)) return false;
  for (const std::string& component : root.SubKeys()) {
    if (component.size() > kMaxKeyName) break;
    const std::string componentPath = std::string(kMirrorRoot) + "\\" + component;
    CRegistryKey componentKey;
    if (!componentKey.Open(RegHive::LocalMachine, componentPath)) continue;
    std::string className, windowName;
    // A window is known only when both values are there; a component without them still has its
    // modules loaded.
    if (componentKey.ReadString("ClassName", className) &&
        componentKey.ReadString("WindowName", windowName)) {
      m_knownWindows.emplace_back(Cut(className, kMaxStringValue),
                                  Cut(windowName, kMaxStringValue));
    }
    for (const std::string& moduleName : componentKey.SubKeys()) {
      // A name that is too long ends only this component's list; the next component is still read.
      if (moduleName.size() > kMaxKeyName) break;
      auto module = std::make_unique<DebugModule>();
      module->componentName = component;
      module->moduleName = moduleName;
      module->keyPath = componentPath + "\\" + moduleName;
      ReadModuleValues(*module, module->keyPath);
      m_modules.push_back(std::move(module));
    }
  }
  return true;
}

// Fills the record as far as the values go: a missing ModuleType also leaves DebugLevel unread,
// and fields not reached keep what the record was created with.
void CMonDbgCtrl::ReadModuleValues(DebugModule& module, const std::string& moduleKeyPath) {
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, moduleKeyPath)) return;
  uint32_t value = 0;
  if (!key.ReadDword("ModuleType", value)) return;
  module.moduleType = value;
  if (!key.ReadDword("DebugLevel", value)) return;
  // The mirror stores levels as unsigned 32-bit values, so a stored 0xFFFFFFFF comes back as -1.
  module.debugLevel = static_cast<int32_t>(value);
}

bool CMonDbgCtrl::ApplyLevel(DebugModule* module, int level) {
  if (!module || level < 0 || level >= kTnmonLevelCount) return false;
  bool ok = true;
  switch (module->moduleType) {
    case MODULE_EXE:
    case MODULE_LIB:
      ok = SendLevel(*module, level);
      break;
    case MODULE_DLL:
    case MODULE_TSP:
      ok = SendLevel(*module, level);
      // Runs after SendLevel has written the mirror, so a library that looks there finds the new
      // level. Its result does not count towards ok.
      UpdateInstance_DLL(*module);
      break;
    default:
      // Other module types are neither written to the mirror nor sent; only the record below
      // changes, and the call succeeds.
      break;
  }
  // The record takes the level even when the push failed; only the return value tells of the
  // failure.
  module->debugLevel = level;
  return ok;
}

bool CMonDbgCtrl::SendLevel(DebugModule& module, int level) {
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, module.keyPath)) return false;
  key.WriteDword("DebugLevel", static_cast<uint32_t>(level));
  key.Close();

  // Names the module for the monitor by path, level and type: component EXE1, module Statistics,
  // level 3 and type value 1 give "EXE1\Statistics;3;1".
  const std::string text = module.componentName + "\\" + module.moduleName + ";" +
                           std::to_string(level) + ";" + std::to_string(module.moduleType);
  // Before the first connect there is no channel, and the mirror write alone counts as success.
  if (!m_channel) return true;
  const std::vector<uint8_t> command = DebugCommandHeader::BuildSetLevel(text);
  // A short count and the -1 of a missing socket both differ from the full size, so one comparison
  // catches both. The mirror already holds the new level by then.
  if (m_channel->Send(command) != static_cast<long>(command.size())) {
    if (m_messages) m_messages->ShowMessage(TnmonText(IDS_SEND_ERROR));
    return false;
  }
  return true;
}

bool CMonDbgCtrl::UpdateInstance_DLL(const DebugModule& module) {
  // Only a plain file name inside the one trusted directory is ever loaded: never a path
  // from the mirror or the monitor, never the loader's search path.
  if (!CModuleListParser::IsPlainName(module.componentName) || m_moduleDirectory.empty() ||
      m_moduleDirectory[0] != '/') {
    return false;
  }
  // A component abc gives abc.TSP for MODULE_TSP and abc.DLL for anything else.
  const std::string fileName =
      module.componentName + (module.moduleType == MODULE_TSP ? ".TSP" : ".DLL");
  const std::string path = m_moduleDirectory + "/" + fileName;
  // RTLD_NOW makes unresolved functions fail here instead of in the middle of the call, and
  // RTLD_LOCAL keeps the library's symbols out of later lookups by other libraries.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    TOOL_TRACE("LoadLibrary(%s) failed!\n", fileName.c_str());
    return false;
  }
  using UpdateFunction = int (*)();
  auto update = reinterpret_cast<UpdateFunction>(dlsym(library, "dbg_UpdateAllDebugLevels"));
  if (!update) {
    dlclose(library);
    return false;
  }
  // The call must come before dlclose, which may unmap the code that update points to.
  update();
  TOOL_TRACE("UpdateInstance_DLL: Debug level in module set!\n");
  dlclose(library);
  return true;
}

DebugModule* CMonDbgCtrl::FindModule(const std::string& moduleName,
                                     const std::string& componentName) const {
  for (const auto& module : m_modules) {
    if (module->componentName == componentName && module->moduleName == moduleName) {
      return module.get();
    }
  }
  return nullptr;
}

bool CMonDbgCtrl::ApplyLevelByName(int level, const std::string& moduleName,
                                   const std::string& componentName) {
  return ApplyLevel(FindModule(moduleName, componentName), level);
}

bool CMonDbgCtrl::ApplyLevelToSelected(int level) { return ApplyLevel(m_selected, level); }

bool CMonDbgCtrl::SetAllLevels(int level) {
  if (level < 0 || level >= kTnmonLevelCount) return false;
  bool ok = true;
  // ApplyLevel stands to the left of && so that one failure does not skip the modules after it.
  for (const auto& module : m_modules) ok = ApplyLevel(module.get(), level) && ok;
  return ok;
}

bool CMonDbgCtrl::GetStatus() {
  DebugModule* module = m_selected;
  // Only a module named "Statistics" can be asked for its status. Past this check the result is
  // true even when no window matches.
  if (!module || module->moduleName != "Statistics") return false;
  for (const KnownWindow& window : m_knownWindows) {
    if (window.second == "NONE") continue;
    // The component name must occur in the window name, but not at its start: EXE1 matches "My
    // EXE1" at position 3, while "EXE1 Monitor" matches at 0 and is passed over.
    const std::size_t pos = window.second.find(module->componentName);
    if (pos == std::string::npos || pos == 0) continue;
    // Saved because ApplyLevel(module, 0) overwrites the record. Each matching window causes one
    // full push of 0 and, 100 ms later, one of the old level.
    const int level = module->debugLevel;
    ApplyLevel(module, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ApplyLevel(module, level);
  }
  return true;
}

void CMonDbgCtrl::NotifyModulesChanged() {
  if (m_modulesChanged) m_modulesChanged();
}

bool CMonDbgCtrl::ConnectRemote(const std::string& address) {
  DeleteKeyTree(kMirrorRoot);
  LoadModules();
  NotifyModulesChanged();
  pldxSocket::Startup();
  // Joins the old receive thread before a new channel takes its place, so at most one thread calls
  // back into this object.
  StopConnection();

  m_channel =
      std::make_unique<CCommandChannel>(m_port, [this](const std::vector<uint8_t>& message) {
        return debug_ProcessCommandCallback(message);
      });
  if (!m_channel->IsCreated()) {
    TOOL_TRACE("ERROR - can't create client socket\n");
    return false;
  }
  // Each failed attempt is followed by the delay, the last one too, so the default of 500 ms adds
  // up to 1.5 seconds of waiting.
  if (!m_channel->Connect(address, 3, m_retryDelayMs)) return false;
  m_connected = true;
  return RequestModules();
}

bool CMonDbgCtrl::RequestModules() {
  if (!m_channel) return false;
  // The request is a bare header, so any count other than kSize means that it did not go out
  // whole.
  return m_channel->RequestModules() == static_cast<long>(DebugCommandHeader::kSize);
}

bool CMonDbgCtrl::debug_ProcessCommandCallback(const std::vector<uint8_t>& message) {
  // Decoding needs a full header, which the channel's reader ensures by delivering complete
  // messages only.
  const DebugCommandHeader header = DebugCommandHeader::Decode(message.data());
  switch (header.Command) {
    case DBGCMD_SET_LEVEL:
      TOOL_TRACE("debug_ProcessCommandCallback() return TRUE\n");
      return true;
    // The queued call keeps its own copy of the message, because the receive thread's buffer is
    // gone by the time it runs.
    case DBGCMD_MODULE_LIST:
      // The mirror, the list and the tree belong to the GUI thread: hand the message over.
      QMetaObject::invokeMethod(
          m_guiContext.get(), [this, message] { RebuildMirror(message); }, Qt::QueuedConnection);
      TOOL_TRACE("debug_ProcessCommandCallback() return TRUE\n");
      return true;
    default:
      TOOL_TRACE("debug_ProcessCommandCallback() return FALSE\n");
      return false;
  }
}

// Writes the received list to the registry and reads it back through LoadModules, so the records
// follow the same limits on names as any other load. A message too short for a header leaves an
// empty root key and so an empty list.
void CMonDbgCtrl::RebuildMirror(const std::vector<uint8_t>& message) {
  m_refusedNames.clear();
  DeleteKeyTree(kMirrorRoot);
  CRegistryKey root;
  if (root.Create(RegHive::LocalMachine, kMirrorRoot) &&
      message.size() >= DebugCommandHeader::kSize) {
    const std::string text = CModuleListParser::TextFromExtra(
        message.data() + DebugCommandHeader::kSize, message.size() - DebugCommandHeader::kSize);
    for (const ParsedComponent& component : CModuleListParser::Parse(text, &m_refusedNames)) {
      const std::string componentPath = std::string(kMirrorRoot) + "\\" + component.name;
      CRegistryKey componentKey;
      // A component whose key cannot be made is skipped with all its modules.
      if (!componentKey.Create(RegHive::LocalMachine, componentPath)) continue;
      if (!component.className.empty()) componentKey.WriteString("ClassName", component.className);
      if (!component.windowName.empty()) {
        componentKey.WriteString("WindowName", component.windowName);
      }
      for (const ParsedModule& module : component.modules) {
        CRegistryKey moduleKey;
        if (!moduleKey.Create(RegHive::LocalMachine, componentPath + "\\" + module.name)) continue;
        moduleKey.WriteDword("ModuleType", module.type);
        moduleKey.WriteDword("DebugLevel", static_cast<uint32_t>(module.level));
      }
    }
  }
  for (const std::string& name : m_refusedNames) {
    TOOL_TRACE("module list: name refused: %s\n", name.c_str());
  }
  // The reload comes before the notice, since the page reads Modules() when it is told.
  LoadModules();
  NotifyModulesChanged();
}
