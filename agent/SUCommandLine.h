#pragma once

// The agent's option list: pairs of an option name ("-ins", "-zlmu", ...) and a value,
// ordered by the names' bytes. It travels as the agent's command line, as one "*"-joined
// string on the install service's pipe and as the command line the service builds. The
// agent and the service share this class.
//
// Passwords ("-p", "-fp") are held scrambled; JoinRedacted is the form for every trace
// line and event that shows a list.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SUCommandLine {
 public:
  using ValueList = std::vector<std::string>;
  // The whole pipe message, NUL included, is at most this long.
  static constexpr size_t kMaxPipeMessage = 1024;

  SUCommandLine() = default;
  // Every value is overwritten before it is freed: the list may hold passwords.
  virtual ~SUCommandLine();
  SUCommandLine(const SUCommandLine&) = default;
  SUCommandLine& operator=(const SUCommandLine&) = default;

  // Clears the list and reads "name*value*" pairs, split by the names; the number of options.
  int ParseStarString(const std::string& text);
  // Empties the list, overwriting every value first.
  void Clear();
  // Clears the list and reads options from argv[1..argc-1]; the number of options.
  int ParseArguments(int argc, const char* const* argv);

  // The index-th value without its quotes; empty when the option or the value is missing.
  std::string Get(const std::string& name, int index = 0) const;
  // Get(name); when asked and not empty, descrambled (empty when that fails).
  std::string GetDescrambled(const std::string& name, bool descramble) const;
  bool Exists(const std::string& name) const;
  // Number of values of the option; -1 when it is missing.
  int ValueCount(const std::string& name) const;
  // Quotes the value and inserts the pair; an option already present keeps its value.
  void Set(const std::string& name, const std::string& value);
  void SetImpIfEmpty(const std::string& path);
  // The text scrambled with a cipher picked at random; empty when it cannot be scrambled.
  static std::string Scramble(const std::string& text);

  std::string Join(const std::string& separator) const;
  // As Join, with the values of the password options shown as "***".
  std::string JoinRedacted(const std::string& separator) const;
  // The install service's pipe message: Join("*") and one NUL. False (and nothing) when
  // it would be longer than kMaxPipeMessage.
  bool BuildPipeMessage(std::vector<uint8_t>& message) const;

  // Sets the options of a complete list; false (nothing set) without "-ins" or "-zlmu".
  bool Compose(const std::string& ins, const std::string& icl, const std::string& user,
               const std::string& password, const std::string& domain, const std::string& zlmu,
               const std::string& ftpIp, const std::string& ftpUser,
               const std::string& ftpPassword);

  static const char* Usage();
  static std::string Quote(const std::string& value);
  static std::string Unquote(const std::string& value);

  std::string GetInstall() const { return Get("-ins"); }
  std::string GetInstallCmdLine() const { return Get("-icl"); }
  std::string GetUser() const { return Get("-u"); }
  std::string GetPassword(bool descramble) const { return GetDescrambled("-p", descramble); }
  std::string GetDomain() const { return Get("-d"); }
  // "-zlmu" read as a decimal number: the leading digits, 0 when there are none.
  long GetZlmUniqueId() const;
  std::string GetImpersonator() const { return Get("-imp"); }
  std::string GetFtpIp() const { return Get("-fip"); }
  std::string GetFtpUser() const { return Get("-fu"); }
  std::string GetFtpPassword(bool descramble) const { return GetDescrambled("-fp", descramble); }

  const std::map<std::string, ValueList>& Options() const { return m_options; }
  static bool IsPasswordOption(const std::string& name) { return name == "-p" || name == "-fp"; }

 private:
  std::string JoinImpl(const std::string& separator, bool redact) const;
  void Insert(const std::string& name, ValueList values);

  std::map<std::string, ValueList> m_options;
};
