// The launch-application dialog driven by its controls: the command line it shows (quoted
// and plain), what Run starts (argument lists, no shell) and that a line whose program part
// is no executable file, the bare address among them, starts nothing and says so.
#include "CDialogBuilder.h"
#include "CLaunchApp.h"
#include "CShellNodeDialogs.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Writes a small script; the execute bit is the only thing that separates a file Run may start
// from one it must refuse.
std::string MakeFile(const std::string& dir, const std::string& name, bool executable) {
  const std::string path = dir + "/" + name;
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // mode is set.
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  ::chmod(path.c_str(), executable ? 0755 : 0644);
  return path;
}

// Drives the dialog through its control ids. What it would start and the messages it shows are
// collected in the fake user interaction, where the tests compare them.
class LaunchDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    dir = zlmtest::MakeTempDir("launch");
  }
  QLineEdit* Line(CLaunchApp& dlg) { return FindControl<QLineEdit>(&dlg, IDC_LAUNCH_COMMAND); }
  QCheckBox* Quote(CLaunchApp& dlg) { return FindControl<QCheckBox>(&dlg, IDC_LAUNCH_QUOTE); }
  void Browse(CLaunchApp& dlg, const std::string& file) {
    // The chooser answers at once, so the click below returns with the file already taken. The
    // file name is captured by value because the dialog keeps the chooser after this helper has
    // returned.
    dlg.SetFileChooser([this, file](const QString& title, const QString&) {
      titles.push_back(title.toStdString());
      return QString::fromStdString(file);
    });
    FindControl<QPushButton>(&dlg, IDC_LAUNCH_BROWSE)->click();
  }
  void Run(CLaunchApp& dlg) { FindControl<QPushButton>(&dlg, IDOK)->click(); }

  std::string dir;
  Strings titles;
  zlmtest::FakeUserInteraction user;
};

TEST_F(LaunchDialog, CommandLineQuotedAndPlain) {
  CLaunchApp dlg("10.1.2.3");
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Launch Application");
  EXPECT_EQ(Line(dlg)->text(), "\"10.1.2.3\"");
  EXPECT_TRUE(Quote(dlg)->isChecked());
  const std::string tool = MakeFile(dir, "tool", true);
  Browse(dlg, tool);
  EXPECT_EQ(titles, Strings{"Choose Application to Launch"});
  // The program stands unquoted in front here, since its path has no blank; only the address
  // carries quotes.
  EXPECT_EQ(Line(dlg)->text().toStdString(), tool + " \"10.1.2.3\"");
  // The box replaces whatever was typed with the program and the other form.
  Line(dlg)->setText("typed by hand");
  Quote(dlg)->click();
  EXPECT_FALSE(Quote(dlg)->isChecked());
  EXPECT_EQ(Line(dlg)->text().toStdString(), tool + " 10.1.2.3");
  Quote(dlg)->click();
  EXPECT_TRUE(Quote(dlg)->isChecked());
  EXPECT_EQ(Line(dlg)->text().toStdString(), tool + " \"10.1.2.3\"");
  // Without a program the line is the address after a blank.
  CLaunchApp fresh("10.1.2.3");
  Quote(fresh)->click();
  EXPECT_EQ(Line(fresh)->text(), " 10.1.2.3");
}

