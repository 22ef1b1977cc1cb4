/*
 * Holds a cell editor's text to the character sets that Init reads from the cell's index, so Init
 * has to run before the filter can reflect the cell. Keys, the menu's Paste and SetValue are each
 * checked before the text changes, while IsValid tests what is already there. TextPasses takes the
 * filter as an argument, which lets other controls share the same test.
 */
#include "CGXFilterEditControl.h"

#include "CFilterEdit.h"
#include "DialogHelpers.h"
#include "GridCellControls.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QModelIndex>

void CGXFilterEditControl::Init(const QModelIndex& index) {
  SetAllowedChars(index.data(kGridAllowedCharsRole).toString().toStdString());
  SetForbiddenChars(index.data(kGridDisallowedCharsRole).toString().toStdString());
}

bool CGXFilterEditControl::TextPasses(const CFilterChars& filter, const QString& text) {
  return text.isEmpty() || filter.IsTextAllowed(text.toStdU32String());
}

bool CGXFilterEditControl::SetValue(const QString& text) {
  if (!TextPasses(*this, text)) return false;
  setText(text);
  return true;
}

bool CGXFilterEditControl::IsValid() const { return TextPasses(*this, text()); }

void CGXFilterEditControl::keyPressEvent(QKeyEvent* event) {
  if (CFilterEdit::RefuseKey(*this, *event)) {
    // Accepting the refused key stops it here; otherwise Qt would offer it to the parent widget.
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CGXFilterEditControl::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's Paste is checked as the key is.
  ContextMenuWithPaste(this, [this] {
    CFilterEdit::PasteChecked(*this, this);
  })->popup(event->globalPos());
}
