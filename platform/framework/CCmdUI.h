#pragma once

// What an update handler says about one command: enabled, checked, its text. The command
// router applies it to the command's action; fields that the handler left alone stay as
// they were.

#include <optional>
#include <string>

class CCmdUI {
 public:
  explicit CCmdUI(unsigned id = 0) : m_nID(id) {}

  void Enable(bool on = true) { m_enabled = on; }
  // 0 clear, 1 checked, 2 indeterminate.
  void SetCheck(int check = 1) { m_checked = check; }
  void SetRadio(bool on = true) { m_checked = on ? 1 : 0; }
  void SetText(const std::string& text) { m_text = text; }

  unsigned m_nID;
  std::optional<bool> m_enabled;
  std::optional<int> m_checked;
  std::optional<std::string> m_text;
};
