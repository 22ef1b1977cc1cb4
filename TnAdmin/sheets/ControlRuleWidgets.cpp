/*
 * Sorts widgets into the kinds that control rules know and puts a rule's outcome on them.
 * ApplyControlRule feeds the kind from ControlKindOf to the rule, and ApplyControlLook then sets
 * only those properties the returned look holds a value for.
 */
#include "ControlRuleWidgets.h"

#include "CStaticLink.h"
#include "CXRCheckListBox.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

ControlKind ControlKindOf(const QWidget* control) {
  // Asked before QLabel: a link that is also a label would otherwise be taken for Static.
  if (qobject_cast<const CStaticLink*>(control)) return ControlKind::Link;
  if (qobject_cast<const QLabel*>(control)) return ControlKind::Static;
  if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
      qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QTextEdit*>(control))
    return ControlKind::Edit;
  if (qobject_cast<const CXRCheckListBox*>(control)) return ControlKind::CheckList;
  return ControlKind::Other;
}

namespace {

// A read-only field is drawn on the window's colour, as read-only edits are on the desktop,
// so that the user sees it takes no typing.
void ShowReadOnly(QWidget* control, bool readOnly) {
  QPalette palette = control->palette();
  // The standard palette is the source both ways, so lifting read-only brings back the
  // application's base colour and not the one painted here earlier.
  const QPalette standard = QApplication::palette(control);
  palette.setColor(QPalette::Base, standard.color(readOnly ? QPalette::Window : QPalette::Base));
  control->setPalette(palette);
}

void SetReadOnly(QWidget* control, bool readOnly) {
  // Only edits change colour; a check list goes through its own SetReadOnly below.
  if (ControlKindOf(control) == ControlKind::Edit) ShowReadOnly(control, readOnly);
  if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->setReadOnly(readOnly);
  else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
    spin->setReadOnly(readOnly);
  else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
    text->setReadOnly(readOnly);
  else if (auto* rich = qobject_cast<QTextEdit*>(control))
    rich->setReadOnly(readOnly);
  else if (auto* list = qobject_cast<CXRCheckListBox*>(control))
    list->SetReadOnly(readOnly);
}

}  // namespace

bool ApplyControlLook(QWidget* control, const ControlLook& look) {
  if (control == nullptr) return false;
  // An absent value leaves the widget's state alone, while a present false does disable it.
  if (look.enabled) control->setEnabled(*look.enabled);
  if (look.readOnly) SetReadOnly(control, *look.readOnly);
  if (look.tabStop) control->setFocusPolicy(*look.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
  // Its own state: a disabled parent does not count.
  return !control->testAttribute(Qt::WA_ForceDisabled);
}

bool ApplyControlRule(CControlApplicability& rule, IControlRulePage& page, QWidget* control,
                      bool enable) {
  // Returns before rule.Apply, so without a control neither the rule nor the page is consulted.
  if (control == nullptr) return false;
  return ApplyControlLook(control, rule.Apply(page, ControlKindOf(control), enable));
}
