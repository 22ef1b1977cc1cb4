// Feeds arbitrary bytes to the install service's request handling (parse and checks, no
// logon). The parser never reads past the bytes, refuses anything over 1024 bytes, accepts
// only the configured agent, never hands a password on as an argument, and its redacted form
// shows no password value, whatever the line holds. The same bytes also make the values of
// an agent's list: whatever "*" or option names they hold, the service reads that list back
// pair by pair and its trace form is the agent's redacted form.
#include "SUWardenRequest.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kAgent = "/usr/lib/zlmadmin/SUCourier";

void CheckArbitraryBytes(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the end is caught by the sanitizers.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
  if (size) std::memcpy(bytes.get(), data, size);
  const SUWardenRequest request = SUWardenRequest::Parse(bytes.get(), size, kAgent);
  if (size > SUWardenRequest::kMaxRequest) {
    if (request.verdict != SUWardenRequest::Verdict::TooLong) std::abort();
    return;
  }
  if (request.Accepted()) {
    if (request.program != kAgent || request.user.empty()) std::abort();
    if (request.arguments.size() % 2 != 0) std::abort();
    for (size_t i = 0; i < request.arguments.size(); i += 2)
      if (SUCommandLine::IsPasswordOption(request.arguments[i])) std::abort();
  }
  // The trace form reads back as the same options, every password shown as "***".
  SUCommandLine shown;
  shown.ParseStarString(request.Redacted());
  if (shown.Options().size() != request.options.Options().size()) std::abort();
  for (const auto& [name, values] : request.options.Options()) {
    const std::string value = request.options.Get(name);
    const std::string traced = shown.Get(name);
    if (SUCommandLine::IsPasswordOption(name)) {
      if (!value.empty() && traced != "***") std::abort();
    } else if (traced != value) {
      std::abort();
    }
  }
}

// NUL-separated fields become the values of a list as the agent builds it (a value cannot
// hold a double quote: the pipe's format has no way to write one back faithfully).
void CheckAgentList(const uint8_t* data, size_t size) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      fields.emplace_back();
    else if (data[i] != '"')
      fields.back() += char(data[i]);
  }
  const char* names[] = {"-p", "-fp", "-icl", "-d", "-u", "-ins"};
  SUCommandLine sent;
  sent.Set("-imp", kAgent);
  for (size_t i = 0; i < fields.size() && i < std::size(names); ++i) sent.Set(names[i], fields[i]);
  std::vector<uint8_t> message;
  if (!sent.BuildPipeMessage(message)) return;
  const SUWardenRequest request = SUWardenRequest::Parse(message.data(), message.size(), kAgent);
  for (const char* name : names)
    if (request.options.Get(name) != sent.Get(name)) std::abort();
  if (request.Redacted() != sent.JoinRedacted("*")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckArbitraryBytes(data, size);
  CheckAgentList(data, size);
  return 0;
}
