#include "CGXFilterEditControl.h"

#include "GridCellControls.h"

#include "util/UserInteraction.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QModelIndex>

void CGXFilterEditControl::Init(const QModelIndex& index) {
  SetAllowedChars(index.data(kGridAllowedCharsRole).toString().toStdString());
  SetForbiddenChars(index.data(kGridDisallowedCharsRole).toString().toStdString());
}

bool CGXFilterEditControl::TextPasses(const CFilterChars& filter, const QString& text) {
  for (char32_t c : text.toStdU32String())
    if (!filter.IsCharAllowed(c)) return false;
  return true;
}

bool CGXFilterEditControl::SetValue(const QString& text) {
  if (!TextPasses(*this, text)) return false;
  setText(text);
  return true;
}

bool CGXFilterEditControl::IsValid() const { return TextPasses(*this, text()); }

void CGXFilterEditControl::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr || !IsTextAllowed(clipboard->text().toStdU32String())) {
      UserInteraction().Beep(MB_ICONWARNING);
      event->accept();
      return;
    }
  } else if (!TextPasses(*this, event->text())) {
    UserInteraction().Beep(MB_ICONWARNING);
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}
