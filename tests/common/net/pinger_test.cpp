// The system pinger's fallback without an ICMP socket: the ping program gets the echo's
// settings and the address as an argument list (the address last, after "--"), and its exit
// status is the answer. A stand-in program records what it was given.
#include "net/Pinger.h"

#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// A "ping" that writes its arguments, one a line, to `record` and exits with `code`.
std::string FakePing(const std::string& dir, const std::string& record, int code) {
  const std::string path = dir + "/ping-" + std::to_string(code);
  std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record
                      << "'\nexit " << code << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

Strings Lines(const std::string& path) {
  std::ifstream in(path);
  Strings out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(SystemPinger, ProgramGetsTheEchoSettingsAndTheAddressLast) {
  CSystemPinger pinger("ping");
  EXPECT_EQ(pinger.ProgramArguments("10.1.2.3", 30, 10000, 32),
            (Strings{"ping", "-n", "-q", "-c", "1", "-t", "30", "-W", "10", "-s", "32", "--",
                     "10.1.2.3"}));
  // The time-out in whole seconds, at least one.
  EXPECT_EQ(pinger.ProgramArguments("10.1.2.3", 30, 1500, 32)[8], "2");
  EXPECT_EQ(pinger.ProgramArguments("10.1.2.3", 30, 10, 32)[8], "1");
}

TEST(SystemPinger, ExitStatusOfTheProgramIsTheAnswer) {
  const std::string dir = zlmtest::MakeTempDir("pinger");
  const std::string record = dir + "/args";
  CSystemPinger replying(FakePing(dir, record, 0));
  replying.SetProgramOnly(true);
  EXPECT_TRUE(replying.Ping("127.0.0.2", 30, 10000, 32));
  const Strings args = Lines(record);
  ASSERT_FALSE(args.empty());
  EXPECT_EQ(args.back(), "127.0.0.2");
  EXPECT_EQ(args.size(), 12u);

  CSystemPinger silent(FakePing(dir, record, 1));
  silent.SetProgramOnly(true);
  EXPECT_FALSE(silent.Ping("127.0.0.2", 30, 10000, 32));

  CSystemPinger missing(dir + "/no-such-ping");
  missing.SetProgramOnly(true);
  EXPECT_FALSE(missing.Ping("127.0.0.2", 30, 10000, 32));
}

TEST(SystemPinger, OnlyDottedAddressesAreGivenToTheProgram) {
  const std::string dir = zlmtest::MakeTempDir("pinger");
  const std::string record = dir + "/args";
  CSystemPinger pinger(FakePing(dir, record, 0));
  pinger.SetProgramOnly(true);
  for (const char* address : {"1.2.3.4;rm -rf x", "-c9", "host.example", "", "1.2.3.4 5"})
    EXPECT_FALSE(pinger.Ping(address, 30, 10000, 32)) << address;
  EXPECT_FALSE(std::ifstream(record).good());
}

}  // namespace
