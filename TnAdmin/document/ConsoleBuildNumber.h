#pragma once

// The console's build number: "MMmmm.NNNNN" from the project's version (major, minor) and
// the number of commits up to the one built, set when the build is configured, with that
// commit's short id (empty outside a checkout). An installation may record a build number of
// its own ("BUILD_NUMBER" below the console's machine key); that one is shown and sent.

#include <string>

// As built.
const char* ConsoleBuiltNumber();
const char* ConsoleBuiltCommit();
// The installation's build number, else the built one.
std::string ConsoleBuildNumber();
// The build number followed by " (<commit>)" when the commit is known: About and splash.
std::string ConsoleBuildText();
// The answer to --version.
std::string ConsoleVersionText();
