#pragma once

// An IP address edit: a line edit under the mask "###.###.###.###" with blanks as prompt,
// so it takes digits only. "." moves past the next dot once the part before it holds a
// digit; Right moves one position through the mask; a paste goes through the mask. Addresses come
// in right-aligned per part and go out normalised (CIPMaskCheck).

#include "CIPMaskCheck.h"

#include <QLineEdit>

#include <string>

class CXRIPEdit : public QLineEdit, public CIPMaskCheck {
  Q_OBJECT

 public:
  explicit CXRIPEdit(QWidget* parent = nullptr);

  // Takes over the dialog's edit with that id: an address edit is returned as it is, a line
  // edit is replaced by an address edit in its place (id, layout slot, read-only state);
  // null when there is no such edit.
  static CXRIPEdit* AttachToDlgItem(QWidget* dialog, int id);

  // Refused (false, nothing changes) when the normalised text is invalid or empty.
  bool SetAddress(const std::string& text);
  // The shown text normalised; true when it is a valid address (empty only with allow
  // empty).
  bool GetAddress(std::string& text) const;

  // What a paste does with the text: a selection is cleared first, then the text goes in at
  // the caret through the mask (digits fill positions, a dot jumps past the next dot, other
  // characters are dropped), and a caret left on a dot moves past it.
  void PasteText(const QString& text);
  // Pastes the clipboard's text; nothing without text or with the caret at the end.
  void PasteClipboard();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};
