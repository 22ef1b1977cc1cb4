#include "DialogHelpers.h"

#include "SpinControl.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>

#include <cstdio>
#include <cstdlib>

void ShowStepMessage(int step) {
  char text[256];
  std::snprintf(text, sizeof text, LoadResString(1028).c_str(), step);
  UserInteraction().MessageBox(text, "", MB_OK | MB_ICONEXCLAMATION);
}

void ScaleSpinSteps(SpinControl& control, int factor, const SpinControl* source) {
  std::vector<SpinAccel> steps = (source ? *source : control).Accel();
  if (steps.empty()) return;
  for (SpinAccel& s : steps) s.increment = static_cast<unsigned>(s.increment * factor);
  control.SetAccel(std::move(steps));
}

void ShowArrowsOnly(QSpinBox* spin) {
  if (spin == nullptr) return;
  spin->setFixedWidth(spin->sizeHint().height());
  if (auto* text = spin->findChild<QLineEdit*>()) text->hide();
}

void SetSpinBuddyInt(const SpinControl& control, long value) {
  if (QLineEdit* buddy = control.Buddy()) buddy->setText(QString::number(value));
}

long GetSpinBuddyInt(const SpinControl& control) {
  const QLineEdit* buddy = control.Buddy();
  if (!buddy) return 0;
  const QByteArray text = buddy->text().toLatin1();
  return std::strtol(text.constData(), nullptr, 10);
}

QMenu* ContextMenuWithPaste(QLineEdit* edit, const std::function<void()>& paste) {
  QMenu* menu = edit->createStandardContextMenu();
  // The menu names its actions only in later Qt versions; the shortcut shown names Paste in
  // every language.
  const QString shortcut =
      QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  const QList<QAction*> actions = menu->actions();
  for (QAction* action : actions) {
    if (action->objectName() != QLatin1String("edit-paste") && !action->text().endsWith(shortcut))
      continue;
    QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
    QObject::connect(action, &QAction::triggered, edit, paste);
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  return menu;
}
