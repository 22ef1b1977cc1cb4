#pragma once

// The main frame's filter combo (34021) as the document fills and reads it.

#include "IFilterCombo.h"

class QComboBox;

class CQtFilterCombo : public IFilterCombo {
 public:
  CQtFilterCombo(QComboBox* combo, bool inMainTreeFrame)
      : m_combo(combo), m_inMainTree(inMainTreeFrame) {}

  bool IsInMainTreeFrame() const override { return m_inMainTree; }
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
  QComboBox* m_combo;
  bool m_inMainTree;
};
