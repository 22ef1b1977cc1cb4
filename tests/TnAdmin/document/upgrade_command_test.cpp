// What a server may have the console start for its upgrade: the installed agent with its own
// options, nothing else.
#include "UpgradeCommand.h"

#include <gtest/gtest.h>

namespace {

// Feeds command lines to ParseUpgradeCommand together with the path of the installed agent and
// compares the verdict and the argument list left behind. An accepted line gives its arguments
// unquoted and without the program name. A refused line gives the reason and an empty list.
// ShowUpgradeArguments goes the other way, from an argument list to text for display.
const std::string kAgent = "/opt/zlm/bin/SUCourier";

TEST(UpgradeCommand, TheAgentWithItsOptionsIsTaken) {
  // The program may be the bare name, the name with .exe or exactly the path in kAgent. Two blanks
  // separate like one, while a quoted empty value stays an argument of its own: -icl "" gives -icl
  // and an empty string. The name without options is accepted with an empty list.
  const struct {
    const char* line;
    std::vector<std::string> arguments;
  } cases[] = {
      {"SUCourier -ins setup.exe -zlmu 17", {"-ins", "setup.exe", "-zlmu", "17"}},
      {"SUCourier.exe -ins \"\\\\share\\dir\\Setup 5.exe\" -icl \"/s /v\" -zlmu 17",
       {"-ins", "\\\\share\\dir\\Setup 5.exe", "-icl", "/s /v", "-zlmu", "17"}},
      {"/opt/zlm/bin/SUCourier  -ins a -icl \"\" -zlmu 3", {"-ins", "a", "-icl", "", "-zlmu", "3"}},
      {"SUCourier -ins a -zlmu 3 -u bob -p 0A1B2C8888C -d LAN -fip 10.0.0.9 -fu f -fp 00FFA",
       {"-ins", "a", "-zlmu", "3", "-u", "bob", "-p", "0A1B2C8888C", "-d", "LAN", "-fip",
        "10.0.0.9", "-fu", "f", "-fp", "00FFA"}},
      {"SUCourier", {}},
  };
  for (const auto& c : cases) {
    UpgradeCommand command;
    EXPECT_EQ(ParseUpgradeCommand(c.line, kAgent, command), UpgradeRefusal::None) << c.line;
    EXPECT_EQ(command.arguments, c.arguments) << c.line;
  }
}

TEST(UpgradeCommand, AnythingElseIsRefused) {
  // A path is compared whole, so the right file name in another directory does not help, and the
  // name is case-sensitive. Quotes do not excuse a forbidden character.
  const struct {
    const char* line;
    UpgradeRefusal refusal;
  } cases[] = {
      {"", UpgradeRefusal::Empty},
      {"   ", UpgradeRefusal::Empty},
      {"sh -c \"touch /tmp/owned\"", UpgradeRefusal::NotTheAgent},
      {"/tmp/x", UpgradeRefusal::NotTheAgent},
      {"/tmp/SUCourier -ins a -zlmu 1", UpgradeRefusal::NotTheAgent},
      {"../SUCourier -ins a", UpgradeRefusal::NotTheAgent},
      {"C:\\Program Files\\Tolvan\\SUCourier.exe -ins a", UpgradeRefusal::NotTheAgent},
      {"sucourier -ins a", UpgradeRefusal::NotTheAgent},
      {"SUCourier -ins a -evil 1", UpgradeRefusal::UnknownOption},
      {"SUCourier -ins a -imp /tmp/x", UpgradeRefusal::UnknownOption},
      {"SUCourier -ins a;touch /tmp/owned -zlmu 1", UpgradeRefusal::ForbiddenCharacter},
      {"SUCourier -ins \"a; rm -rf ~\" -zlmu 1", UpgradeRefusal::ForbiddenCharacter},
      {"SUCourier -ins a|b", UpgradeRefusal::ForbiddenCharacter},
      {"SUCourier -ins $(id)", UpgradeRefusal::ForbiddenCharacter},
      {"SUCourier -ins `id`", UpgradeRefusal::ForbiddenCharacter},
      {"SUCourier -ins a*-imp*b", UpgradeRefusal::ForbiddenCharacter},
      {"SUCourier -ins a\n-zlmu 1", UpgradeRefusal::ForbiddenCharacter},
      {"SUCourier -ins \"unclosed", UpgradeRefusal::BadQuoting},
      {"SUCourier -ins a -ins b", UpgradeRefusal::RepeatedOption},
      {"SUCourier -ins", UpgradeRefusal::MissingValue},
      {"SUCourier value -ins a", UpgradeRefusal::MissingValue},
      {"SUCourier -ins a stray", UpgradeRefusal::MissingValue},
      // A value the agent would read as an option: here one only the service may set.
      {"SUCourier -ins -imp -zlmu 1", UpgradeRefusal::MissingValue},
      {"SUCourier -ins a -u -p -zlmu 1", UpgradeRefusal::MissingValue},
  };
  for (const auto& c : cases) {
    UpgradeCommand command;
    EXPECT_EQ(ParseUpgradeCommand(c.line, kAgent, command), c.refusal) << c.line;
    // Holds for late faults too: in "-ins a -ins b" the first pair is fine, yet none of it may be
    // left in the list.
    EXPECT_TRUE(command.arguments.empty()) << c.line;
  }
  // Without an installed agent neither a path nor the bare name matches.
  UpgradeCommand command;
  EXPECT_EQ(ParseUpgradeCommand("/x/SUCourier -ins a", "", command), UpgradeRefusal::NotTheAgent);
  EXPECT_EQ(ParseUpgradeCommand("SUCourier -ins a", "", command), UpgradeRefusal::NotTheAgent);
}

TEST(UpgradeCommand, ArgumentsAreShownQuotedWithPasswordsHidden) {
  // A value with a blank and an empty value are quoted. The four characters 0A1B become eight
  // asterisks, so the length is not shown, while an empty password stays visible as "".
  EXPECT_EQ(ShowUpgradeArguments(
                {"-ins", "Setup 5.exe", "-icl", "", "-p", "0A1B", "-fp", "", "-zlmu", "17"}),
            "-ins \"Setup 5.exe\" -icl \"\" -p ******** -fp \"\" -zlmu 17");
}

}  // namespace
