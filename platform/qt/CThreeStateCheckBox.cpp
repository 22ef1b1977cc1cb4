/*
 * Enables the third state but replaces the click cycle with a two-way toggle, in which an
 * indeterminate box becomes checked.
 */
#include "CThreeStateCheckBox.h"

CThreeStateCheckBox::CThreeStateCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent) {
  setTristate(true);
}

void CThreeStateCheckBox::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
