/*
 * Keeps one application's list of firewall pass rules and carries changes to a local agent, over a
 * Unix datagram socket, and to the application's registry key. The rule text built from address,
 * port and protocol is a rule's identity: adding, finding and removing all compare it. A command
 * to the agent is preceded by a flush if none was tried yet. The mutex is recursive because the
 * locking methods call one another.
 */
#include "net/CFireWallAccess.h"

#include "trace/DebugTrace.h"
#include "RegistryStore.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Numbers other than 6 and 17 share the word "all", so two such protocols on the same address and
// port yield the same rule text and count as one rule.
const char* ProtocolName(int protocol) {
  if (protocol == 6) return "tcp";
  if (protocol == 17) return "udp";
  return "all";
}

}  // namespace

CFireWallAccess::CFireWallAccess(const char* appName, int appId, int dbgId, bool recreateKey,
                                 bool removeOnDestruction)
    : m_appName(appName ? appName : ""),
      m_appId(appId),
      m_removeOnDestruction(removeOnDestruction ? 1 : 0),
      m_dbgId(dbgId) {
  m_appKey = m_baseKey + m_appName;
  Trace(DBG_TRACE3, "CFireWallAccess::CFireWallAccess %s %d %d \n", m_appName.c_str(),
        recreateKey ? 1 : 0, removeOnDestruction ? 1 : 0);
  CRegistryKey machine;
  m_registryOk = machine.Create(RegHive::LocalMachine, "SOFTWARE");
  if (!m_registryOk)
    Trace(DBG_ERROR, "CFireWallAccess::CFireWallAccess Can't connect to registry local machine\n");
  // Without a name m_appKey is just the base key, and deleting that tree would take everything
  // below it, so the key is neither recreated here nor deleted in the destructor.
  if (!m_appName.empty()) {
    if (recreateKey) RegDeleteKeyTree(RegHive::LocalMachine, m_appKey);
    CRegistryKey key;
    if (key.Create(RegHive::LocalMachine, m_appKey)) {
      key.WriteDword("AppID", static_cast<uint32_t>(m_appId));
    } else {
      Trace(DBG_ERROR,
            "CFireWallAccess::CFireWallAccess Can't create Application rules registry\n");
    }
  }
}

CFireWallAccess::~CFireWallAccess() {
  if (m_removeOnDestruction) {
    Trace(DBG_TRACE6, "CFireWallAccess::~CFireWallAccess removing application entries\n");
    // The rules go before the key: RemoveAllRules ends in WriteRules, which creates the key if it
    // is absent and would bring it back after a deletion.
    RemoveAllRules();
    if (!m_appName.empty()) RegDeleteKeyTree(RegHive::LocalMachine, m_appKey);
  }
}

void CFireWallAccess::Trace(unsigned level, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  dbg_VPrintModule(m_dbgId, level, format, args);
  va_end(args);
}

// Protocol 17 and port 5060 give "pass in on eth0 proto udp from A port = 5060 to A port = 5060;"
// for an address A. The closing semicolon lets WriteRules join rules without a separator. Text
// beyond 511 characters is cut.
void CFireWallAccess::BuildRule(const std::string& address, unsigned port, int protocol,
                                std::string& rule) const {
  char text[512];
  std::snprintf(text, sizeof text, "pass in on eth0 proto %s from %s port = %d to %s port = %d;",
                ProtocolName(protocol), address.c_str(), static_cast<int>(port), address.c_str(),
                static_cast<int>(port));
  rule = text;
  Trace(DBG_TRACE3, "CFireWallAccess::BuildRule %s\n", rule.c_str());
}

void CFireWallAccess::AddRule(const std::string& address, unsigned port, int protocol) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::string rule;
  BuildRule(address, port, protocol, rule);
  // A rule already listed is neither sent nor stored again, so one RemoveRule undoes any number of
  // equal AddRule calls.
  if (FindRule(rule, false)) return;
  // The number names the registry value, so rule 3 is stored as "Rule3". After 65534 the count
  // continues at 0.
  m_ruleCounter = (m_ruleCounter + 1) % 65535;
  auto info = std::make_unique<RulesInfo>();
  info->text = rule;
  info->number = m_ruleCounter;
  m_rules.push_back(std::move(info));
  Trace(DBG_TRACE3, "CFireWallAccess::AddRule %d %s\n", m_ruleCounter, rule.c_str());
  WriteRuleIntoDriver(kAdd, rule);
  WriteRule(m_ruleCounter, rule);
}

void CFireWallAccess::RemoveRule(const std::string& address, unsigned port, int protocol) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::string rule;
  BuildRule(address, port, protocol, rule);
  // The agent is told even when the rule is not in the list; FindRule then drops the list entry
  // and its registry value, if there is one.
  WriteRuleIntoDriver(kRemove, rule);
  Trace(DBG_TRACE3, "CFireWallAccess::RemoveRule %s\n", rule.c_str());
  FindRule(rule, true);
}

void CFireWallAccess::RemoveAllRules() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  Trace(DBG_TRACE3, "CFireWallAccess::RemoveAllRules\n");
  CRegistryKey key;
  // If the key cannot be opened, only the deletion of values is skipped; the agent still gets each
  // removal.
  bool open = key.Open(RegHive::LocalMachine, m_appKey);
  for (const auto& info : m_rules) {
    WriteRuleIntoDriver(kRemove, info->text);
    if (open) key.DeleteValue("Rule" + std::to_string(info->number));
  }
  // Cleared before WriteRules, which thereby overwrites the joined "Rules" value with an empty
  // text.
  m_rules.clear();
  WriteRules();
}

