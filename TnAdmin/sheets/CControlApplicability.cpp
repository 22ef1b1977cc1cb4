#include "CControlApplicability.h"

#include "CItemPropertyPage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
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
  // A read-only edit leaves the Tab chain but keeps its text selectable, on the window's
  // colour as read-only edits are drawn on the desktop.
  auto tabStop = [&](QWidget* edit) {
    edit->setFocusPolicy(request ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setEnabled(true);
    QPalette palette = edit->palette();
    const QPalette standard = QApplication::palette(edit);
    palette.setColor(QPalette::Base,
                     request ? standard.color(QPalette::Base) : standard.color(QPalette::Window));
    edit->setPalette(palette);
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
