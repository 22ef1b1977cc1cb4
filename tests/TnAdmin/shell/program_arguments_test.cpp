// The console's --help and --version answer without a display: the arguments are read before
// anything of the GUI exists.

#include "ChildProgram.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

// The demo document writer takes its port whole and in range, or writes nothing and names
// the option.
TEST(DemoDocumentProgram, PortIsTakenWholeAndInRange) {
  const std::string folder = MakeTempDir("demodoc");
  const struct {
    const char* port;
    int exitCode;
  } cases[] = {{"70000", 2}, {"-1", 2}, {"0", 2}, {"1x", 2}, {"", 2}, {"+5", 2}, {"65535", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.port + "'");
    const std::string out = folder + "/demo.tad";
    std::filesystem::remove(out);
    ChildOptions options;
    options.captureErrors = true;
    options.set = {"ZLM_REGISTRY_ROOT=" + folder + "/registry"};
    ChildProgram writer({TNADMIN_DEMODOC_PATH, "--out", out, "--port", c.port}, options);
    writer.ReadToEnd(std::chrono::seconds(60));
    EXPECT_EQ(writer.Wait(std::chrono::seconds(60)), c.exitCode) << writer.Output();
    EXPECT_EQ(std::filesystem::exists(out), c.exitCode == 0);
    if (c.exitCode != 0)
      EXPECT_EQ(writer.Output(), std::string("tnadmin_demodoc: --port: \"") + c.port +
                                     "\" is not a number from 1 to 65535\n");
  }
}

}  // namespace
