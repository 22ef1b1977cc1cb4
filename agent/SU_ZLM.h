#pragma once

// The update agent's link to the ZLM server: it logs in as the node its option list names,
// fetches the server's tables once (for the layout of the event table) and writes the
// agent's events as TraceLog rows. It traces under "SUZLM" through a log that never
// forwards, so that its own lines never become events.

#include "SUCourierAdmin.h"
#include "SUlog.h"

#include <cstdint>
#include <string>

class SU_ZLM : public SUCourierAdmin {
 public:
  static constexpr uint32_t kChooseLocalAddress = 0xFFFFFFFFu;
  static constexpr unsigned kDefaultTimeOut = 15;
  // Texts longer than this are split into rows of kRowText characters.
  static constexpr size_t kMaxSingleRow = 254;
  static constexpr size_t kRowText = 200;

  SU_ZLM();
  ~SU_ZLM() override;

  // localAddress: host order, kChooseLocalAddress for the socket manager's choice.
  void Ini(int32_t nodeId, const std::string& serverAddress, uint32_t localAddress,
           unsigned timeOutSeconds);
  void SetPort(uint16_t port) { m_port = port; }
  uint16_t GetPort() const { return m_port; }

  void Login2Server();
  void ShowLoginResult();
  void OnServerDisconnect();

  void AddEvent(int16_t severity, int32_t code, const std::string& text);
  void InsertEventRow(int16_t severity, int32_t code, const std::string& row);

  void OnLoginReply(int32_t result) override;
  void OnConnectState(bool connected) override;

  SUlog& GetLog() { return m_log; }
  int32_t GetNodeId() const { return m_nodeId; }

 private:
  SUlog m_log;
  int32_t m_nodeId = 0;
  std::string m_serverAddress;
  uint32_t m_localAddress = kChooseLocalAddress;
  unsigned m_timeOut = kDefaultTimeOut;
  uint16_t m_port = kDefaultAgentPort;
};
