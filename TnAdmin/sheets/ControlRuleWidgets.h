#pragma once

// The widget side of the control rules: what kind of control a widget is to a rule, and the
// rule's outcome put on the widget.

#include "CControlApplicability.h"

class IControlRulePage;
class QWidget;

// By the widget's class: a link before any other text, edits of every sort (line, filter and
// IP edits, spin boxes, text areas), check lists; anything else counts as Other.
ControlKind ControlKindOf(const QWidget* control);

// Sets what the look asks for; a read-only field takes clicks but not the Tab key. Returns
// whether the control itself is enabled afterwards (a disabled parent does not count).
bool ApplyControlLook(QWidget* control, const ControlLook& look);

// The rule's outcome for the control, put on it; returns as ApplyControlLook. Nothing happens
// to a null control (false).
bool ApplyControlRule(CControlApplicability& rule, IControlRulePage& page, QWidget* control,
                      bool enable);
