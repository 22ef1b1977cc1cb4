#pragma once

// A password in plain form, only where it is used. Never trace it.

#include <cstdint>
#include <string>

class PlainString {
 public:
  PlainString() = default;
  PlainString(const PlainString&) = default;
  PlainString& operator=(const PlainString&) = default;
  ~PlainString();

  // Descrambles; returns the plain length or -1 / -2 as Descramble does. A text that does
  // not descramble leaves the string empty.
  int16_t AssignScrambled(const char* scrambled);
  int16_t AssignScrambled(const std::string& scrambled) {
    return AssignScrambled(scrambled.c_str());
  }

  const std::string& Text() const { return m_text; }
  const char* c_str() const { return m_text.c_str(); }
  bool empty() const { return m_text.empty(); }
  size_t length() const { return m_text.size(); }

 private:
  void Clear();

  std::string m_text;
};
