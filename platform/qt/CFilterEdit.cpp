#include "CFilterEdit.h"

#include "DialogHelpers.h"

#include "util/UserInteraction.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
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

void CFilterEdit::PasteChecked() {
  if (m_edit == nullptr || m_edit->isReadOnly()) return;
  if (!ClipboardAllowed()) {
    UserInteraction().Beep(MB_ICONWARNING);
    return;
  }
  m_edit->paste();
}

bool CFilterEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::ContextMenu) {
    // The menu's Paste is checked as the key is.
    ContextMenuWithPaste(m_edit, [this] {
      PasteChecked();
    })->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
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
