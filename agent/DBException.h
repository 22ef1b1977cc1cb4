#pragma once

// What the agent's record sets throw on misuse: a code and a text (empty when none).

#include <cstdint>
#include <exception>
#include <string>

class DBException : public std::exception {
 public:
  enum Code : int32_t {
    kNoTables = 5,
    kReadAtEnd = 6,
    kMoveAtEnd = 7,
    kDeletedRecord = 8,
    kNotUpdatable = 10,
    kTextTooLong = 11,
    kChangedCopyMissing = 14,
  };

  DBException(int32_t code, std::string text) : m_code(code), m_text(std::move(text)) {}

  int32_t GetCode() const { return m_code; }
  const std::string& GetText() const { return m_text; }
  const char* what() const noexcept override { return m_text.c_str(); }

 private:
  int32_t m_code;
  std::string m_text;
};
