#pragma once
// The console's login request (message 8) as bytes, for tests that log in by hand.

#include "messages/CTolvanRegisterMsg.h"
#include "scrambler/Scrambler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zlmtest {

// Empty when the request cannot be built.
inline std::vector<uint8_t> ConsoleLoginRequest(const std::string& name,
                                                const std::string& password, bool force = false) {
  CTolvanRegisterMsg request(1, 0);
  request.SetZRTVersion(kConsoleZRTVersion);
  request.SetLoginName(name);
  char scrambled[512] = {};
  const int16_t n = Scramble(password.c_str(), scrambled, sizeof scrambled - 1, 'C');
  request.SetPassword(n > 0 ? std::string(scrambled, size_t(n)) : std::string());
  request.SetForce(force);
  const uint8_t* built = request.BuildMessage(true, 1);
  if (built == nullptr) return {};
  return std::vector<uint8_t>(built, built + request.GetMessageLength());
}

}  // namespace zlmtest
