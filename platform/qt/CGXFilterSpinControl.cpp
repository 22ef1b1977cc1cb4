/*
 * Steps and checks a whole number held as text in the spin box's line edit. Init loads the filter,
 * step and bounds that the other methods rely on. stepBy moves the value through StepOnce and then
 * clamps it, while typed text is only filtered by character, so IsValueValid has to judge the
 * finished number.
 */
#include "CGXFilterSpinControl.h"

#include "CFilterEdit.h"
#include "CGXFilterEditControl.h"
#include "GridCellControls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QModelIndex>

namespace {
// A missing or non-numeric attribute gives no value, which the callers treat as no bound on that
// side or no start value.
std::optional<long long> Bound(const QModelIndex& index, int role) {
  const QVariant value = index.data(role);
  bool ok = false;
  const long long number = value.toLongLong(&ok);
  if (!value.isValid() || !ok) return std::nullopt;
  return number;
}
}  // namespace

CGXFilterSpinControl::CGXFilterSpinControl(QWidget* parent) : QAbstractSpinBox(parent) {
  setAccelerated(false);
}

void CGXFilterSpinControl::Init(const QModelIndex& index) {
  SetAllowedChars(index.data(kGridAllowedCharsRole).toString().toStdString());
  SetForbiddenChars(index.data(kGridDisallowedCharsRole).toString().toStdString());
  const int step = index.data(kGridStepSizeRole).toInt();
  // The sign is dropped and 0 becomes 1, so -5 steps by 5 and the remainder in IsValueValid never
  // divides by zero.
  m_step = step > 0 ? step : step < 0 ? -step : 1;
  m_minimum = Bound(index, kGridMinimumRole);
  m_maximum = Bound(index, kGridMaximumRole);
  m_start = Bound(index, kGridSpinStartRole);
  m_base = m_minimum.value_or(0);
  m_wrap = index.data(kGridSpinWrapRole).toBool();
}

bool CGXFilterSpinControl::SetValue(const QString& text) {
  if (!CGXFilterEditControl::TextPasses(*this, text)) return false;
  lineEdit()->setText(text);
  return true;
}

bool CGXFilterSpinControl::IsValueValid() const {
  const QString shown = text();
  if (!CGXFilterEditControl::TextPasses(*this, shown)) return false;
  bool ok = false;
  const long long value = shown.trimmed().toLongLong(&ok);
  if (!ok) return false;
  if ((m_minimum && value < *m_minimum) || (m_maximum && value > *m_maximum)) return false;
  // With base 1 and step 5, 11 passes (10 % 5 is 0) and 12 does not.
  return (value - m_base) % m_step == 0;
}

// Compares only the value before the step, so the result may pass a bound until stepBy clamps it:
// with a maximum of 10 and step 4, 8 becomes 12 and ends as 10. Wrapping happens only from a value
// already at or beyond the bound, and needs the opposite bound to exist.
void CGXFilterSpinControl::StepOnce(bool up, long long& value) const {
  if (up) {
    if (!m_maximum || value < *m_maximum)
      value += m_step;
    else if (m_wrap && m_minimum)
      value = *m_minimum;
  } else {
    if (!m_minimum || value > *m_minimum)
      value -= m_step;
    else if (m_wrap && m_maximum)
      value = *m_maximum;
  }
}

void CGXFilterSpinControl::stepBy(int steps) {
  if (isReadOnly() || steps == 0) return;
  const QString shown = text().trimmed();
  long long value = 0;
  // The first step on an empty field shows the start value itself, however many steps were asked
  // for. Without a start value, counting begins at 0, which is also what unreadable text converts
  // to.
  if (shown.isEmpty() && m_start) {
    value = *m_start;
  } else {
    value = shown.toLongLong();
    for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) StepOnce(steps > 0, value);
  }
  if (m_minimum && value < *m_minimum) value = *m_minimum;
  if (m_maximum && value > *m_maximum) value = *m_maximum;
  lineEdit()->setText(QString::number(value));
  selectAll();
}

QAbstractSpinBox::StepEnabled CGXFilterSpinControl::stepEnabled() const {
  // Both directions stay enabled at the bounds, because a wrapping step starts there.
  return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void CGXFilterSpinControl::keyPressEvent(QKeyEvent* event) {
  if (CFilterEdit::RefuseKey(*this, *event)) {
    event->accept();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}
