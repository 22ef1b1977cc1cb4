#pragma once

// The "Filter Edit" grid cell (control id 25506): a cell editor that refuses characters as a
// filter edit does, with its allowed and forbidden sets taken from the cell's user
// attributes 25504 and 25505.

#include "CFilterChars.h"

#include <QLineEdit>

class QModelIndex;

class CGXFilterEditControl : public QLineEdit, public CFilterChars {
  Q_OBJECT

 public:
  explicit CGXFilterEditControl(QWidget* parent = nullptr) : QLineEdit(parent) {}

  // Takes the character sets of the cell.
  void Init(const QModelIndex& index);
  // A text handed to the cell: refused (false, nothing changes) when a character fails.
  bool SetValue(const QString& text);
  // Whether the whole text passes (an empty text does).
  bool IsValid() const;

  // Whether every character of the text passes (an empty text does).
  static bool TextPasses(const CFilterChars& filter, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
};
