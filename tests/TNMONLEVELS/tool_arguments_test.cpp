/*
 * Checks the command-line parsers of the tool and of the monitor against tables of argument lists,
 * then runs the built tool once to see how it refuses a port. Each case is turned into an argv
 * array for the parser and into a label that identifies it when it fails.
 */
#include "ToolArguments.h"

#include "ChildProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// The result points into the strings of args, so args must outlive it. Index 0 holds a program
// name, as in main.
std::vector<const char*> Argv(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"program"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return argv;
}

// The quotes keep an empty argument visible: "-p" followed by "" is shown as '-p' ''.
std::string Shown(const std::vector<std::string>& args) {
  std::string shown;
  for (const std::string& a : args) shown += " '" + a + "'";
  return shown;
}

TEST(TnmonArguments, PortIsTakenWholeAndInRange) {
  const struct {
    std::vector<std::string> args;
    bool taken;
    int port;
  } cases[] = {
      {{"-p", "5001"}, true, 5001},
      {{"-a", "127.0.0.2", "-p", "65535"}, true, 65535},
      {{"-platform", "offscreen", "-p", "1"}, true, 1},  // Qt's own options pass through
      {{}, true, 5000},
      {{"-p", "70000"}, false, 0},
      {{"-p", "-1"}, false, 0},
      {{"-p", "0"}, false, 0},
      {{"-p", "1x"}, false, 0},
      {{"-p", ""}, false, 0},
      {{"-p"}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const auto argv = Argv(c.args);
    TnmonArguments parsed;
    std::string error;
    EXPECT_EQ(c.taken, ParseTnmonArguments(int(argv.size()), argv.data(), parsed, error));
    if (c.taken)
      EXPECT_EQ(c.port, parsed.port);
    else
      EXPECT_EQ(0u, error.rfind("-p", 0)) << error;
  }
}

// Here the port is the second positional argument, and 0 is accepted, unlike for the tool. Without
// a port both parsers settle on 5000.
TEST(TnmonArguments, MonitorPortIsTakenWholeAndInRange) {
  const struct {
    std::vector<std::string> args;
    bool taken;
    unsigned port;
  } cases[] = {
      {{"127.0.0.2", "0"}, true, 0},   {{"127.0.0.2", "65535", "A;B"}, true, 65535},
      {{"127.0.0.2"}, true, 5000},     {{"127.0.0.2", "70000"}, false, 0},
      {{"127.0.0.2", "-1"}, false, 0}, {{"127.0.0.2", "5000x"}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const auto argv = Argv(c.args);
    MonitorArguments parsed;
    std::string error;
    EXPECT_EQ(c.taken, ParseMonitorArguments(int(argv.size()), argv.data(), parsed, error));
    if (c.taken)
      EXPECT_EQ(c.port, parsed.port);
    else
      EXPECT_EQ(0u, error.rfind("port: ", 0)) << error;
  }
}

// The program refuses a bad port before it needs a display.
TEST(TnmonArguments, ProgramRefusesABadPortNamingTheOption) {
  zlmtest::ChildOptions options;
  options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  options.captureErrors = true;
  zlmtest::ChildProgram tool({TNMONLEVELS_PATH, "-p", "70000"}, options);
  tool.ReadToEnd(std::chrono::seconds(60));
  EXPECT_EQ(tool.Wait(std::chrono::seconds(60)), 2) << tool.Output();
  EXPECT_EQ(tool.Output(), "TNMONLEVELS: -p: \"70000\" is not a number from 1 to 65535\n");
}

}  // namespace
