#pragma once

// The "spin filter control" grid cell (control id 25509): a number cell with spin buttons
// that refuses characters as a filter edit does. The buttons move by the step of user
// attribute 25510 (1 when absent or 0) within the cell's bounds; a value is valid only when
// it passes the filter, lies within the bounds and differs from the minimum-value attribute
// 51011 by a multiple of the step.

#include "CFilterChars.h"

#include <QAbstractSpinBox>

#include <optional>

class QModelIndex;

class CGXFilterSpinControl : public QAbstractSpinBox, public CFilterChars {
  Q_OBJECT

 public:
  explicit CGXFilterSpinControl(QWidget* parent = nullptr);

  // Takes the cell's character sets, step, bounds, start value and wrap setting.
  void Init(const QModelIndex& index);
  // A text handed to the cell: refused (false, nothing changes) when a character fails.
  bool SetValue(const QString& text);
  bool IsValueValid() const;

  int Step() const { return m_step; }

  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void StepOnce(bool up, long long& value) const;

  int m_step = 1;
  long long m_base = 0;  // the minimum-value attribute the steps count from
  std::optional<long long> m_minimum;
  std::optional<long long> m_maximum;
  std::optional<long long> m_start;
  bool m_wrap = false;
};
