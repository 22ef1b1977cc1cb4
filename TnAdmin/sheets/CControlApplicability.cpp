#include "CControlApplicability.h"

#include "CItemPropertyPage.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

bool CDefaultControlApplicability::Apply(CItemPropertyPage* page, QWidget* control, bool enable) {
  if (control == nullptr) return false;
  const bool request = enable && page && page->CanEdit();
  if (auto* label = qobject_cast<QLabel*>(control)) {
    // A link stays clickable on a read-only page.
    if (label->property("link").toBool()) return true;
    label->setEnabled(request);
    return request;
  }
  auto tabStop = [&](QWidget* edit) {
    edit->setFocusPolicy(request ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setEnabled(true);
  };
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setReadOnly(!request);
    tabStop(edit);
    return true;
  }
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
    edit->setReadOnly(!request);
    tabStop(edit);
    return true;
  }
  if (auto* edit = qobject_cast<QTextEdit*>(control)) {
    edit->setReadOnly(!request);
    tabStop(edit);
    return true;
  }
  if (control->property("checkList").toBool()) {
    control->setProperty("readOnly", !request);
    control->setEnabled(true);
    return true;
  }
  control->setEnabled(request);
  return request;
}
