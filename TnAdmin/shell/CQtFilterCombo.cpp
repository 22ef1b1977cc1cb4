#include "CQtFilterCombo.h"

#include <QAbstractItemView>
#include <QComboBox>

int CQtFilterCombo::GetCount() const { return m_combo->count(); }

void CQtFilterCombo::ResetContent() { m_combo->clear(); }

int CQtFilterCombo::AddString(const std::string& text, uint32_t data) {
  m_combo->addItem(QString::fromStdString(text), QVariant::fromValue(data));
  return m_combo->count() - 1;
}

int CQtFilterCombo::GetCurSel() const { return m_combo->currentIndex(); }

void CQtFilterCombo::SetCurSel(int index) { m_combo->setCurrentIndex(index); }

uint32_t CQtFilterCombo::GetItemData(int index) const {
  return m_combo->itemData(index).value<uint32_t>();
}

std::string CQtFilterCombo::GetLBText(int index) const {
  return m_combo->itemText(index).toStdString();
}

bool CQtFilterCombo::GetDroppedState() const {
  return m_combo->view() && m_combo->view()->isVisible();
}

void CQtFilterCombo::SetRedraw(bool redraw) { m_combo->setUpdatesEnabled(redraw); }