TEST_F(LaunchDialog, RunStartsTheProgramWithTheAddressAsOneArgument) {
  const std::string tool = MakeFile(dir, "tool", true);
  const std::string spaced = MakeFile(dir, "my tool", true);
  // Quoted or plain, the address must arrive as the same single argument without its quotes, so
  // both forms expect equal lists.
  const struct {
    std::string browsed;
    bool plain;
    Strings argv;
  } cases[] = {
      {tool, false, {tool, "10.1.2.3"}},
      {tool, true, {tool, "10.1.2.3"}},
      // A blank in the path: the program stays one word.
      {spaced, false, {spaced, "10.1.2.3"}},
  };
  for (const auto& c : cases) {
    // Only the started programs are reset for each case; the boxes pile up, so a message in any
    // case fails the check.
    user.processes.clear();
    CLaunchApp dlg("10.1.2.3");
    dlg.show();
    Browse(dlg, c.browsed);
    if (c.plain) Quote(dlg)->click();
    Run(dlg);
    EXPECT_EQ(user.processes, std::vector<Strings>{c.argv}) << c.browsed;
    EXPECT_TRUE(user.boxes.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
  }
}

TEST_F(LaunchDialog, RunRefusesWhatIsNoExecutableFile) {
  const std::string text = MakeFile(dir, "notes.txt", false);
  // The address as it stands, with an executable of that name in PATH.
  MakeFile(dir, "10.1.2.3", true);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // Puts the directory first in PATH, so that a lookup of the bare address would find the
  // executable made above.
  setenv("PATH", (dir + ":" + path).c_str(), 1);
  // In order: the address quoted, the address after a blank, a file without the execute bit, a
  // directory, a path that does not exist, and a quote that is never closed.
  for (const std::string line :
       {std::string("\"10.1.2.3\""), std::string(" 10.1.2.3"), text + " 10.1.2.3",
        dir + " 10.1.2.3", std::string("/nonexistent/tool 10.1.2.3"),
        std::string("\"unclosed 10.1.2.3")}) {
    user.boxes.clear();
    CLaunchApp dlg("10.1.2.3");
    dlg.show();
    Line(dlg)->setText(QString::fromStdString(line));
    Run(dlg);
    EXPECT_TRUE(user.processes.empty()) << line;
    // Exactly one message for each line, and the dialog closes although nothing was started.
    ASSERT_EQ(user.boxes.size(), 1u) << line;
    EXPECT_EQ(user.boxes[0].text, "Could not launch application.");
    EXPECT_FALSE(dlg.isVisible()) << line;
  }
  setenv("PATH", path.c_str(), 1);
}

TEST_F(LaunchDialog, EmptyLineClosesWithoutStartingAnything) {
  CLaunchApp dlg("10.1.2.3");
  dlg.show();
  // Blanks alone count as an empty line: unlike a bad program, this brings no message.
  Line(dlg)->setText("   ");
  Run(dlg);
  EXPECT_TRUE(user.processes.empty());
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_FALSE(dlg.isVisible());
}

// A bare name is looked up in PATH and started under its full path. The rest of the line is split
// into arguments, so the quoted address loses its quotes and -x follows as a word of its own.
TEST_F(LaunchDialog, ProgramFromPathRunsByItsFullName) {
  const std::string tool = MakeFile(dir, "zlm-launch-probe", true);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir + ":" + path).c_str(), 1);
  CLaunchApp dlg("10.1.2.3");
  dlg.show();
  Line(dlg)->setText("zlm-launch-probe \"10.1.2.3\" -x");
  Run(dlg);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(user.processes, (std::vector<Strings>{{tool, "10.1.2.3", "-x"}}));
}

// The console's node dialogs show it modally for the address the document passes.
TEST_F(LaunchDialog, ConsoleShowsItModallyForTheAddress) {
  CShellNodeDialogs dialogs;
  QString shown;
  QTimer driver;
  driver.setInterval(20);
  // RunLaunchDialog blocks until the dialog closes, so the timer has to act from inside its event
  // loop. Ticks that find no such dialog yet do nothing; the first that does reads the line and
  // cancels.
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<CLaunchApp*>(QApplication::activeModalWidget());
    if (dlg == nullptr) return;
    // The text is copied before the click, which ends the dialog.
    shown = Line(*dlg)->text();
    FindControl<QPushButton>(dlg, IDCANCEL)->click();
  });
  driver.start();
  dialogs.RunLaunchDialog("10.1.2.3");
  EXPECT_EQ(shown, "\"10.1.2.3\"");
  EXPECT_TRUE(user.processes.empty());
}

}  // namespace
