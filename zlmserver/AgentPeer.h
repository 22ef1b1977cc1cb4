#pragma once

// What the stand-in keeps for the update agents it serves on their own listener: the
// scripted answer to the next agent login and the events agents have sent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ZlmAgentLoginScript {
  int32_t code = 1;
  int32_t subCode = 0;
  std::string address;
};

struct ZlmAgentEvent {
  int32_t traceIndex = 0;
  int32_t code = 0;
  int16_t severity = 0;
  std::string appIp;
  int64_t appType = 0;
  int32_t uniqueId = 0;
  std::string info;
};

struct ZlmAgentPeerState {
  std::optional<ZlmAgentLoginScript> nextLogin;
  std::vector<ZlmAgentEvent> events;
};

// "|"-separated fields of one event with '\\', '|', ']' and line feeds escaped, as the
// control channel lists them; the decoder is what tests use to read them back.
std::string FormatAgentEvent(const ZlmAgentEvent& event);
bool ParseAgentEvent(const std::string& text, ZlmAgentEvent& event);
// The bracketed events of an "agentevents" answer.
std::vector<ZlmAgentEvent> ParseAgentEvents(const std::string& answer);
