#pragma once

// The frame's filter combo box as the document sees it (CAdminDoc::OnFilterComboChange).

#include "IFilterCombo.h"

#include <QPointer>

class QComboBox;

class CQtFilterCombo : public IFilterCombo {
 public:
  // inMainTreeFrame: whether the combo's frame is the main tree's child frame.
  CQtFilterCombo(QComboBox* combo, bool inMainTreeFrame)
      : m_combo(combo), m_inMainTreeFrame(inMainTreeFrame) {}

  bool IsInMainTreeFrame() const override { return m_inMainTreeFrame; }
  int GetCount() const override;
  void ResetContent() override;
  int AddString(const std::string& text, uint32_t data) override;
  int GetCurSel() const override;
  void SetCurSel(int index) override;
  uint32_t GetItemData(int index) const override;
  std::string GetLBText(int index) const override;
  bool GetDroppedState() const override;
  void SetRedraw(bool redraw) override;

 private:
  QPointer<QComboBox> m_combo;
  bool m_inMainTreeFrame;
};
