#include "CXRIPEdit.h"

#include "CDialogBuilder.h"
#include "DialogHelpers.h"
#include "IPAddressText.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>

namespace {
// Digits that may stay blank, so a partly typed address still counts as input (Return
// reaches returnPressed and editingFinished).
const QString kMask = QStringLiteral("000.000.000.000; ");
constexpr int kLength = int(ipaddress::kMaskLength);
}  // namespace

CXRIPEdit::CXRIPEdit(QWidget* parent) : QLineEdit(parent) { setInputMask(kMask); }

CXRIPEdit* CXRIPEdit::AttachToDlgItem(QWidget* dialog, int id) {
  auto* old = FindControl<QLineEdit>(dialog, id);
  if (old == nullptr) return nullptr;
  if (auto* edit = qobject_cast<CXRIPEdit*>(old)) return edit;
  auto* edit = new CXRIPEdit(old->parentWidget());
  edit->setReadOnly(old->isReadOnly());
  edit->SetAddress(old->text().toStdString());
  CDialogBuilder::ReplaceControl(old, edit);
  return edit;
}

bool CXRIPEdit::SetAddress(const std::string& text) {
  const std::string address = NormaliseAddress(text, m_allowEmpty);
  if (address.empty() || !IsValidAddress(address, m_allowEmpty)) return false;
  setText(QString::fromStdString(FormatAddress(address)));
  return true;
}

bool CXRIPEdit::GetAddress(std::string& text) const {
  text = NormaliseAddress(displayText().toStdString(), m_allowEmpty);
  return IsValidAddress(text, m_allowEmpty);
}

void CXRIPEdit::PasteText(const QString& text) {
  QString shown = displayText().leftJustified(kLength, QLatin1Char(' '), true);
  int pos = cursorPosition();
  if (hasSelectedText()) {
    pos = selectionStart();
    const int end = std::min(kLength, pos + int(selectedText().size()));
    for (int i = pos; i < end; ++i)
      if (shown[i] != QLatin1Char('.')) shown[i] = QLatin1Char(' ');
  }
  for (const QChar c : text) {
    if (pos >= kLength) break;
    if (c == QLatin1Char('.')) {
      const int dot = shown.indexOf(QLatin1Char('.'), pos);
      if (dot < 0) break;
      pos = dot + 1;
      continue;
    }
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
    if (shown[pos] == QLatin1Char('.')) ++pos;
    if (pos >= kLength) break;
    shown[pos++] = c;
  }
  if (pos < kLength && shown[pos] == QLatin1Char('.')) ++pos;
  setText(shown);
  setCursorPosition(pos);
}

void CXRIPEdit::PasteClipboard() {
  if (isReadOnly()) return;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = clipboard ? clipboard->text() : QString();
  if (text.isEmpty() || (cursorPosition() >= kLength && !hasSelectedText())) return;
  PasteText(text);
}

void CXRIPEdit::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    PasteClipboard();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Right && !(event->modifiers() & Qt::ShiftModifier) &&
      !(event->modifiers() & Qt::ControlModifier)) {
    // One position at a time (the caret never rests on a dot: from the last digit of a part
    // it lands on the first of the next); a selection collapses to its end.
    if (hasSelectedText()) {
      const int end = selectionEnd();
      deselect();
      setCursorPosition(end);
    } else {
      setCursorPosition(std::min(kLength, cursorPosition() + 1));
    }
    event->accept();
    return;
  }
  if (event->text() == QLatin1String(".")) {
    // Jump past the next dot, but only once the part before it holds something.
    const QString shown = displayText();
    const int dot = shown.indexOf(QLatin1Char('.'), cursorPosition());
    if (dot >= 0) {
      const int start = shown.lastIndexOf(QLatin1Char('.'), dot - 1) + 1;
      if (!shown.mid(start, dot - start).trimmed().isEmpty()) setCursorPosition(dot + 1);
    }
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void CXRIPEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's Paste goes through the mask as the key does.
  ContextMenuWithPaste(this, [this] { PasteClipboard(); })->popup(event->globalPos());
}
