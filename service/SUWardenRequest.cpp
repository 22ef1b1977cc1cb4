/*
 * Turns the bytes of a request into a program, a user and the agent's arguments, and decides
 * whether it may go on. Parse checks the size, then the program, then the user, and stops at the
 * first that fails, leaving the reason in verdict. IsSafeProgram is a separate check of the file
 * system, which the service makes on an accepted request.
 */
#include "SUWardenRequest.h"

#include "scrambler/Scrambler.h"

#include <sys/stat.h>

#include <cstring>

namespace {

// Owned by root and writable by nobody else: no other user can change or replace it.
bool RootOnly(const struct stat& st) {
  // Mode 0755 passes; 0775 fails on the group's write bit.
  return st.st_uid == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

SUWardenRequest::~SUWardenRequest() { WipeSecret(secrets); }

SUWardenRequest SUWardenRequest::Parse(const uint8_t* data, size_t size,
                                       const std::string& agentProgram) {
  SUWardenRequest request;
  if (size > kMaxRequest) {
    request.verdict = Verdict::TooLong;
    return request;
  }
  // Empty input skips memchr, and length becomes 0.
  const void* nul = size ? std::memchr(data, 0, size) : nullptr;
  const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
  std::string text(reinterpret_cast<const char*>(data), length);
  request.options.ParseStarString(text);
  WipeSecret(text);
  request.program = request.options.GetImpersonator();
  request.user = request.options.GetUser();
  request.domain = request.options.GetDomain();
  // Only the configured agent is ever started for a caller.
  if (request.program.empty() || request.program != agentProgram) {
    request.verdict = Verdict::ForeignProgram;
    return request;
  }
  if (request.user.empty()) {
    request.verdict = Verdict::NoUser;
    return request;
  }
  // An option adds its name and its first value, or an empty string if it had none, so arguments
  // holds pairs. A password option goes to secrets instead: "-fp*", the quoted value, then "*".
  for (const auto& [name, values] : request.options.Options()) {
    if (name == "-p") continue;  // the logon's alone
    const std::string value =
        values.empty() ? std::string() : SUCommandLine::Unquote(values.front());
    if (SUCommandLine::IsPasswordOption(name)) {
      request.secrets += name + "*" + SUCommandLine::Quote(value) + "*";
      continue;
    }
    request.arguments.push_back(name);
    request.arguments.push_back(value);
  }
  request.verdict = Verdict::Accepted;
  return request;
}

bool SUWardenRequest::IsSafeProgram(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  // lstat all the way: a link anywhere could point the service at someone else's file.
  struct stat st {};
  if (lstat("/", &st) != 0 || !S_ISDIR(st.st_mode) || !RootOnly(st)) return false;
  size_t at = 1;
  // For "/opt/agent" the first turn checks "/opt" as a folder, the second "/opt/agent" as an
  // executable file. A doubled or trailing slash gives an empty element and is refused.
  for (;;) {
    const size_t slash = path.find('/', at);
    const std::string element =
        path.substr(at, slash == std::string::npos ? std::string::npos : slash - at);
    if (element.empty() || element == "." || element == "..") return false;
    const std::string prefix = path.substr(0, slash);
    if (lstat(prefix.c_str(), &st) != 0 || !RootOnly(st)) return false;
    if (slash == std::string::npos) return S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
    if (!S_ISDIR(st.st_mode)) return false;
    at = slash + 1;
  }
}

const char* SUWardenRequest::VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::Accepted:
      return "accepted";
    case Verdict::TooLong:
      return "request longer than 1024 bytes refused";
    case Verdict::ForeignProgram:
      return "request refused: -imp is not the configured agent";
    case Verdict::UnsafeProgram:
      return "request refused: the configured agent is a link, or it or a folder above it is "
             "not owned and writable only by root";
    case Verdict::NoUser:
      return "request refused: no user";
  }
  // Reached only with a value outside the enum.
  return "";
}
