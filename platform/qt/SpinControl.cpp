/*
 * Stores the acceleration table; an empty table or a missing spin box leaves the click step
 * unchanged.
 */
#include "SpinControl.h"

SpinControl::SpinControl(QSpinBox* spin, QLineEdit* buddy) : m_spin(spin), m_buddy(buddy) {}

void SpinControl::SetAccel(std::vector<SpinAccel> accel) {
  m_accel = std::move(accel);
  if (m_spin && !m_accel.empty()) {
    m_spin->setSingleStep(static_cast<int>(m_accel.front().increment));
  }
}
