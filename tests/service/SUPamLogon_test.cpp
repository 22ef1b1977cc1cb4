/*
 * Tests SUPamLogon against real PAM calls, with pam_matrix checking a password file in a temporary
 * folder. Each case opens a logon and looks at the step, code and text of a failure, or at the
 * user name and environment of a success. The password tests are skipped when the module is not
 * installed.
 */
#include "SUPamLogon.h"

#include "TestEnvironment.h"
#include "WardenTestSupport.h"

#include <gtest/gtest.h>
#include <security/pam_appl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace zlmtest;

// A PAM folder of the test's own: pam_matrix checks a password file, nothing of the system's
// accounts is used or changed.
std::string MakePamFolder(const std::string& password) {
  // The configuration file must be called suwarden, the service name given to SUPamLogon, and the
  // password line must name the same service. Both files are closed by the time the folder is
  // returned, so PAM reads them complete.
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
  // An empty password must end like a wrong one, at the same step and with the same code. A
  // success leaves step empty and code 0.
  struct Case {
    const char* password;
    bool ok;
    const char* step;
    int code;  // PAM's result, and its text, for the event
  } cases[] = {{"Corr3ct-horse", true, "", 0},
               {"wrong", false, "In LogonUser", PAM_AUTH_ERR},
               {"", false, "In LogonUser", PAM_AUTH_ERR}};
  for (const Case& c : cases) {
    SUPamLogon logon("suwarden", folder);
    // Open empties the string it is given, whether the logon succeeds or not, so it works on a
    // copy and the table keeps its password.
    std::string password = c.password;
    SULogonFailure failure;
    EXPECT_EQ(logon.Open(CurrentUserName(), password, "requester", failure), c.ok) << c.password;
    EXPECT_EQ(failure.step, c.step);
    EXPECT_EQ(failure.code, c.code);
    if (!c.ok) {
      EXPECT_EQ(failure.text, pam_strerror(nullptr, c.code));
    }
    EXPECT_TRUE(password.empty());  // wiped once used
    if (c.ok) {
      EXPECT_EQ(logon.UserName(), CurrentUserName());
      // Nothing in this test sets HOMEDIR. Finding it shows that Environment passes on what the
      // PAM session put there.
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
  // The folder is empty, so there is no configuration for this service. The error must still
  // arrive as a failed logon step with a code and a text. Which code it is stays open.
  SUPamLogon logon("no-such-service", MakeTempDir("pam-empty"));
  std::string password = "x";
  SULogonFailure failure;
  EXPECT_FALSE(logon.Open(CurrentUserName(), password, "", failure));
  EXPECT_EQ(failure.step, "In LogonUser");
  EXPECT_NE(failure.code, 0);
  EXPECT_FALSE(failure.text.empty());
}

}  // namespace
