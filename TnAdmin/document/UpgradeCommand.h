#pragma once

// The command line a server asks the console to run for its own upgrade. The server may only
// start the installed update agent: the line must name that agent (by its bare name or by the
// installed path) followed by pairs of the agent's own options and their values. Anything
// else is refused with the reason, so that a server cannot run a program of its choosing.

#include <string>
#include <vector>

struct UpgradeCommand {
  std::vector<std::string> arguments;  // the agent's arguments, in their order
};

enum class UpgradeRefusal {
  None,
  Empty,              // nothing to run
  BadQuoting,         // a quote is not closed
  NotTheAgent,        // the program is not the installed update agent
  UnknownOption,      // an option the agent does not know, or one only the service sets
  RepeatedOption,     // an option given twice
  MissingValue,       // an option without its value, or a value without an option
  ForbiddenCharacter  // a control character or one a shell or the agent's list would read
};

// Splits at blanks; double quotes group a value with blanks (the quotes are dropped).
bool SplitUpgradeCommandLine(const std::string& line, std::vector<std::string>& words);

// Checks the line against the installed agent's path (absolute; empty: no agent, every line
// is refused). On success the argument list to start the agent with.
UpgradeRefusal ParseUpgradeCommand(const std::string& line, const std::string& agentPath,
                                   UpgradeCommand& out);

// The arguments as the user is shown them: each in double quotes when it is empty or holds a
// blank, and the values of the password options replaced by asterisks.
std::string ShowUpgradeArguments(const std::vector<std::string>& arguments);
