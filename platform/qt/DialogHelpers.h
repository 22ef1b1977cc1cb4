#pragma once

// Small dialog services of the pages and views.

#include <functional>

class QAction;
class QLineEdit;
class QMenu;
class QSpinBox;
class SpinControl;

// Tells the user to type a value in steps of the given size (string 1028).
void ShowStepMessage(int step);

// Sets the control's acceleration steps to those of source (or its own when source is
// null) with each increment multiplied by factor. Nothing happens without steps.
void ScaleSpinSteps(SpinControl& control, int factor, const SpinControl* source = nullptr);

// Shows the spin box as an up-down control beside its buddy edit: the arrows alone, not a
// second copy of the number.
void ShowArrowsOnly(QSpinBox* spin);

// Writes the number in decimal into the control's buddy field (nothing without a buddy).
void SetSpinBuddyInt(const SpinControl& control, long value);

// The buddy field's text read as a decimal number: leading blanks, an optional sign and
// the digits that follow; 0 without a buddy or digits.
long GetSpinBuddyInt(const SpinControl& control);

// The line edit's own context menu with its Paste doing paste instead; the caller pops it
// up. Edits that check or mask what is pasted use it.
QMenu* ContextMenuWithPaste(QLineEdit* edit, const std::function<void()>& paste);
