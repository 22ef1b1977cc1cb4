// The bridge-services dialog driven by its controls, and the console's node-command dialogs
// installed with the console's services.
#include "CAdminDoc.h"
#include "CDialogBuilder.h"
#include "CShellNodeDialogs.h"
#include "CTnBGrantServicesDlg.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "TestEnvironment.h"

#include <fstream>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Drives two kinds of dialog through their real controls, with nobody at the screen. Each row of
// the bridge-services table gets its own dialog: the test clicks and types, presses OK, then reads
// either the two public results or the box that refused the input. The node-command dialogs become
// CAdminDoc's current ones on construction and stop being so at the end of their scope. Their file
// chooser blocks its caller, so a timer started beforehand has to work the open dialog from
// inside.
TEST(TnBGrantServicesDialog, CountSetupAndLater) {
  RegisterConsoleStrings();
  const struct {
    const char* name;
    const char* count;
    // Zero in either radio column means no click, so the dialog's own preselection is what OK
    // sees.
    int timingRadio;
    int setupRadio;
    bool accepted;
    int resultCount;
    int resultSetup;
  } cases[] = {
      {"defaults", nullptr, 0, 0, true, 1, 0},
      {"three from the template", "3", IDC_TNB_ADD_NOW, IDC_TNB_SETUP_TEMPLATE, true, 3, 1},
      {"later makes none", "5", IDC_TNB_ADD_LATER, 0, true, 0, 0},
      {"more than eight is refused", "9", IDC_TNB_ADD_NOW, 0, false, 9, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so the count of boxes starts from zero.
    zlmtest::FakeUserInteraction user;  // the range message
    CTnBGrantServicesDlg dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Create TnB services");
    EXPECT_TRUE(FindControl<QRadioButton>(&dlg, IDC_TNB_ADD_NOW)->isChecked());
    EXPECT_TRUE(FindControl<QRadioButton>(&dlg, IDC_TNB_SETUP_NOW)->isChecked());
    EXPECT_EQ(FindControl<QLineEdit>(&dlg, IDC_TNB_SERVICES_COUNT)->text(), "1");
    if (c.count) FindControl<QLineEdit>(&dlg, IDC_TNB_SERVICES_COUNT)->setText(c.count);
    if (c.timingRadio) FindControl<QRadioButton>(&dlg, c.timingRadio)->click();
    if (c.timingRadio == IDC_TNB_ADD_LATER) {
      // Later disables the count and both setup choices. Going back to Now must enable the count
      // again, and the last click restores Later so that OK meets the choice of the table row.
      for (int id : {IDC_TNB_SERVICES_COUNT, IDC_TNB_SETUP_NOW, IDC_TNB_SETUP_TEMPLATE})
        EXPECT_FALSE(FindControl(&dlg, id)->isEnabled()) << id;
      FindControl<QRadioButton>(&dlg, IDC_TNB_ADD_NOW)->click();
      EXPECT_TRUE(FindControl(&dlg, IDC_TNB_SERVICES_COUNT)->isEnabled());
      FindControl<QRadioButton>(&dlg, IDC_TNB_ADD_LATER)->click();
    }
    if (c.setupRadio) FindControl<QRadioButton>(&dlg, c.setupRadio)->click();
    FindControl<QPushButton>(&dlg, IDOK)->click();
    EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(dlg.isVisible(), !c.accepted);
    if (!c.accepted) {
      ASSERT_EQ(user.boxes.size(), 1u);
      // Looks for the limit alone, so the wording of the message may change without breaking the
      // test.
      EXPECT_NE(user.boxes[0].text.find('8'), std::string::npos) << user.boxes[0].text;
      continue;
    }
    // With Later the typed 5 does not survive: the count comes out as 0.
    EXPECT_EQ(dlg.m_count, c.resultCount);
    EXPECT_EQ(dlg.m_setup, c.resultSetup);
  }
}

TEST(ShellNodeDialogs, InstalledForTheirLifetime) {
  {
    CShellNodeDialogs dialogs;
    EXPECT_EQ(CAdminDoc::GetNodeCommandDialogs(), &dialogs);
  }
  EXPECT_EQ(CAdminDoc::GetNodeCommandDialogs(), nullptr);
}

// The users import's file dialog: an existing file, the title and filter given; Cancel gives
// nothing.
TEST(ShellNodeDialogs, UsersFileDialog) {
  const std::string folder = zlmtest::MakeTempDir("usersdlg");
  const std::string file = folder + "/users.txt";
  // The dialog is in ExistingFile mode and would refuse a name that is not on disk.
  std::ofstream(file) << "OB;a\n";
  CShellNodeDialogs dialogs;
  for (bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "OK" : "Cancel");
    bool seen = false;
    int tries = 0;
    QTimer driver;
    driver.setInterval(20);
    // The file name is typed: selectFile leaves the name box alone while it has the focus,
    // which the dialog may or may not have given it yet. A refused pick (a box) is closed and
    // the pick tried again, a bounded number of times.
    QObject::connect(&driver, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      // Comes before the file dialog check because a box opened on top of the dialog is the active
      // modal widget until it is closed.
      if (auto* box = qobject_cast<QMessageBox*>(modal)) return box->reject();
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) return;
      // The timer keeps firing while the dialog is open; its properties are checked on the first
      // visit only.
      if (!seen) {
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "Choose Users accounts file");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Key Files (*.txt)"});
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
      }
      // At one try per 20 ms, 250 tries take about five seconds. After that the dialog is
      // rejected, so the test fails instead of hanging.
      if (!accept || ++tries > 250) return dialog->reject();
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (name == nullptr) return dialog->reject();
      name->setText(QString::fromStdString(file));
      // accept is protected in QFileDialog, so it is reached as a slot by its name.
      QMetaObject::invokeMethod(dialog, "accept");
    });
    driver.start();
    std::string path;
    EXPECT_EQ(
        dialogs.ChooseUsersFile("Choose Users accounts file", "Key Files (*.txt)|*.txt|", path),
        accept);
    EXPECT_TRUE(seen);
    EXPECT_EQ(path, accept ? file : std::string());
  }
}

}  // namespace
