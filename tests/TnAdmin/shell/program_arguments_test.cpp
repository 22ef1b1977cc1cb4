// The console's --help and --version answer without a display: the arguments are read before
// anything of the GUI exists.

#include "ChildProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace zlmtest;

TEST(ConsoleProgram, HelpAndVersionNeedNoDisplay) {
  struct Case {
    const char* argument;
    const char* starts;
  } cases[] = {{"--help", "Usage: TnAdmin [FILE]\n"}, {"--version", "TnAdmin "}};
  for (const Case& c : cases) {
    ChildOptions options;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.captureErrors = true;
    ChildProgram console({TNADMIN_PATH, c.argument}, options);
    console.ReadToEnd(std::chrono::seconds(60));
    EXPECT_EQ(console.Wait(std::chrono::seconds(60)), 0) << c.argument << console.Output();
    EXPECT_EQ(console.Output().rfind(c.starts, 0), 0u) << console.Output();
  }
}

}  // namespace
