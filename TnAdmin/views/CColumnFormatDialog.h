#pragma once

// "Column Format": the width, the hidden state and the style (bold, italic, alignment, text
// and background colours) of the selected columns, filled from the first of them; OK gives
// them to every view of the kind.

#include "GridLayoutData.h"

#include <QDialog>

class CColumnFormatDialog : public QDialog {
  Q_OBJECT

 public:
  enum : int {
    IDC_WIDTH = 1101,
    IDC_HIDDEN = 1102,
    IDC_BOLD = 1103,
    IDC_ITALIC = 1104,
    IDC_ALIGNMENT = 1105,
    IDC_TEXT_COLOR = 1106,
    IDC_BACK_COLOR = 1107,
    IDC_STANDARD_COLORS = 1108,
    IDC_OK = 1,
    IDC_CANCEL = 2,
  };

  // width: the first selected column's width in pixels; style: its style.
  CColumnFormatDialog(int width, bool hidden, const GridStyle& style = {},
                      QWidget* parent = nullptr);
  int Width() const;
  bool Hidden() const;
  // The column style as the controls say (an unset control leaves its attribute out).
  GridStyle Style() const;
  // Sets a colour as the colour buttons do after their colour dialog.
  void SetTextColor(uint32_t rgb);
  void SetBackColor(uint32_t rgb);

 private:
  GridStyle m_colors;  // the colours chosen (only its colour attributes count)
};
