// The console's build number: made from the project's version and its commit when the build
// is configured, shown by About, the splash and --version, unless the installation recorded
// one of its own.

#include "ConsoleBuildNumber.h"

#include "messages/CVersionNumber.h"
#include "util/CXRRegistry.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

TEST(ConsoleBuildNumber, ComesFromTheVersionAndTheCommit) {
  const std::string built = ConsoleBuiltNumber();
  // Version 3.0 and the number of commits.
  EXPECT_TRUE(std::regex_match(built, std::regex("03000\\.[0-9]{5}"))) << built;
  const std::string commit = ConsoleBuiltCommit();
  EXPECT_TRUE(std::regex_match(commit, std::regex("[0-9a-f]{0,12}"))) << commit;
  // The login request's field holds 32 bytes.
  EXPECT_LE(built.size(), 32u);

  EXPECT_EQ(ConsoleBuildNumber(), built);
  EXPECT_EQ(ConsoleBuildText(), commit.empty() ? built : built + " (" + commit + ")");
  EXPECT_EQ(ConsoleVersionText(),
            commit.empty() ? "TnAdmin 3.00 (build " + built + ")"
                           : "TnAdmin 3.00 (build " + built + ", commit " + commit + ")");
  EXPECT_EQ(ConsoleVersionText().find("00000.00000"), std::string::npos);
}

TEST(ConsoleBuildNumber, TheInstallationsNumberWins) {
  CXRRegistry key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, kConsoleVersionKey));
  ASSERT_TRUE(key.WriteDword("APPLICATION_VERSION", 300));
  EXPECT_EQ(ConsoleBuildNumber(), ConsoleBuiltNumber());  // no build number recorded
  ASSERT_TRUE(key.WriteString("BUILD_NUMBER", "03000.01234"));
  EXPECT_EQ(ConsoleBuildNumber(), "03000.01234");
  EXPECT_EQ(ConsoleVersionText().rfind("TnAdmin 3.00 (build 03000.01234", 0), 0u);
}

}  // namespace
