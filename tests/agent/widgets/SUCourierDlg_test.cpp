/*
 * Tests the progress dialog and its About command on real widgets. The controls are looked up by
 * id, and the state is read back from them.
 */
#include "SUAboutDlg.h"
#include "SUCourierDlg.h"

#include "CDialogBuilder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TEST(SUCourierDlg, ProgressAndCancel) {
  SUCourierDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), "New Video Application");
  auto* progress = FindControl<QProgressBar>(&dialog, SUCourierDlg::kProgressId);
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->minimum(), 0);
  EXPECT_EQ(progress->maximum(), 100);
  dialog.Show();
  EXPECT_TRUE(dialog.isVisible());
  dialog.SetPosition(42);
  EXPECT_EQ(progress->value(), 42);
  bool copying = false;
  for (QLabel* label : dialog.findChildren<QLabel*>()) copying |= label->text() == "Copying...";
  EXPECT_TRUE(copying);
  EXPECT_FALSE(dialog.CancelRequested());
  // Closing by key only has to raise the cancel flag. The test hides the dialog itself afterwards.
  dialog.reject();  // Esc
  EXPECT_TRUE(dialog.CancelRequested());
  dialog.Hide();
  EXPECT_FALSE(dialog.isVisible());
}

TEST(SUCourierDlg, AboutCommandShowsTheAboutBox) {
  SUCourierDlg dialog;
  bool seen = false;
  // Queued before the command is issued, because OnSysCommand returns only after the box is
  // closed. The timer fires inside the box's event loop, checks the title and clicks the button
  // with id 1; without that click the test would hang.
  QTimer::singleShot(0, [&] {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* about = dynamic_cast<SUAboutDlg*>(window);
      if (!about || !about->isVisible()) continue;
      seen = about->windowTitle() == "About ZLM Software Update Agent";
      if (auto* ok = FindControl<QPushButton>(about, 1)) ok->click();
    }
  });
  dialog.OnSysCommand(SUCourierDlg::kAboutCommand | 0x3);  // low bits ignored
  EXPECT_TRUE(seen);
}
