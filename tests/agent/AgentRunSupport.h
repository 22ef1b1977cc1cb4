#pragma once

// The stand-in server in a thread of the test, and the helpers the agent's run tests share.

#include "AgentPeer.h"
#include "ServerDatabase.h"
#include "SUMessageQueue.h"
#include "RunningServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace zlmtest {

class AgentStandIn {
 public:
  AgentStandIn() : m_server(Options()) {
    started = m_server.started;
    EXPECT_TRUE(started) << m_server.error;
  }
  static ZlmServerOptions Options() {
    ZlmServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.agentPort = 0;
    options.nodes = 12;
    return options;
  }
  // An ordinary endpoint of the demo database the stand-in generates.
  static int32_t EndpointUid() {
    CServerDatabase database;
    database.Generate(Options());
    CBaseData* nodes = database.Tables().FindTableByName("NodeBase");
    for (int i = 0; nodes && i < nodes->GetRecordCount(); ++i) {
      nodes->SetCursor(i);
      int64_t mask = 0;
      nodes->GetInt64("NodeTypeMask", mask);
      int32_t uid = 0;
      nodes->GetLong("UniqueID", uid);
      if (nodes->GetText("Description") != "Template" && mask != 1 && uid > 0) return uid;
    }
    return 0;
  }
  uint16_t AgentPort() { return m_server.AgentPort(); }
  std::string Control(const std::string& line) { return m_server.Control(line); }
  std::vector<ZlmAgentEvent> Events() { return ParseAgentEvents(Control("agentevents")); }
  std::vector<std::string> EventTexts() {
    std::vector<std::string> texts;
    for (const ZlmAgentEvent& event : Events()) texts.push_back(event.info);
    return texts;
  }
  // Waits (bounded) until an event holds the text.
  bool WaitForEvent(const std::string& part, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      for (const std::string& text : EventTexts())
        if (text.find(part) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      SUMessageQueue::Instance().WaitAndPump(std::chrono::milliseconds(20));
    }
  }

  bool started = false;

 private:
  RunningServer m_server;
};

// Index of the first event text holding the part, -1 when none does.
inline int FindEvent(const std::vector<std::string>& texts, const std::string& part, int from = 0) {
  for (int i = from; i < static_cast<int>(texts.size()); ++i)
    if (texts[i].find(part) != std::string::npos) return i;
  return -1;
}

}  // namespace zlmtest
