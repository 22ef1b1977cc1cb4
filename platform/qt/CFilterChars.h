#pragma once

// The character filter of edits that refuse characters: an allowed set (empty: all) and a
// forbidden set (empty: none). Control characters, DEL and characters above 127 always pass.

#include <string>

class CFilterChars {
 public:
  void SetAllowedChars(const std::string& chars) { m_allowed = chars; }
  void SetForbiddenChars(const std::string& chars) { m_forbidden = chars; }
  const std::string& GetAllowedChars() const { return m_allowed; }
  const std::string& GetForbiddenChars() const { return m_forbidden; }

  bool IsCharAllowed(char32_t c) const;
  // Whether every character of the text passes; text without characters fails (nothing to
  // paste).
  bool IsTextAllowed(const std::u32string& text) const;

 private:
  std::string m_allowed;
  std::string m_forbidden;
};
