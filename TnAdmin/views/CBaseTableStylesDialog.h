#pragma once

// The styles dialog of the grid views: the three base styles and the named styles of a
// layout, each with its font, size, bold and italic, text and background colours, alignment
// and wrapping. Named styles may be added and removed, except the built-in (system) ones. It
// edits a copy; the caller gives the result to every view of the kind.

#include "GridLayoutData.h"

#include <QDialog>

#include <array>
#include <string>
#include <vector>

class QListWidget;

class CBaseTableStylesDialog : public QDialog {
  Q_OBJECT

 public:
  // Control ids.
  enum : int {
    IDC_STYLE_LIST = 1001,
    IDC_FONT = 1002,
    IDC_SIZE = 1003,
    IDC_BOLD = 1004,
    IDC_ITALIC = 1005,
    IDC_TEXT_COLOR = 1006,
    IDC_BACK_COLOR = 1007,
    IDC_ALIGNMENT = 1008,
    IDC_WRAP = 1009,
    IDC_SAMPLE = 1010,
    IDC_NEW_NAME = 1011,
    IDC_ADD = 1012,
    IDC_DELETE = 1013,
    IDC_OK = 1,
    IDC_CANCEL = 2,
  };

  CBaseTableStylesDialog(const GridLayoutData& layout, QWidget* parent = nullptr);

  const std::array<GridStyle, 3>& BaseStyles() const { return m_base; }
  const std::vector<GridStyle>& NamedStyles() const { return m_named; }
  // The style shown (0-2 the base styles, then the named ones).
  void SelectStyle(int index);
  GridStyle& Current();
  // A new named style (it includes nothing yet); false when the name is empty or taken.
  bool AddStyle(const std::string& name);
  // Removes the named style shown; false for a base style or a built-in (system) style.
  bool DeleteCurrentStyle();
  // Sets a colour as the colour buttons do after their colour dialog.
  void SetTextColor(uint32_t rgb);
  void SetBackColor(uint32_t rgb);

 private:
  void LoadControls();
  void StoreControls();
  void UpdateSample();
  void UpdateButtons();

  std::array<GridStyle, 3> m_base;
  std::vector<GridStyle> m_named;
  int m_current = 0;
  bool m_loading = false;
};
