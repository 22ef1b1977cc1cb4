/*
 * Checks how SUImpersonate runs a program as a user: it opens a logon, starts the program, waits
 * for its end and closes the logon. A scripted FakeLogon takes the place of PAM and counts opens
 * and closes, while a subclass records what the failure hook receives. The tests need no password
 * of a real account.
 */
#include "SUImpersonate.h"

#include "WardenTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zlmtest;

class RecordingImpersonate : public SUImpersonate {
 public:
  using SUImpersonate::SUImpersonate;
  std::vector<std::string> steps;
  std::vector<int> errors;

 protected:
  void OnFailure(const std::string& step, int error, const std::string&) override {
    steps.push_back(step);
    errors.push_back(error);
  }
};

TEST(SUImpersonate, FailedStepsCallTheHookOnceAndCloseTheLogon) {
  // The wrong password fails in the logon. The empty and the relative program fail later, with the
  // logon already open, so these two show that a late failure closes it as well. A refused logon
  // also counts as one open and needs its one close.
  struct Case {
    const char* name;
    std::string password;
    std::string program;
    const char* step;
  } cases[] = {
      {"wrong password", "wrong", "/bin/true", "In LogonUser"},
      {"empty program", "right", "", "In CreateProcessAsUser"},
      {"relative program", "right", "true", "In CreateProcessAsUser"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogon::Record record;
    FakeLogon logon("right", &record);
    RecordingImpersonate impersonate(CurrentUserName(), c.password, "WORK");
    impersonate.SetLogon(&logon);
    EXPECT_FALSE(impersonate.StartInteractiveClientProcess(c.program, {}));
    EXPECT_EQ(impersonate.steps, std::vector<std::string>{c.step});
    EXPECT_EQ(record.opened, 1);
    EXPECT_EQ(record.closed, 1);
  }
}

TEST(SUImpersonate, ReturnsOnlyAfterTheProgramEnded) {
  if (geteuid() != 0) GTEST_SKIP() << "starting as a logged-on user needs root";
  FakeLogon::Record record;
  FakeLogon logon("right", &record);
  RecordingImpersonate impersonate(CurrentUserName(), "right", "");
  impersonate.SetLogon(&logon);
  // The shell sleeps before it exits with 7. A call that returned early could not have that code
  // yet.
  ASSERT_TRUE(impersonate.StartInteractiveClientProcess("/bin/sh", {"-c", "sleep 0.2; exit 7"}));
  // ExitStatus holds a raw wait status, so it has to go through the W macros before it can be
  // compared with 7.
  EXPECT_TRUE(WIFEXITED(impersonate.ExitStatus()));
  EXPECT_EQ(WEXITSTATUS(impersonate.ExitStatus()), 7);
  EXPECT_TRUE(impersonate.steps.empty());
  EXPECT_EQ(record.closed, 1);
}

}  // namespace