bool CFireWallAccess::FindRule(const std::string& rule, bool remove) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
    if ((*it)->text != rule) continue;
    if (remove) {
      CRegistryKey key;
      if (key.Open(RegHive::LocalMachine, m_appKey))
        key.DeleteValue("Rule" + std::to_string((*it)->number));
      // Erasing invalidates the iterator, so the number is used before this and the loop is left
      // right after.
      m_rules.erase(it);
    }
    return true;
  }
  return false;
}

void CFireWallAccess::WriteRule(int number, const std::string& rule) {
  Trace(DBG_TRACE3, "CFireWallAccess::WriteRule %s\n", rule.c_str());
  CRegistryKey key;
  if (key.Create(RegHive::LocalMachine, m_appKey))
    key.WriteString("Rule" + std::to_string(number), rule);
}

void CFireWallAccess::WriteRules() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  Trace(DBG_TRACE3, "CFireWallAccess::WriteRules\n");
  std::string all;
  // Joined from the newest rule to the oldest.
  for (auto it = m_rules.rbegin(); it != m_rules.rend(); ++it) all += (*it)->text;
  CRegistryKey key;
  if (key.Create(RegHive::LocalMachine, m_appKey)) key.WriteString("Rules", all);
}

// The environment variable wins over the registry value, and that over the built-in path; an empty
// setting counts as absent. The path is looked up for each command, so a changed setting takes
// effect without a restart.
std::string CFireWallAccess::AgentSocketPath() {
  const char* fromEnvironment = std::getenv("ZLM_FW_AGENT_SOCKET");
  if (fromEnvironment && *fromEnvironment) return fromEnvironment;
  CRegistryKey key;
  std::string path;
  if (key.Open(RegHive::LocalMachine, "SOFTWARE\\Tolvan\\FW") &&
      key.ReadString("AgentSocket", path) && !path.empty())
    return path;
  return kDefaultAgentPath;
}

// Sends one zero-padded block of fixed size per command, whatever the text's length. NoAgent means
// nobody is there to receive it, Failed that the socket could not be made or the block was not
// delivered.
CFireWallAccess::Delivery CFireWallAccess::SendCommand(const std::string& text) {
  std::string path = AgentSocketPath();
  sockaddr_un agent{};
  agent.sun_family = AF_UNIX;
  // The path needs room for its terminating NUL, so one that fills sun_path completely is refused
  // too.
  if (path.size() >= sizeof agent.sun_path) return Delivery::NoAgent;
  std::memcpy(agent.sun_path, path.c_str(), path.size() + 1);
  if (::access(path.c_str(), F_OK) != 0) return Delivery::NoAgent;

  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Delivery::Failed;
  char block[kCommandBlockSize] = {};
  std::strncpy(block, text.c_str(), sizeof block - 1);
  Delivery delivery = Delivery::Failed;
  int error = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Non-blocking, because WriteRuleIntoDriver holds the mutex meanwhile; the only waiting is in
    // the bounded poll below.
    ssize_t sent = ::sendto(fd, block, sizeof block, MSG_DONTWAIT | MSG_NOSIGNAL,
                            reinterpret_cast<sockaddr*>(&agent), sizeof agent);
    if (sent == static_cast<ssize_t>(sizeof block)) {
      delivery = Delivery::Sent;
      error = 0;
      break;
    }
    error = sent < 0 ? errno : 0;
    // A missing socket file or one without a listener will not recover by waiting, so there is no
    // second attempt.
    if (error == ENOENT || error == ECONNREFUSED) {
      delivery = Delivery::NoAgent;
      break;
    }
    // A busy agent gets one more chance after at most 100 ms.
    pollfd entry{fd, POLLOUT, 0};
    ::poll(&entry, 1, 100);
  }
  ::close(fd);
  if (delivery == Delivery::Failed) {
    if (error != 0)
      Trace(DBG_TRACE6, "CFireWallAccess::WriteRuleIntoDriver error is %d\n", error);
    else
      Trace(DBG_TRACE6, "CFireWallAccess::WriteRuleIntoDriver timeout\n");
  }
  Trace(DBG_TRACE6, "CFireWallAccess::WriteRuleIntoDriver %d %d\n",
        delivery == Delivery::Sent ? 1 : 0, error);
  return delivery;
}

// Returns false only when an agent seems present but the command did not get through. A missing
// agent counts as success, so the program can run without one.
bool CFireWallAccess::WriteRuleIntoDriver(int command, const std::string& rule) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  std::string path = AgentSocketPath();
  if (::access(path.c_str(), F_OK) != 0) {
    Trace(DBG_ERROR, "CFireWallAccess::WriteRuleIntoDriver can not find FW\n");
    return true;
  }
  char text[kCommandBlockSize];
  if (!m_flushSent) {
    Trace(DBG_TRACE6, "CFireWallAccess::WriteRuleIntoDriver flush rules\n");
    std::snprintf(text, sizeof text, "FLUSH;%d;none", m_appId);
    // Set before sending, so the flush is tried once per object even if it fails. While no socket
    // path exists, the return above keeps it pending.
    m_flushSent = 1;
    if (SendCommand(text) == Delivery::NoAgent) {
      Trace(DBG_ERROR, "CFireWallAccess::WriteRuleIntoDriver can not find FW\n");
      return true;
    }
  }
  // With application id 7 an added rule is sent as "ADD;7;" followed by the rule text.
  std::snprintf(text, sizeof text, command == kAdd ? "ADD;%d;%s" : "REMOVE;%d;%s", m_appId,
                rule.c_str());
  Delivery delivery = SendCommand(text);
  if (delivery == Delivery::NoAgent) {
    Trace(DBG_ERROR, "CFireWallAccess::WriteRuleIntoDriver can not find FW\n");
    return true;
  }
  return delivery == Delivery::Sent;
}
