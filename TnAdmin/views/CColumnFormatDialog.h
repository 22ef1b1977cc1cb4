#pragma once

// "Column Format": the width and the hidden state of the selected columns; OK gives them to
// every view of the kind.

#include <QDialog>

class CColumnFormatDialog : public QDialog {
  Q_OBJECT

 public:
  enum : int { IDC_WIDTH = 1101, IDC_HIDDEN = 1102, IDC_OK = 1, IDC_CANCEL = 2 };

  // width: the first selected column's width in pixels.
  CColumnFormatDialog(int width, bool hidden, QWidget* parent = nullptr);
  int Width() const;
  bool Hidden() const;
};
