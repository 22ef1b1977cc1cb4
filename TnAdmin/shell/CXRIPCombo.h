#pragma once

// The address combo box of the console's dialogs. In IP mode its edit part is an address
// edit (CXRIPEdit, child id 1001) and the list shows addresses in the mask form; in
// free-text mode it takes any text. Either way it keeps a history of recently used texts in
// a section of the application profile ("List Count", "Address %d", oldest first), at most
// the set maximum.

#include <QObject>
#include <QRect>

#include <string>
#include <vector>

class CXRIPEdit;
class QComboBox;
class QWidget;

class CXRIPCombo : public QObject {
  Q_OBJECT

 public:
  static constexpr int kEditId = 1001;

  explicit CXRIPCombo(QObject* parent = nullptr) : QObject(parent) {}

  // Takes over the dialog's combo box; false for a null combo. Unless freeText, its edit
  // part becomes an address edit. With a section the history is read from the profile; in
  // IP mode an entry that is not a valid address is skipped.
  bool Attach(QComboBox* combo, bool freeText, const std::string& section = {});
  // Creates a combo box in IP mode (no history) with the control id.
  bool Create(QWidget* parent, int id, const QRect& rect = QRect());
  // Free text: the text, false when empty. IP mode: the normalised address, false when it
  // is not valid.
  bool GetText(std::string& text) const;
  // Free text: an empty text is refused. IP mode: an invalid address is refused.
  bool SetText(const std::string& text);
  void SetMaxHistory(int count) { m_maxHistory = count; }
  // Adds the text (the combo's own text when empty) unless it is there already or, in IP
  // mode, not a valid address; the oldest entry goes when the maximum is reached.
  void AddToHistory(const std::string& text);
  const std::vector<std::string>& History() const { return m_history; }

  QComboBox* Combo() const { return m_combo; }
  // The address edit of IP mode; null in free-text mode.
  CXRIPEdit* IPEdit() const { return m_ipEdit; }
  bool IsFreeText() const { return m_freeText; }

  // The profile key the sections live under (the console application's profile).
  static std::string ProfileKey();

 private:
  void OnEntryChosen(int index);

  QComboBox* m_combo = nullptr;
  CXRIPEdit* m_ipEdit = nullptr;
  bool m_freeText = true;
  std::string m_section;
  std::vector<std::string> m_history;
  int m_maxHistory = 0;
};
