/*
 * Tests characters against both sets; a character in both is refused.
 */
#include "CFilterChars.h"

bool CFilterChars::IsCharAllowed(char32_t c) const {
  if (c < 32 || c == 127 || c > 127) return true;
  // Only 32 to 126 get here, so the cast loses nothing.
  const char ch = static_cast<char>(c);
  if (!m_allowed.empty() && m_allowed.find(ch) == std::string::npos) return false;
  if (!m_forbidden.empty() && m_forbidden.find(ch) != std::string::npos) return false;
  return true;
}

bool CFilterChars::IsTextAllowed(const std::u32string& text) const {
  if (text.empty()) return false;
  for (char32_t c : text)
    if (!IsCharAllowed(c)) return false;
  return true;
}
