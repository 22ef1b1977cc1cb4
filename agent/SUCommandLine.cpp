#include "SUCommandLine.h"

#include "scrambler/Scrambler.h"

#include <cctype>
#include <cstring>

namespace {

bool IsOptionName(const char* argument) {
  return argument != nullptr && std::strlen(argument) > 1 && argument[0] == '-' &&
         !std::isdigit(static_cast<unsigned char>(argument[1]));
}

// A token of a "*" string that starts an option: as on a command line, and never "-" with a
// double quote (the closing quote Join adds to a value ending in "-").
bool IsStarName(const std::string& token) {
  return token.size() > 1 && token[0] == '-' && token[1] != '"' &&
         !std::isdigit(static_cast<unsigned char>(token[1]));
}

// A value that opened a double quote runs on until it ends with another.
bool IsClosedValue(const std::string& value) {
  return value.empty() || value.front() != '"' || (value.size() > 1 && value.back() == '"');
}

}  // namespace

SUCommandLine::~SUCommandLine() { Clear(); }

void SUCommandLine::Clear() {
  for (auto& [name, values] : m_options)
    for (std::string& value : values) WipeSecret(value);
  m_options.clear();
}

const char* SUCommandLine::Usage() {
  return "USAGE  cmnd -p [compulsory parameter] -p <optional parameter>\n"
         "-ins   [.exe to run to start install]\n"
         "-icl   <Command Lime for install>\n"
         "-u     <windows user's name>\n"
         "-p     <windows user's password>\n"
         "-d     <windows user's domain>\n"
         "-zlmu  <ZLM Unique node id for log in>\n"
         "-imp   <File to run in impersonation mode> \n";
}

std::string SUCommandLine::Quote(const std::string& value) {
  if (value.empty()) return value;
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value;
  return "\"" + value + "\"";
}

std::string SUCommandLine::Unquote(const std::string& value) {
  if (value.size() < 3) return value;
  if (value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

void SUCommandLine::Insert(const std::string& name, ValueList values) {
  m_options.emplace(name, std::move(values));  // a name given twice keeps its first pair
}

int SUCommandLine::ParseStarString(const std::string& text) {
  Clear();
  // Pairs are split by their names, never by position: a value runs from the token after its
  // name up to the next token that reads as an option name, so a "*" inside a value (quoted
  // as Join writes it, or not) cannot turn part of it into a name. The token after a name is
  // always its value, even when it looks like a name ("-icl*-s*").
  std::vector<std::string> tokens;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('*', start);
    if (end == std::string::npos) end = text.size();
    tokens.emplace_back(text, start, end - start);
    start = end + 1;
  }
  size_t i = 0;
  while (i < tokens.size() && !IsStarName(tokens[i])) ++i;  // nothing to pair them with
  while (i < tokens.size()) {
    const std::string& name = tokens[i++];
    const size_t first = i;
    std::string value;
    if (i < tokens.size()) value = tokens[i++];
    while (i < tokens.size() && !(IsClosedValue(value) && IsStarName(tokens[i]))) {
      value += '*';
      value += tokens[i++];
    }
    if (!IsClosedValue(value)) {
      // A quote that opens and never closes guards nothing: the value ends at the next name.
      WipeSecret(value);
      i = first + 1;
      value = tokens[first];
      while (i < tokens.size() && !IsStarName(tokens[i])) {
        value += '*';
        value += tokens[i++];
      }
    }
    Insert(name, {Quote(value)});
    WipeSecret(value);
  }
  for (std::string& token : tokens) WipeSecret(token);
  return static_cast<int>(m_options.size());
}

int SUCommandLine::ParseArguments(int argc, const char* const* argv) {
  Clear();
  std::string last;
  bool haveLast = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i] ? argv[i] : "";
    if (IsOptionName(argument)) {
      last = argument;
      haveLast = true;
      if (i + 1 < argc && !IsOptionName(argv[i + 1])) {
        Insert(last, {argv[i + 1] ? argv[i + 1] : ""});
        ++i;
      } else {
        Insert(last, {});
      }
      continue;
    }
    if (!haveLast) continue;
    auto at = m_options.find(last);
    if (at != m_options.end()) at->second.push_back(argument);
  }
  return static_cast<int>(m_options.size());
}

