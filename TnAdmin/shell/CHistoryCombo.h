#pragma once

// A combo box of recently used texts: an address combo always in its free-text mode.

#include "CXRIPCombo.h"

class CHistoryCombo : public CXRIPCombo {
  Q_OBJECT

 public:
  explicit CHistoryCombo(QObject* parent = nullptr) : CXRIPCombo(parent) {}

  // Takes over the dialog's combo box; with a section the history is read from the profile.
  bool Attach(QComboBox* combo, const std::string& section = {}) {
    return CXRIPCombo::Attach(combo, true, section);
  }
};
