#pragma once

// Our spin control: a QSpinBox (optional) with its buddy text field and an acceleration
// table. Qt spin boxes know no acceleration steps, so the table is kept here; its first
// increment is the step of one click on the spin box.

#include <QPointer>
#include <QLineEdit>
#include <QSpinBox>
#include <vector>

struct SpinAccel {
  unsigned seconds;    // held this long ...
  unsigned increment;  // ... the value moves by this much per step
};

class SpinControl {
 public:
  explicit SpinControl(QSpinBox* spin = nullptr, QLineEdit* buddy = nullptr);

  QSpinBox* Spin() const { return m_spin; }
  QLineEdit* Buddy() const { return m_buddy; }
  void SetBuddy(QLineEdit* buddy) { m_buddy = buddy; }

  const std::vector<SpinAccel>& Accel() const { return m_accel; }
  void SetAccel(std::vector<SpinAccel> accel);

 private:
  QPointer<QSpinBox> m_spin;
  QPointer<QLineEdit> m_buddy;
  std::vector<SpinAccel> m_accel;
};
