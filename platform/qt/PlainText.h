#pragma once

// Texts that must show exactly as typed (names from the server among them) in widgets that
// would otherwise read something into them: a "&" makes a mnemonic in buttons, tabs, menus
// and group boxes, a "[*]" in a window title marks unsaved changes, and a label guesses
// rich text from "<b>".

#include <QString>

class QLabel;

// "&" doubled: the text makes no mnemonic.
QString PlainMnemonicText(const QString& text);
// The reverse: "&&" back to "&" (a lone "&" stays).
QString UndoubledAmpersands(const QString& text);
// "[*]" doubled: the title shows it.
QString PlainWindowTitle(const QString& text);
// The text shown by a widget that takes mnemonics: "&&" shows as "&", a lone "&" marks the
// mnemonic and is not shown.
QString ShownMnemonicText(const QString& text);
// Sets a label's text as plain text; with a buddy its "&" makes no mnemonic either.
void SetPlainLabelText(QLabel* label, const QString& text);
