#pragma once

// A check box that shows a third, indeterminate state when the selected items differ. Only
// code sets that state; a click or the space bar moves between checked and unchecked, so the
// user can never pick "differs" as a value.

#include <QCheckBox>

class CThreeStateCheckBox : public QCheckBox {
  Q_OBJECT

 public:
  explicit CThreeStateCheckBox(const QString& text = QString(), QWidget* parent = nullptr);

 protected:
  void nextCheckState() override;
};
