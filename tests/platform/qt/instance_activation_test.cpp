/*
 * Checks that bringing the running program forward restores a minimised main window and activates
 * its modal dialog, or the window itself when no dialog is open. The first test goes through two
 * instance managers in one process, the second calls ActivateMainWindow directly. The first
 * manager must own the name, and the window must be registered and hooked up, before the second
 * manager asks.
 */
#include "InstanceActivation.h"

#include "util/XRInstanceManager.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(InstanceActivation, RestoresMainWindowAndRaisesItsModalDialog) {
  QMainWindow main;
  main.resize(400, 300);
  main.show();
  QDialog dialog(&main);
  dialog.setModal(true);
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  main.showMinimized();
  QWidget other;  // the user has gone on to another window meanwhile
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(main.isMinimized());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 60000));

  CXRInstanceManager first("TnAdmin");
  // The process id keeps test runs going on at the same time from meeting under one name.
  const std::string name = "TnAdminMainWnd-" + std::to_string(getpid());
  ASSERT_TRUE(first.IsFirstInstance(name.c_str(), false));
  EXPECT_EQ(RegisterWindowClass(first, &main, QIcon()), 1);
  EXPECT_EQ(main.objectName().toStdString(), name);
  InstallInstanceActivation(first, &main);

  CXRInstanceManager second("TnAdmin");
  EXPECT_FALSE(second.IsFirstInstance(name.c_str(), false));

  // Activation takes effect through the event loop, so the test pumps events until the state
  // changes.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isMinimized(); }, 60000));
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 60000));
}

TEST(InstanceActivation, WithoutModalDialogActivatesTheMainWindow) {
  QMainWindow main;
  main.resize(300, 200);
  main.show();
  QWidget other;
  other.show();
  other.activateWindow();
  QApplication::processEvents();
  ActivateMainWindow(&main);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 60000));
  ActivateMainWindow(nullptr);  // no window: nothing happens
}

}  // namespace
