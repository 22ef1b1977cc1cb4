/*
 * Parses a complete decimal number, checks its range and words the refusal; the output value
 * changes only on success.
 */
#include "util/NumberArgument.h"

#include <charconv>

bool ParseWholeNumber(std::string_view text, int64_t minimum, int64_t maximum, int64_t& value) {
  // from_chars takes no sign but minus and no blanks; a leading '+' is refused with them.
  int64_t parsed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed, 10);
  // "12x" stops before the end and is refused; a number too large for 64 bits is refused through
  // the error code.
  if (text.empty() || error != std::errc() || stop != end) return false;
  if (parsed < minimum || parsed > maximum) return false;
  value = parsed;
  return true;
}

bool ParseNumberOption(std::string_view option, std::string_view text, int64_t minimum,
                       int64_t maximum, int64_t& value, std::string& error) {
  if (ParseWholeNumber(text, minimum, maximum, value)) return true;
  error = std::string(option) + ": \"" + std::string(text) + "\" is not a number from " +
          std::to_string(minimum) + " to " + std::to_string(maximum);
  return false;
}
