#pragma once

// The address combo box of the console's dialogs, here in its free-text mode: any text, and
// a history of recently used texts kept in a section of the application profile ("List
// Count", "Address %d", oldest first), at most the set maximum.

#include <QObject>

#include <string>
#include <vector>

class QComboBox;

class CXRIPCombo : public QObject {
  Q_OBJECT

 public:
  explicit CXRIPCombo(QObject* parent = nullptr) : QObject(parent) {}

  // Takes over the dialog's combo box; with a section the history is read from the profile.
  // Only the free-text mode exists: false when it is not asked for or the combo is missing.
  bool Attach(QComboBox* combo, bool freeText, const std::string& section = {});
  // The text; false when it is empty.
  bool GetText(std::string& text) const;
  // An empty text is refused.
  bool SetText(const std::string& text);
  void SetMaxHistory(int count) { m_maxHistory = count; }
  // Adds the text (the combo's own text when empty) unless it is there already; the oldest
  // entry goes when the maximum is reached.
  void AddToHistory(const std::string& text);
  const std::vector<std::string>& History() const { return m_history; }

  // The profile key the sections live under (the console application's profile).
  static std::string ProfileKey();

 private:
  QComboBox* m_combo = nullptr;
  bool m_freeText = true;
  std::string m_section;
  std::vector<std::string> m_history;
  int m_maxHistory = 0;
};
