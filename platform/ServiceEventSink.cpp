/*
 * Turns each event into one line of text and hands it to syslog, or appends it to a file when the
 * sink was given one. Write does the whole job in one call and keeps nothing open afterwards. One
 * mutex serves every sink in the process, because openlog and closelog change process-wide state.
 */
#include "ServiceEventSink.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <mutex>

namespace {
std::mutex g_lock;

// Line breaks and tabs delimit entries and fields in the file, so trailing breaks are cut and
// inner ones become spaces.
std::string OneLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}
}  // namespace

ServiceEventSink::ServiceEventSink(std::string source, std::string file)
    : m_source(std::move(source)), m_file(std::move(file)) {}

ServiceEventSink::~ServiceEventSink() = default;

const char* ServiceEventSink::TypeName(ServiceEventType type) {
  switch (type) {
    case ServiceEventType::Error:
      return "ERROR";
    case ServiceEventType::Warning:
      return "WARNING";
    default:
      return "INFORMATION";
  }
}

bool ServiceEventSink::Write(ServiceEventType type, const std::string& first,
                             const std::string& second) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (m_file.empty()) {
    const int priority = type == ServiceEventType::Error     ? LOG_ERR
                         : type == ServiceEventType::Warning ? LOG_WARNING
                                                             : LOG_INFO;
    openlog(m_source.c_str(), LOG_PID, LOG_DAEMON);
    const std::string a = OneLine(first);
    // The texts are passed as arguments, so a percent sign in them is not read as a format.
    syslog(priority, "%s%s%s", a.c_str(), a.empty() ? "" : " ", OneLine(second).c_str());
    closelog();
    return true;
  }
  // Tab-separated: type, first string, second string.
  const std::string line =
      std::string(TypeName(type)) + "\t" + OneLine(first) + "\t" + OneLine(second) + "\n";
  const int fd = open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The line goes out in a single write on an O_APPEND descriptor; a short count is reported as
  // failure.
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  return written;
}
