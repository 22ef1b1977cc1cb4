#pragma once

// Numbers from command lines and hand-edited settings: the whole text must be a decimal
// number (an optional minus sign, digits, nothing else) within the given range. A refusal
// comes with a message naming the option, for the program to print.

#include <cstdint>
#include <string>
#include <string_view>

// The number, or false when the text is not a whole decimal number in [minimum, maximum].
bool ParseWholeNumber(std::string_view text, int64_t minimum, int64_t maximum, int64_t& value);

// The same with a message on refusal: `<option>: "<text>" is not a number from <min> to <max>`.
bool ParseNumberOption(std::string_view option, std::string_view text, int64_t minimum,
                       int64_t maximum, int64_t& value, std::string& error);

template <typename T>
bool ParseNumberOption(std::string_view option, std::string_view text, int64_t minimum,
                       int64_t maximum, T& value, std::string& error) {
  int64_t parsed = 0;
  if (!ParseNumberOption(option, text, minimum, maximum, parsed, error)) return false;
  value = static_cast<T>(parsed);
  return true;
}
