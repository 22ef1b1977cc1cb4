#include "ChildProgram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The program's own option parser: a number is taken whole and in range, else the program
// ends with 2 and a message naming the option. Good values are followed by --help, which
// ends the program with 0 once every argument before it was read.
TEST(ZlmServerArguments, NumbersAreTakenWholeAndInRange) {
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* named;  // the option the refusal names
  } cases[] = {
      {{"--port", "70000"}, 2, "--port"},
      {{"--port", "-1"}, 2, "--port"},
      {{"--port", "1x"}, 2, "--port"},
      {{"--port", ""}, 2, "--port"},
      {{"--port", "65536"}, 2, "--port"},
      {{"--agent-port", "70000"}, 2, "--agent-port"},
      {{"--agent-port", "-1"}, 2, "--agent-port"},
      {{"--nodes", "60001"}, 2, "--nodes"},
      {{"--nodes", "-1"}, 2, "--nodes"},
      {{"--nodes", "ten"}, 2, "--nodes"},
      {{"--trace", "3x"}, 2, "--trace"},
      {{"--trace", "9"}, 2, "--trace"},
      {{"--port"}, 2, "--port"},
      {{"--port", "0", "--agent-port", "65535", "--nodes", "60000", "--trace", "8", "--help"},
       0,
       nullptr},
      {{"--port", "65535", "--nodes", "0", "--help"}, 0, nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {ZLMSERVER_PATH};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string shown;
    for (const auto& a : c.args) shown += " '" + a + "'";
    SCOPED_TRACE(shown);
    zlmtest::ChildOptions options;
    options.captureErrors = true;
    zlmtest::ChildProgram program(args, options);
    ASSERT_TRUE(program.Started());
    program.ReadToEnd(60s);
    EXPECT_EQ(c.exitCode, program.Wait(60s)) << program.Output();
    if (c.named) {
      EXPECT_NE(std::string::npos, program.Output().find(std::string("zlmserver: ") + c.named))
          << program.Output();
      EXPECT_EQ(std::string::npos, program.Output().find("zlmserver listening on"))
          << program.Output();
    }
  }
}

}  // namespace
