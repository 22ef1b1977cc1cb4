/*
 * Exercises the Qt side of message boxes, the wait cursor and process starting against real
 * widgets and programs. A message box blocks its caller, so its answer has to be arranged
 * beforehand by a timer that runs inside the box's own event loop.
 */
#include "QtUserInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses the button of the box that is open when the timer fires.
void PressWhenShown(QMessageBox::StandardButton button, QString* title, QString* text,
                    QMessageBox::StandardButton* defaultButton) {
  // Must be armed before the box opens. If no box is up when the timer fires, it arms itself
  // again. The pointers are copied into the lambda, so their targets must outlive the box.
  QTimer::singleShot(0, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      PressWhenShown(button, title, text, defaultButton);
      return;
    }
    *title = box->windowTitle();
    *text = box->text();
    *defaultButton = box->standardButton(box->defaultButton());
    // Clicking ends the box, so everything to be reported is read from it first.
    box->button(button)->click();
  });
}

TEST(QtUserInteraction, MessageBoxCaptionButtonsAndAnswer) {
  QtUserInteraction ui(QStringLiteral("Tolvan ZLM Zudozerovozoz"));
  const struct {
    unsigned flags;
    const char* caption;
    QMessageBox::StandardButton press;
    QMessageBox::StandardButton expectedDefault;
    int answer;
    const char* title;
  } cases[] = {
      {MB_YESNO | MB_DEFBUTTON2, "", QMessageBox::Yes, QMessageBox::No, IDYES,
       "Tolvan ZLM Zudozerovozoz"},
      {MB_YESNOCANCEL, "", QMessageBox::Cancel, QMessageBox::Yes, IDCANCEL,
       "Tolvan ZLM Zudozerovozoz"},
      {MB_OK | MB_ICONEXCLAMATION, "MCI Error", QMessageBox::Ok, QMessageBox::Ok, IDOK,
       "MCI Error"},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, "", QMessageBox::Retry, QMessageBox::Ignore, IDRETRY,
       "Tolvan ZLM Zudozerovozoz"},
  };
  for (const auto& c : cases) {
    QString title, text;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    PressWhenShown(c.press, &title, &text, &def);
    EXPECT_EQ(ui.MessageBox("Apply the change?", c.caption, c.flags), c.answer);
    EXPECT_EQ(title.toStdString(), c.title);
    EXPECT_EQ(text, QStringLiteral("Apply the change?"));
    EXPECT_EQ(def, c.expectedDefault);
  }
}

TEST(QtUserInteraction, WaitCursorNestsAndIgnoresExtraEnd) {
  QtUserInteraction ui;
  // An end without a begin must not push the count below zero, or the next begin would show no
  // cursor.
  ui.EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ui.BeginWaitCursor();
  ui.BeginWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.EndWaitCursor();
  // Two begins need two ends, so the cursor is still set after one.
  EXPECT_NE(QApplication::overrideCursor(), nullptr);
  ui.EndWaitCursor();
  ui.EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(QtUserInteraction, StartProcessWithoutShell) {
  QtUserInteraction ui;
  EXPECT_FALSE(ui.StartProcess({}, ""));
  EXPECT_FALSE(ui.StartProcess({"/nonexistent/program", "x"}, ""));
  EXPECT_TRUE(ui.StartProcess({"/bin/true", "a;b"}, "/"));
}

}  // namespace
