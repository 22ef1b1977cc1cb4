/*
 * Composes the console's build texts: the two longer forms take the number from ConsoleBuildNumber
 * and append the commit only when it is non-empty, which leaves no empty brackets or dangling
 * comma.
 */
#include "ConsoleBuildNumber.h"

#include "messages/CVersionNumber.h"

std::string ConsoleBuildNumber() {
  return CVersionNumber(kConsoleVersionKey, ConsoleBuiltNumber()).GetBuildNumber();
}

std::string ConsoleBuildText() {
  std::string text = ConsoleBuildNumber();
  if (*ConsoleBuiltCommit() != '\0') text += std::string(" (") + ConsoleBuiltCommit() + ")";
  return text;
}

std::string ConsoleVersionText() {
  std::string text = "TnAdmin 3.00 (build " + ConsoleBuildNumber();
  if (*ConsoleBuiltCommit() != '\0') text += std::string(", commit ") + ConsoleBuiltCommit();
  return text + ")";
}
