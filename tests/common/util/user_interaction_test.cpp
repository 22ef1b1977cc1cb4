/*
 * Checks the replaceable user interaction object: the silent default, which answers message boxes
 * by itself and starts programs, and the fake that takes its place while it exists.
 */
#include "util/UserInteraction.h"

#include "FakeUserInteraction.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Without a MB_DEFBUTTON flag the first button answers. MB_YESNO with MB_DEFBUTTON2 selects the
// second of Yes and No, hence IDNO.
TEST(UserInteraction, DefaultAnswersWithTheDefaultButton) {
  const struct {
    unsigned flags;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UserInteraction().MessageBox("text", "", c.flags), c.answer) << c.flags;
  }
}

TEST(UserInteraction, FakeIsInstalledForItsLifetime) {
  IUserInteraction* silent = &UserInteraction();
  {
    zlmtest::FakeUserInteraction fake;
    EXPECT_EQ(&UserInteraction(), &fake);
    fake.ScriptAnswers({IDNO});
    EXPECT_EQ(ShowMessageBox("Apply?", MB_YESNO), IDNO);
    // The one scripted answer is used up, so this box falls back to its default button, Yes.
    EXPECT_EQ(ShowMessageBox("Again?", MB_YESNO), IDYES);
    {
      CWaitCursor wait;
      EXPECT_EQ(fake.waitDepth, 1);
    }
    EXPECT_EQ(fake.waitDepth, 0);
    ASSERT_EQ(fake.boxes.size(), 2u);
    EXPECT_EQ(fake.boxes[0].text, "Apply?");
    EXPECT_EQ(fake.boxes[0].flags, MB_YESNO);
  }
  EXPECT_EQ(&UserInteraction(), silent);
}

TEST(UserInteraction, DefaultStartsProgramsWithoutShell) {
  const std::string marker = ::testing::TempDir() + "/started;echo";
  // The ";" would split a shell command; as one argument it is just part of the name.
  ASSERT_TRUE(UserInteraction().StartProcess({"touch", marker}, ""));
  // The program runs on its own after StartProcess returns, so its file is awaited in steps of 10
  // ms, for about 30 seconds at most.
  for (int i = 0; i < 3000 && access(marker.c_str(), F_OK) != 0; ++i) usleep(10000);
  EXPECT_EQ(access(marker.c_str(), F_OK), 0);
  unlink(marker.c_str());
  EXPECT_FALSE(UserInteraction().StartProcess({"/nonexistent/program"}, ""));
  EXPECT_FALSE(UserInteraction().StartProcess({}, ""));
}

}  // namespace
