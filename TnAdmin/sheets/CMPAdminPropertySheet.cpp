#include "CMPAdminPropertySheet.h"

#include <QLayout>
#include <QResizeEvent>

CMPAdminPropertySheet::CMPAdminPropertySheet(const QString& caption, QWidget* parent)
    : CQtPropertySheet(caption, parent) {
  connect(&m_shortcutBar, &SECMPShortcutBar::CategoryClicked, this,
          [this](int category) { OnCategoryChanged(category); });
}

// The bar is a member: its destructor takes it out of the sheet's children first.
CMPAdminPropertySheet::~CMPAdminPropertySheet() = default;

void CMPAdminPropertySheet::OnInitDialog() {
  m_shortcutBar.Create(this, kBarId);
  CQtPropertySheet::OnInitDialog();
  if (m_barShown) {
    m_barShown = false;
    ShowCategoryBar(true, false);
  }
}

void CMPAdminPropertySheet::ShowCategoryBar(bool show, bool growLeft) {
  if (show == m_barShown) return;
  if (!m_shortcutBar.IsCreated()) {
    m_barShown = show;
    return;
  }
  // The sheet's size follows its layout: a wider left margin makes the room for the bar and
  // moves every other child right by the same amount.
  QLayout* sheetLayout = layout();
  QMargins margins = sheetLayout->contentsMargins();
  if (show) {
    if (growLeft) move(x() - kBarWidth, y());
    margins.setLeft(margins.left() + kBarWidth);
    sheetLayout->setContentsMargins(margins);
    sheetLayout->activate();
    PlaceBar();
    m_shortcutBar.setEnabled(true);
    m_shortcutBar.show();
    m_shortcutBar.raise();
    m_shortcutBar.Relayout();
    update();
    m_barShown = true;
  } else {
    margins.setLeft(std::max(0, margins.left() - kBarWidth));
    sheetLayout->setContentsMargins(margins);
    move(x() + kBarWidth, y());
    sheetLayout->activate();
    m_shortcutBar.setEnabled(false);
    update();
    m_shortcutBar.hide();
    m_barShown = false;
  }
}

void CMPAdminPropertySheet::PlaceBar() { m_shortcutBar.setGeometry(0, 0, kBarWidth, height()); }

void CMPAdminPropertySheet::resizeEvent(QResizeEvent* event) {
  CQtPropertySheet::resizeEvent(event);
  // The sheet's height follows its pages: the bar keeps the client height.
  if (m_barShown) PlaceBar();
}
