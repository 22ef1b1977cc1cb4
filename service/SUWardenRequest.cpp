#include "SUWardenRequest.h"

#include <sys/stat.h>

#include <cstring>

SUWardenRequest SUWardenRequest::Parse(const uint8_t* data, size_t size,
                                       const std::string& agentProgram) {
  SUWardenRequest request;
  if (size > kMaxRequest) {
    request.verdict = Verdict::TooLong;
    return request;
  }
  const void* nul = size ? std::memchr(data, 0, size) : nullptr;
  const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - data) : size;
  request.options.ParseStarString(std::string(reinterpret_cast<const char*>(data), length));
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
  for (const auto& [name, values] : request.options.Options()) {
    if (name == "-p") continue;  // the started agent reads none
    request.arguments.push_back(name);
    request.arguments.push_back(values.empty() ? std::string()
                                               : SUCommandLine::Unquote(values.front()));
  }
  request.verdict = Verdict::Accepted;
  return request;
}

bool SUWardenRequest::IsSafeProgram(const std::string& path, uid_t owner) {
  struct stat st {};
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == owner && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
         (st.st_mode & S_IXUSR) != 0;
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
      return "request refused: the configured agent is not owned and writable only by the "
             "service's user";
    case Verdict::NoUser:
      return "request refused: no user";
  }
  return "";
}
