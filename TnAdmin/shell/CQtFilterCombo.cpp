/*
 * Forwards the document's combo box calls to a QComboBox held by a QPointer, which turns null when
 * the widget is destroyed. From then on changes are ignored and queries give 0, -1, false or an
 * empty text.
 */
#include "CQtFilterCombo.h"

#include <QAbstractItemView>
#include <QComboBox>

int CQtFilterCombo::GetCount() const { return m_combo ? m_combo->count() : 0; }

void CQtFilterCombo::ResetContent() {
  if (m_combo) m_combo->clear();
}

int CQtFilterCombo::AddString(const std::string& text, uint32_t data) {
  if (!m_combo) return -1;
  m_combo->addItem(QString::fromStdString(text), QVariant::fromValue(data));
  return m_combo->count() - 1;
}

int CQtFilterCombo::GetCurSel() const { return m_combo ? m_combo->currentIndex() : -1; }

void CQtFilterCombo::SetCurSel(int index) {
  if (m_combo) m_combo->setCurrentIndex(index);
}

// An index without stored data also gives 0, so a 0 here doesn't prove that the item exists.
uint32_t CQtFilterCombo::GetItemData(int index) const {
  return m_combo ? m_combo->itemData(index).toUInt() : 0;
}

std::string CQtFilterCombo::GetLBText(int index) const {
  return m_combo ? m_combo->itemText(index).toStdString() : std::string();
}

bool CQtFilterCombo::GetDroppedState() const {
  return m_combo && m_combo->view() && m_combo->view()->isVisible();
}

void CQtFilterCombo::SetRedraw(bool redraw) {
  if (m_combo) m_combo->setUpdatesEnabled(redraw);
}
