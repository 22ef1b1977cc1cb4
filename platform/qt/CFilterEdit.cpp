/*
 * Sits as an event filter on one line edit and decides on key presses and context menus before the
 * edit sees them. Both ways of pasting share one clipboard check, which takes or refuses the text
 * whole: with only digits allowed, "12a" inserts nothing.
 */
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

namespace {

// An empty clipboard, or one without text, counts as refused, so pasting it beeps.
bool ClipboardAllowed(const CFilterChars& filter) {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard != nullptr && filter.IsTextAllowed(clipboard->text().toStdU32String());
}

}  // namespace

bool CFilterEdit::RefuseKey(const CFilterChars& filter, const QKeyEvent& key) {
  // Paste is tested first, as the key's own text may be empty or a control character, which would
  // pass. Keys without text, such as arrows, must skip IsTextAllowed, which fails empty text.
  const bool allowed =
      key.matches(QKeySequence::Paste)
          ? ClipboardAllowed(filter)
          : key.text().isEmpty() || filter.IsTextAllowed(key.text().toStdU32String());
  if (!allowed) UserInteraction().Beep(MB_ICONWARNING);
  return !allowed;
}

void CFilterEdit::PasteChecked(const CFilterChars& filter, QLineEdit* edit) {
  if (edit == nullptr || edit->isReadOnly()) return;
  if (!ClipboardAllowed(filter)) {
    UserInteraction().Beep(MB_ICONWARNING);
    return;
  }
  edit->paste();
}

void CFilterEdit::PasteChecked() { PasteChecked(*this, m_edit); }

bool CFilterEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_edit && event->type() == QEvent::ContextMenu) {
    // The menu's Paste is checked as the key is.
    ContextMenuWithPaste(m_edit, [this] {
      PasteChecked();
    })->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    // True keeps the edit from opening its own menu too.
    return true;
  }
  if (watched != m_edit || event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  return RefuseKey(*this, *static_cast<QKeyEvent*>(event));
}
