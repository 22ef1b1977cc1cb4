#include "SUCommandLine.h"

#include "ChildProgram.h"
#include "RegistryStore.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zlmtest;

const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

TEST(SUCourierProgram, WithoutArgumentsPrintsItsUsageAndFails) {
  ChildOptions options;
  options.unset = kNoDisplay;
  options.captureErrors = true;
  ChildProgram agent({SUCOURIER_PATH}, options);
  agent.ReadToEnd(std::chrono::seconds(60));
  EXPECT_EQ(agent.Wait(std::chrono::seconds(60)), 1);
  EXPECT_EQ(agent.Output(), SUCommandLine::Usage());
}

// The levels are read at start and followed while the agent runs, as the console and the
// service follow theirs.
TEST(SUCourierProgram, FollowsTraceLevelChangesWhileItRuns) {
  const std::string levels = "SOFTWARE\\RLX\\Debug\\user\\SUCOURIER\\";
  auto setLevel = [&](const char* module, uint32_t level) {
    CRegistryKey key;
    ASSERT_TRUE(key.Create(RegHive::LocalMachine, levels + module));
    ASSERT_TRUE(key.WriteDword("DebugLevel", level));
  };
  setLevel("SUMAIN", 0);
  const std::string share = MakeTempDir("share");
  // The installer waits for the test's word, so that the run outlasts the change.
  std::ofstream(share + "/setup.sh")
      << "#!/bin/sh\ntouch '" << share << "/started'\nn=0\nwhile [ ! -e '" << share
      << "/go' ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n+1)); done\n'" ZLMREG_PATH
         "' set HKLM 'SOFTWARE\\tolvan\\UpdateStatus' Success string 1\n";
  ChildOptions options;
  options.unset = kNoDisplay;
  options.captureErrors = true;
  ChildProgram agent({SUCOURIER_PATH, "-ins", share + "/setup.sh", "-zlmu", "1"}, options);
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(share + "/started"); },
                        std::chrono::seconds(60)));
  setLevel("SUMAIN", 6);
  const std::string notice = "TN_DBG_MSG_GET_REGISTRY_LEVEL";
  ASSERT_TRUE(agent.WaitForCount(notice, 1, std::chrono::seconds(60))) << agent.Output();
  // A second change, seen only after the first one's levels were read.
  setLevel("SUDLG", 0);
  ASSERT_TRUE(agent.WaitForCount(notice, 2, std::chrono::seconds(60))) << agent.Output();
  std::ofstream(share + "/go") << "";
  agent.ReadToEnd(std::chrono::seconds(60));
  EXPECT_EQ(agent.Wait(std::chrono::seconds(60)), 0);
  const std::string& trace = agent.Output();
  EXPECT_EQ(trace.find("SUCourierApp::RunInstall\n"), std::string::npos);  // level 4, before
  EXPECT_NE(trace.find("SUCourierApp::RunInstall process returned"), std::string::npos) << trace;
  EXPECT_NE(trace.find("Install succeeded - congratulations!"), std::string::npos);
}

}  // namespace
