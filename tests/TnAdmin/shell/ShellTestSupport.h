#pragma once

// Helpers of the shell's GUI tests: an application object on a temporary program folder,
// and a way to act on the next box that comes up while the caller's call is blocked in it.

#include "AppMessageBox.h"
#include "CAppMessageBox.h"
#include "CDialogBuilder.h"
#include "CTnAdminApp.h"
#include "ConsoleStrings.h"
#include "TestEnvironment.h"
#include "util/StringTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace shelltest {

// Runs the action on the next visible modal dialog of type T other than `notThis`, polled
// from the event loop (bounded: after about 10 s the test fails and the dialog is closed).
template <class T = CAppMessageBox>
void WhenShown(std::function<void(T&)> action, QWidget* notThis = nullptr) {
  auto* timer = new QTimer;
  auto ticks = std::make_shared<int>(0);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, ticks, action, notThis] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (dialog && dialog != notThis && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      action(*dialog);
      return;
    }
    if (++*ticks > 2000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no dialog came up";
      if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->done(0);
    }
  });
  timer->start();
}

// Clicks the control with the id.
inline void Click(QWidget& root, int id) {
  auto* button = FindControl<QAbstractButton>(&root, id);
  ASSERT_NE(button, nullptr) << "control " << id;
  button->click();
}

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    folder = zlmtest::MakeTempDir("program");
    app = std::make_unique<CTnAdminApp>(folder);
    // Every test starts without kept answers or tip settings.
    RegDeleteKeyTree(RegHive::CurrentUser, app->GetProfileKey());
  }
  void TearDown() override { app.reset(); }

  std::string folder;
  std::unique_ptr<CTnAdminApp> app;
};

}  // namespace shelltest