std::string SUCommandLine::Get(const std::string& name, int index) const {
  auto at = m_options.find(name);
  if (at == m_options.end() || index < 0 || static_cast<size_t>(index) >= at->second.size())
    return {};
  return Unquote(at->second[static_cast<size_t>(index)]);
}

std::string SUCommandLine::GetDescrambled(const std::string& name, bool descramble) const {
  std::string value = Get(name, 0);
  if (!descramble || value.empty()) return value;
  int16_t length = ::Descramble(value.c_str(), nullptr, 0);
  if (length < 0) return {};
  std::string plain(static_cast<size_t>(length) + 1, '\0');
  if (::Descramble(value.c_str(), plain.data(), static_cast<uint16_t>(length)) != length) {
    WipeSecret(plain);
    return {};
  }
  plain.resize(static_cast<size_t>(length));
  return plain;
}

bool SUCommandLine::Exists(const std::string& name) const { return m_options.count(name) != 0; }

int SUCommandLine::ValueCount(const std::string& name) const {
  auto at = m_options.find(name);
  return at == m_options.end() ? -1 : static_cast<int>(at->second.size());
}

void SUCommandLine::Set(const std::string& name, const std::string& value) {
  Insert(name, {Quote(value)});
}

void SUCommandLine::SetImpIfEmpty(const std::string& path) {
  if (Get("-imp").empty()) Set("-imp", path);
}

std::string SUCommandLine::Scramble(const std::string& text) {
  int16_t length = ::Scramble(text.c_str(), nullptr, 0, kScrambleRandomLetter);
  if (length <= 0) return {};
  std::string out(static_cast<size_t>(length) + 1, '\0');
  if (::Scramble(text.c_str(), out.data(), static_cast<uint16_t>(length), kScrambleRandomLetter) !=
      length)
    return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string SUCommandLine::JoinImpl(const std::string& separator, bool redact) const {
  std::string out;
  for (const auto& [name, values] : m_options) {
    std::string value = values.empty() ? std::string() : values.front();
    if (redact && IsPasswordOption(name) && !value.empty()) value = "***";
    out += name;
    out += separator;
    out += Quote(value);
    out += separator;
  }
  return out;
}

std::string SUCommandLine::Join(const std::string& separator) const {
  return JoinImpl(separator, false);
}

std::string SUCommandLine::JoinRedacted(const std::string& separator) const {
  return JoinImpl(separator, true);
}

bool SUCommandLine::BuildPipeMessage(std::vector<uint8_t>& message) const {
  std::string joined = Join("*");
  message.clear();
  if (joined.size() + 1 > kMaxPipeMessage) return false;
  message.assign(joined.begin(), joined.end());
  message.push_back(0);
  return true;
}

bool SUCommandLine::Compose(const std::string& ins, const std::string& icl, const std::string& user,
                            const std::string& password, const std::string& domain,
                            const std::string& zlmu, const std::string& ftpIp,
                            const std::string& ftpUser, const std::string& ftpPassword) {
  if (ins.empty() || zlmu.empty()) return false;
  Set("-ins", ins);
  if (!icl.empty()) Set("-icl", icl);
  Set("-zlmu", zlmu);
  if (!user.empty() && !password.empty() && !domain.empty()) {
    Set("-u", user);
    Set("-p", password);
    Set("-d", domain);
  }
  if (!ftpIp.empty()) {
    Set("-fu", ftpUser);
    Set("-fp", ftpPassword);
    Set("-fip", ftpIp);
  }
  return true;
}

long SUCommandLine::GetZlmUniqueId() const {
  std::string text = Get("-zlmu");
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (value > (0x7FFFFFFFL - 9) / 10) break;  // the id is 32-bit; stop before it overflows
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}
