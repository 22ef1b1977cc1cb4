#pragma once

// One request on the service's pipe: the agent's "*"-joined option list, checked before any
// logon.

#include "SUCommandLine.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SUWardenRequest {
  static constexpr size_t kMaxRequest = 1024;

  enum class Verdict { Accepted, TooLong, ForeignProgram, UnsafeProgram, NoUser };

  // Parses `size` received bytes (the text ends at the first NUL, or at the end) and checks
  // them against the configured agent. Never reads past `size`.
  static SUWardenRequest Parse(const uint8_t* data, size_t size, const std::string& agentProgram);
  // The configured agent is a regular file owned by the service's user and writable by no
  // one else; checked per request.
  static bool IsSafeProgram(const std::string& path, uid_t owner);

  Verdict verdict = Verdict::NoUser;
  SUCommandLine options;
  std::string program;
  std::string user;
  std::string domain;
  // The started agent's arguments: every option but the user's password, name then value.
  std::vector<std::string> arguments;

  bool Accepted() const { return verdict == Verdict::Accepted; }
  std::string Redacted() const { return options.JoinRedacted("*"); }
  static const char* VerdictText(Verdict verdict);
};
