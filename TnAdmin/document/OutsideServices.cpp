/*
 * Holds three process-wide pointers to desktop implementations and works out what may be opened or
 * started: a device's web address and an executable's path. The pointers are null until a setter
 * runs, are read and written without a lock, and are not deleted here, so an implementation must
 * be uninstalled before it is destroyed. The address and program functions use none of this state.
 */
#include "OutsideServices.h"

#include "net/HostLookup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

IUrlOpener* g_urlOpener = nullptr;
ITextClipboard* g_clipboard = nullptr;
IKeptAnswerBox* g_keptBox = nullptr;

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Percent-encodes what a URL cannot carry as it is; escapes already there are kept.
std::string EncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // Only the "%" is copied here; its two hex digits follow as ordinary characters. "%41" stays
    // "%41", while "%4" at the end of the path becomes "%254".
    const bool escape = c == '%' && i + 2 < path.size() && IsHex(path[i + 1]) && IsHex(path[i + 2]);
    if (escape || (c > 0x20 && c < 0x7F && std::strchr("\"<>\\^`{|}%", c) == nullptr)) {
      out += char(c);
      continue;
    }
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
  return out;
}

bool IsExecutableFile(const std::string& path) {
  // stat follows symbolic links, so a link to a program counts. The regular-file test is needed
  // because directories usually carry execute permission too.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

namespace outside {

IUrlOpener* SetUrlOpener(IUrlOpener* opener) {
  IUrlOpener* previous = g_urlOpener;
  g_urlOpener = opener;
  return previous;
}
ITextClipboard* SetTextClipboard(ITextClipboard* clipboard) {
  ITextClipboard* previous = g_clipboard;
  g_clipboard = clipboard;
  return previous;
}
IKeptAnswerBox* SetKeptAnswerBox(IKeptAnswerBox* box) {
  IKeptAnswerBox* previous = g_keptBox;
  g_keptBox = box;
  return previous;
}
IUrlOpener* GetUrlOpener() { return g_urlOpener; }
ITextClipboard* GetTextClipboard() { return g_clipboard; }
IKeptAnswerBox* GetKeptAnswerBox() { return g_keptBox; }

bool DeviceWebUrl(const std::string& address, const std::string& path, std::string& url) {
  url.clear();
  if (!IsIPv4Address(address)) return false;
  std::string built = "http://" + address;
  if (!path.empty() && path[0] == ':') {
    // The port, then nothing or what follows the authority.
    size_t end = 1;
    while (end < path.size() && std::isdigit(static_cast<unsigned char>(path[end]))) ++end;
    const std::string digits = path.substr(1, end - 1);
    // Five digits at most keep strtol from overflowing. The port is rebuilt from its value, so
    // ":00080/x" becomes ":80/x".
    if (digits.empty() || digits.size() > 5) return false;
    const long port = std::strtol(digits.c_str(), nullptr, 10);
    if (port < 1 || port > 65535) return false;
    const std::string rest = path.substr(end);
    // Anything else after the port, such as "@name", could make the URL parse with a different
    // host.
    if (!rest.empty() && rest[0] != '/' && rest[0] != '?') return false;
    built += ":" + std::to_string(port) + EncodePath(rest);
  } else if (!path.empty()) {
    built += "/" + EncodePath(path);
  }
  url = built;
  return true;
}

std::string FindExecutable(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos)
    return IsExecutableFile(program) ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // The last entry sets start to size + 1, which ends the loop: "/a:/b" is read at 0 and 3, then
  // start is 6.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    // An empty entry would mean the current folder: never searched.
    if (!dir.empty() && dir[0] == '/') {
      const std::string candidate = dir + "/" + program;
      if (IsExecutableFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace outside
