#pragma once

// A property sheet with a category bar: a 100-pixel column at its left edge listing the
// categories of the sheet's pages. Showing the bar widens the sheet by the bar's width and
// moves everything else right; growing to the left keeps the sheet's right edge where it
// was. A click on a category reaches OnCategoryChanged.

#include "CQtPropertySheet.h"
#include "SECMPShortcutBar.h"

class CMPAdminPropertySheet : public CQtPropertySheet {
  Q_OBJECT

 public:
  static constexpr int kBarWidth = 100;
  static constexpr int kBarId = 261;

  explicit CMPAdminPropertySheet(const QString& caption, QWidget* parent = nullptr);
  ~CMPAdminPropertySheet() override;

  // Shows or hides the bar; showing a shown bar or hiding a hidden one does nothing. Before
  // the sheet's window is initialised only the wish is kept, and the bar shows with it.
  void ShowCategoryBar(bool show, bool growLeft);
  bool IsCategoryBarShown() const { return m_barShown; }
  SECMPShortcutBar& CategoryBar() { return m_shortcutBar; }
  const SECMPShortcutBar& CategoryBar() const { return m_shortcutBar; }

  // A category was clicked in the bar.
  virtual void OnCategoryChanged(int category) { (void)category; }

 protected:
  // Creates the bar's window, then shows the bar when that was asked for already.
  void OnInitDialog() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceBar();

  SECMPShortcutBar m_shortcutBar;
  bool m_barShown = false;
};
