#include "UpgradeCommand.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <strings.h>

namespace {

// The agent's options. "-imp" is left out on purpose: only the install service sets it, and
// an instance started with it believes the service started it.
constexpr const char* kAgentOptions[] = {"-ins",  "-icl", "-u",  "-p", "-d",
                                         "-zlmu", "-fip", "-fu", "-fp"};
constexpr const char* kAgentName = "SUCourier";

bool IsAgentOption(const std::string& word) {
  return std::any_of(std::begin(kAgentOptions), std::end(kAgentOptions),
                     [&](const char* o) { return word == o; });
}

// What the agent's own parser treats as an option name.
bool LooksLikeOption(const std::string& word) {
  return word.size() > 1 && word[0] == '-' && !(word[1] >= '0' && word[1] <= '9');
}

bool IsPasswordOption(const std::string& word) { return word == "-p" || word == "-fp"; }

// Control characters, what a shell would read, and '*', which splits the agent's option list.
bool HasForbiddenCharacter(const std::string& word) {
  return std::any_of(word.begin(), word.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || std::strchr(";|&`$<>*\"'", c) != nullptr;
  });
}

bool NamesTheAgent(const std::string& program, const std::string& agentPath) {
  // Without an installed agent nothing is the agent.
  if (agentPath.empty()) return false;
  if (program.find_first_of("/\\") == std::string::npos)
    return program == kAgentName || strcasecmp(program.c_str(), "SUCourier.exe") == 0;
  // A path must be the installed agent's own: not a copy of that name elsewhere.
  return program == agentPath;
}

}  // namespace

bool SplitUpgradeCommandLine(const std::string& line, std::vector<std::string>& words) {
  words.clear();
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return false;
  if (inWord) words.push_back(word);
  return true;
}

UpgradeRefusal ParseUpgradeCommand(const std::string& line, const std::string& agentPath,
                                   UpgradeCommand& out) {
  out.arguments.clear();
  std::vector<std::string> words;
  if (!SplitUpgradeCommandLine(line, words)) return UpgradeRefusal::BadQuoting;
  if (words.empty()) return UpgradeRefusal::Empty;
  for (const std::string& word : words)
    if (HasForbiddenCharacter(word)) return UpgradeRefusal::ForbiddenCharacter;
  if (!NamesTheAgent(words[0], agentPath)) return UpgradeRefusal::NotTheAgent;
  std::set<std::string> seen;
  for (size_t i = 1; i < words.size(); i += 2) {
    const std::string& name = words[i];
    if (!LooksLikeOption(name)) return UpgradeRefusal::MissingValue;
    if (!IsAgentOption(name)) return UpgradeRefusal::UnknownOption;
    if (!seen.insert(name).second) return UpgradeRefusal::RepeatedOption;
    // The agent reads a value that looks like an option as the next option, with no value
    // of its own: so it would start with an option left out here ("-ins -imp -zlmu 1").
    if (i + 1 >= words.size() || LooksLikeOption(words[i + 1])) return UpgradeRefusal::MissingValue;
  }
  out.arguments.assign(words.begin() + 1, words.end());
  return UpgradeRefusal::None;
}

std::string ShowUpgradeArguments(const std::vector<std::string>& arguments) {
  std::string shown;
  for (size_t i = 0; i < arguments.size(); ++i) {
    std::string word = arguments[i];
    if (i % 2 == 1 && IsPasswordOption(arguments[i - 1]) && !word.empty()) word = "********";
    if (word.empty() || word.find_first_of(" \t") != std::string::npos) word = '"' + word + '"';
    if (!shown.empty()) shown += ' ';
    shown += word;
  }
  return shown;
}
