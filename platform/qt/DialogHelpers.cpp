#include "DialogHelpers.h"

#include "SpinControl.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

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

void SetSpinBuddyInt(const SpinControl& control, long value) {
  if (QLineEdit* buddy = control.Buddy()) buddy->setText(QString::number(value));
}

long GetSpinBuddyInt(const SpinControl& control) {
  const QLineEdit* buddy = control.Buddy();
  if (!buddy) return 0;
  const QByteArray text = buddy->text().toLatin1();
  return std::strtol(text.constData(), nullptr, 10);
}
