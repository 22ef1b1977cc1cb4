#pragma once

// An edit that takes only the characters of its allowed set (and none of its forbidden
// set): a typed or pasted character outside them is dropped with a warning beep. Control
// characters, DEL and characters above 127 always pass; empty sets allow everything.

#include <QLineEdit>

#include <string>

class CFilterChars {
 public:
  virtual ~CFilterChars() = default;
  void SetAllowedChars(const std::string& chars) { m_allowed = chars; }
  void SetForbiddenChars(const std::string& chars) { m_forbidden = chars; }
  const std::string& GetAllowedChars() const { return m_allowed; }
  const std::string& GetForbiddenChars() const { return m_forbidden; }
  bool IsCharAllowed(char32_t c) const;
  bool IsTextAllowed(const QString& text) const;
  // The clipboard holds text and every character of it passes.
  bool IsClipboardTextAllowed() const;

 private:
  std::string m_allowed;
  std::string m_forbidden;
};

class CFilterEdit : public QLineEdit, public CFilterChars {
  Q_OBJECT

 public:
  explicit CFilterEdit(QWidget* parent = nullptr) : QLineEdit(parent) {}

  // Puts a CFilterEdit in the place of the dialog's edit with that id (same name, id,
  // geometry, text and length limit) and returns it; null when there is no such edit.
  static CFilterEdit* ReplaceDlgItem(QWidget* dialog, int id);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
};
