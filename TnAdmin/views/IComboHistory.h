#pragma once

// The histories of recently used texts that the call dialogs' combo boxes keep in the
// application profile (the console's CHistoryCombo). The console installs the keeper; without
// one the combos keep no history.

#include <string>

class QComboBox;

class IComboHistory {
 public:
  virtual ~IComboHistory() = default;
  // Takes over the combo box with the history of that profile section, at most `maxCount`
  // entries, and lists it; the combo's text stays as it was.
  virtual void Attach(QComboBox* combo, const std::string& section, int maxCount) = 0;
  // Puts the text first into the combo's history.
  virtual void AddToHistory(QComboBox* combo, const std::string& text) = 0;

  // Null: none installed. Returns the previous one.
  static IComboHistory* Install(IComboHistory* history);
  static IComboHistory* Installed();
};
