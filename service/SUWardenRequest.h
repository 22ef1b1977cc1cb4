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

  SUWardenRequest() = default;
  ~SUWardenRequest();
  SUWardenRequest(const SUWardenRequest&) = default;
  SUWardenRequest& operator=(const SUWardenRequest&) = default;

  // Parses `size` received bytes (the text ends at the first NUL, or at the end) and checks
  // them against the configured agent. Never reads past `size`.
  static SUWardenRequest Parse(const uint8_t* data, size_t size, const std::string& agentProgram);
  // The configured agent is a regular file, not a link, owned by root and writable by no one
  // else, and so is every folder from "/" down to it; checked per request.
  static bool IsSafeProgram(const std::string& path);

  Verdict verdict = Verdict::NoUser;
  SUCommandLine options;
  std::string program;
  std::string user;
  std::string domain;
  // The started agent's arguments: every option but the passwords, name then value.
  std::vector<std::string> arguments;
  // The password options the agent needs ("-fp"), as a "*" string it reads from a descriptor:
  // never on its command line or in its environment. The user's own password ("-p") is the
  // logon's only.
  std::string secrets;

  bool Accepted() const { return verdict == Verdict::Accepted; }
  std::string Redacted() const { return options.JoinRedacted("*"); }
  static const char* VerdictText(Verdict verdict);
};
