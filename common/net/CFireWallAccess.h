#pragma once

// Tells the local firewall agent which ports the application listens on, and mirrors the
// rules in the registry (HKEY_LOCAL_MACHINE "SOFTWARE\Tolvan\FW\Rules\" + application)
// where the agent reads them. The agent listens on a Unix datagram socket; its path comes
// from the environment variable ZLM_FW_AGENT_SOCKET, else the machine value "AgentSocket"
// under "SOFTWARE\Tolvan\FW", else /run/tolvan-fw/agent.sock. Each command is one datagram
// of 260 bytes holding a NUL-terminated text. Rule texts are only ever sent as data.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct RulesInfo {
  std::string text;
  int number = 0;
};

class CFireWallAccess {
 public:
  enum Command { kAdd = 1, kRemove = 2 };
  static constexpr size_t kCommandBlockSize = 260;
  static constexpr const char* kDefaultAgentPath = "/run/tolvan-fw/agent.sock";

  CFireWallAccess(const char* appName, int appId, int dbgId, bool recreateKey,
                  bool removeOnDestruction);
  ~CFireWallAccess();
  CFireWallAccess(const CFireWallAccess&) = delete;
  CFireWallAccess& operator=(const CFireWallAccess&) = delete;

  void AddRule(const std::string& address, unsigned port, int protocol);
  void RemoveRule(const std::string& address, unsigned port, int protocol);
  void BuildRule(const std::string& address, unsigned port, int protocol, std::string& rule) const;
  // True when the command was delivered, and also when there is no agent to deliver to.
  bool WriteRuleIntoDriver(int command, const std::string& rule);
  void WriteRule(int number, const std::string& rule);
  void WriteRules();
  void RemoveAllRules();
  bool FindRule(const std::string& rule, bool remove);

  const std::string& GetAppKey() const { return m_appKey; }
  // The agent's socket path as configured now.
  static std::string AgentSocketPath();

 private:
  enum class Delivery { Sent, NoAgent, Failed };
  Delivery SendCommand(const std::string& text);
  void Trace(unsigned level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

  std::string m_appName;
  int m_appId;
  std::string m_baseKey = "SOFTWARE\\Tolvan\\FW\\Rules\\";
  std::string m_appKey;
  bool m_registryOk = false;
  uint8_t m_removeOnDestruction;
  int m_dbgId;
  uint8_t m_flushSent = 0;
  int m_ruleCounter = 0;
  std::vector<std::unique_ptr<RulesInfo>> m_rules;
  // Connection threads add and remove rules at the same time.
  mutable std::recursive_mutex m_lock;
};
