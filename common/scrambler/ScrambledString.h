#pragma once

// A password in scrambled form, as it is held, stored and sent.

#include <cstdint>
#include <string>

class ScrambledString {
 public:
  ScrambledString() = default;
  explicit ScrambledString(std::string scrambled) : m_text(std::move(scrambled)) {}

  // Scrambles plain with the letter ('A' .. 'R', or 'T' for a random one); returns the
  // scrambled length, or 0 / -1 as Scramble does, leaving the string empty then.
  int16_t AssignPlain(const char* plain, char letter);
  int16_t AssignPlain(const std::string& plain, char letter) {
    return AssignPlain(plain.c_str(), letter);
  }

  const std::string& Text() const { return m_text; }
  const char* c_str() const { return m_text.c_str(); }
  bool empty() const { return m_text.empty(); }
  size_t length() const { return m_text.size(); }

 private:
  std::string m_text;
};
