#include "CFilterEdit.h"

#include "CDialogBuilder.h"
#include "util/UserInteraction.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

bool CFilterChars::IsCharAllowed(char32_t c) const {
  if (c < 32 || c == 127 || c > 127) return true;
  const char ch = char(c);
  if (!m_allowed.empty() && m_allowed.find(ch) == std::string::npos) return false;
  if (!m_forbidden.empty() && m_forbidden.find(ch) != std::string::npos) return false;
  return true;
}

bool CFilterChars::IsTextAllowed(const QString& text) const {
  for (char32_t c : text.toUcs4())
    if (!IsCharAllowed(c)) return false;
  return true;
}

bool CFilterChars::IsClipboardTextAllowed() const {
  const QString text = QApplication::clipboard()->text();
  return !text.isEmpty() && IsTextAllowed(text);
}

CFilterEdit* CFilterEdit::ReplaceDlgItem(QWidget* dialog, int id) {
  auto* old = FindControl<QLineEdit>(dialog, id);
  if (old == nullptr) return nullptr;
  auto* edit = new CFilterEdit(old->parentWidget());
  edit->setObjectName(old->objectName());
  edit->setProperty("controlId", id);
  edit->setGeometry(old->geometry());
  edit->setText(old->text());
  edit->setMaxLength(old->maxLength());
  edit->setReadOnly(old->isReadOnly());
  edit->setEnabled(old->isEnabled());
  edit->setVisible(!old->isHidden());
  edit->setFrame(old->hasFrame());
  QWidget::setTabOrder(old, edit);
  edit->stackUnder(old);
  delete old;
  return edit;
}

void CFilterEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    if (!IsClipboardTextAllowed()) {
      UserInteraction().Beep(MB_ICONWARNING);
      return;
    }
    QLineEdit::keyPressEvent(event);
    return;
  }
  const QString text = event->text();
  if (!text.isEmpty() && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
      !IsTextAllowed(text)) {
    UserInteraction().Beep(MB_ICONWARNING);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CFilterEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (!IsTextAllowed(event->commitString())) {
    UserInteraction().Beep(MB_ICONWARNING);
    event->ignore();
    return;
  }
  QLineEdit::inputMethodEvent(event);
}
