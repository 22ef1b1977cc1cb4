#pragma once

// The severity check list of the event-log filter: the four severities in table order,
// each with its bit as item data; the checked items make a mask.

#include "CXRCheckListBox.h"

#include <cstdint>
#include <string>

class CXRSeverityListCtrl : public CXRCheckListBox {
  Q_OBJECT

 public:
  explicit CXRSeverityListCtrl(QWidget* parent = nullptr) : CXRCheckListBox(parent) {}

  // Puts a severity list in the place of the dialog's list with that id.
  static CXRSeverityListCtrl* ReplaceDlgItem(QWidget* dialog, int id);

  // Empties the list and adds the four names with their bits.
  void Fill();
  // Checks the items whose bit is in the mask and clears the others.
  void SetSeverityMask(uint32_t mask);
  // The bits of the checked items.
  uint32_t GetSeverityMask() const;
};

// The name of the severity with that bit; empty when none has it.
std::string GetSeverityName(uint32_t bit);
// The bit of rows 0 to 3; 0 for any other index.
uint32_t GetSeverityBit(int index);
int GetSeverityCount();
