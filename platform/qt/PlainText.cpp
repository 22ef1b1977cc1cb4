#include "PlainText.h"

#include <QLabel>

QString PlainMnemonicText(const QString& text) {
  QString out = text;
  return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString UndoubledAmpersands(const QString& text) {
  QString out = text;
  return out.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString PlainWindowTitle(const QString& text) {
  QString out = text;
  return out.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString ShownMnemonicText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

void SetPlainLabelText(QLabel* label, const QString& text) {
  if (label == nullptr) return;
  label->setTextFormat(Qt::PlainText);
  label->setText(label->buddy() ? PlainMnemonicText(text) : text);
}
