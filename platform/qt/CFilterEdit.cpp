#include "CFilterEdit.h"

#include "util/UserInteraction.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>

bool CFilterEdit::Attach(QLineEdit* edit) {
  if (edit == nullptr) return false;
  m_edit = edit;
  edit->installEventFilter(this);
  return true;
}

bool CFilterEdit::ClipboardAllowed() const {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  return IsTextAllowed(clipboard->text().toStdU32String());
}

bool CFilterEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_edit || event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->matches(QKeySequence::Paste)) {
    if (ClipboardAllowed()) return false;
    UserInteraction().Beep(MB_ICONWARNING);
    return true;
  }
  const std::u32string text = key->text().toStdU32String();
  for (char32_t c : text) {
    if (!IsCharAllowed(c)) {
      UserInteraction().Beep(MB_ICONWARNING);
      return true;
    }
  }
  return false;
}
