#pragma once

// The frame's filter combo box as the document fills and reads it.

#include <cstdint>
#include <string>

class IFilterCombo {
 public:
  virtual ~IFilterCombo() = default;
  // Whether the combo's frame is the main tree's child frame.
  virtual bool IsInMainTreeFrame() const = 0;
  virtual int GetCount() const = 0;
  virtual void ResetContent() = 0;
  // Appends an entry; returns its index.
  virtual int AddString(const std::string& text, uint32_t data) = 0;
  virtual int GetCurSel() const = 0;  // -1: none
  virtual void SetCurSel(int index) = 0;
  virtual uint32_t GetItemData(int index) const = 0;
  virtual std::string GetLBText(int index) const = 0;
  virtual bool GetDroppedState() const = 0;
  virtual void SetRedraw(bool redraw) = 0;
};
