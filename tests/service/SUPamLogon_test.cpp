#include "SUPamLogon.h"

#include "TestEnvironment.h"
#include "WardenTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zlmtest;

// A PAM folder of the test's own: pam_matrix checks a password file, nothing of the system's
// accounts is used or changed.
std::string MakePamFolder(const std::string& password) {
  const std::string folder = MakeTempDir("pam");
  const std::string passdb = folder + "/passdb";
  std::ofstream(passdb) << CurrentUserName() << ":" << password << ":suwarden\n";
  std::ofstream file(folder + "/suwarden");
  for (const char* type : {"auth", "account", "password", "session"})
    file << type << " required " << PAM_MATRIX_MODULE << " passdb=" << passdb << "\n";
  return folder;
}

bool HavePamMatrix() { return std::filesystem::exists(PAM_MATRIX_MODULE); }

TEST(SUPamLogon, RightAndWrongPasswords) {
  if (!HavePamMatrix()) GTEST_SKIP() << "pam_matrix (libpam-wrapper) is not installed";
  const std::string folder = MakePamFolder("Corr3ct-horse");
  struct Case {
    const char* password;
    bool ok;
    const char* step;
  } cases[] = {
      {"Corr3ct-horse", true, ""}, {"wrong", false, "In LogonUser"}, {"", false, "In LogonUser"}};
  for (const Case& c : cases) {
    SUPamLogon logon("suwarden", folder);
    std::string password = c.password;
    std::string step;
    EXPECT_EQ(logon.Open(CurrentUserName(), password, "requester", step), c.ok) << c.password;
    EXPECT_EQ(step, c.step);
    EXPECT_TRUE(password.empty());  // wiped once used
    if (c.ok) {
      EXPECT_EQ(logon.UserName(), CurrentUserName());
      const std::vector<std::string> environment = logon.Environment();
      EXPECT_NE(
          std::find(environment.begin(), environment.end(), "HOMEDIR=/home/" + CurrentUserName()),
          environment.end());
    }
    logon.Close();
    logon.Close();  // twice is harmless
  }
}

TEST(SUPamLogon, UnknownServiceFailsAtTheLogon) {
  SUPamLogon logon("no-such-service", MakeTempDir("pam-empty"));
  std::string password = "x";
  std::string step;
  EXPECT_FALSE(logon.Open(CurrentUserName(), password, "", step));
  EXPECT_EQ(step, "In LogonUser");
}

}  // namespace
