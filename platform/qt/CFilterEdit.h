#pragma once

// An edit that refuses characters: attached to a dialog's line edit, it drops a typed
// character or a paste (by key or from the context menu) that the filter refuses, with the
// warning beep.

#include "CFilterChars.h"

#include <QObject>

class QKeyEvent;
class QLineEdit;

class CFilterEdit : public QObject, public CFilterChars {
  Q_OBJECT

 public:
  explicit CFilterEdit(QObject* parent = nullptr) : QObject(parent) {}
  // Takes over the edit (the edit keeps its owner); false for a null edit.
  bool Attach(QLineEdit* edit);
  QLineEdit* Edit() const { return m_edit; }
  // Pastes the clipboard's text when every character passes, else beeps (the key and the
  // context menu's Paste).
  void PasteChecked();
  // Whether a key press must be dropped (after the warning beep): a typed character the
  // filter refuses, or a paste whose text it refuses. Edits and grid cells share it.
  static bool RefuseKey(const CFilterChars& filter, const QKeyEvent& key);
  // Pastes into the edit when the filter takes the clipboard's text, else beeps.
  static void PasteChecked(const CFilterChars& filter, QLineEdit* edit);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLineEdit* m_edit = nullptr;
};
