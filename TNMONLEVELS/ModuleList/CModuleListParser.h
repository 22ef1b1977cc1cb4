#pragma once

// The module-list text that the monitor sends with command 2750:
//   component[;class;window]*module:type:level;module:type:level;#component*...;#
// Names come from an unauthenticated peer. Component names become library file names and
// must be plain (IsPlainName); module names only become registry keys below their component
// and may hold blanks and any letters (IsModuleName). Anything else is refused and reported.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct ParsedModule {
  std::string name;
  uint32_t type = 0;
  int32_t level = 0;  // clamped to 0..8
};

struct ParsedComponent {
  std::string name;
  std::string className;   // empty: not given
  std::string windowName;  // empty: not given
  std::vector<ParsedModule> modules;
};

class CModuleListParser {
 public:
  // The text of a 2750's extra data: cut before index extraLen - 3 or at an earlier zero
  // byte; the last three bytes never belong to it.
  static std::string TextFromExtra(const uint8_t* extra, std::size_t extraLen);

  // Components and modules in text order. Names that are not plain are left out and
  // appended to `refused` when given.
  static std::vector<ParsedComponent> Parse(const std::string& text,
                                            std::vector<std::string>* refused = nullptr);

  // Letters, digits, '_', '.', '-'; not empty, not ".", no "..", at most 255 characters.
  static bool IsPlainName(const std::string& name);
  // Not empty, at most 255 bytes, no control characters, no '\' or '/', no "..".
  static bool IsModuleName(const std::string& name);

  // Leading decimal digits, 0 when there are none; saturates instead of overflowing.
  static uint32_t LeadingNumber(const std::string& text);
};
