#include "CXRIPEdit.h"

#include <QKeyEvent>

CXRIPEdit::CXRIPEdit(QWidget* parent) : QLineEdit(parent) {
  setInputMask(QStringLiteral("999.999.999.999; "));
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

void CXRIPEdit::keyPressEvent(QKeyEvent* event) {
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
