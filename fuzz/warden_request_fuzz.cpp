// Feeds arbitrary bytes to the install service's request handling (parse and checks, no
// logon). The parser never reads past the bytes, refuses anything over 1024 bytes, accepts
// only the configured agent, never hands the user's password on as an argument, and its
// redacted form shows no password value.
#include "SUWardenRequest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the end is caught by the sanitizers.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  const std::string agent = "/usr/lib/zlmadmin/SUCourier";
  const SUWardenRequest request = SUWardenRequest::Parse(bytes.get(), size, agent);
  if (size > SUWardenRequest::kMaxRequest) {
    if (request.verdict != SUWardenRequest::Verdict::TooLong) std::abort();
    return 0;
  }
  if (request.Accepted()) {
    if (request.program != agent || request.user.empty()) std::abort();
    if (request.arguments.size() % 2 != 0) std::abort();
    for (size_t i = 0; i < request.arguments.size(); i += 2)
      if (request.arguments[i] == "-p") std::abort();
  }
  const std::string redacted = request.Redacted();
  for (const char* name : {"-p", "-fp"}) {
    const std::string value = request.options.Get(name);
    if (value.empty() || value == "***") continue;
    if (redacted.find(std::string(name) + "*" + SUCommandLine::Quote(value) + "*") !=
        std::string::npos)
      std::abort();
  }
  return 0;
}
