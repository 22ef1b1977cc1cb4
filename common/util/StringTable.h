#pragma once

// The user-visible texts, keyed by their resource ids. common/ carries the few texts its
// own code shows (CommonStrings.inc); a program adds its own table once at start-up (the
// console's lives in TnAdmin/res/ConsoleStrings.inc). Each .inc file is a list of
//   STRING(id, "text")
// lines, so the texts stay in one data file.

#include <cstddef>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>

struct StringEntry {
  unsigned id;
  const char* text;
};

class CStringTable {
 public:
  // The process-wide table, already holding common/'s own texts.
  static CStringTable& Instance();

  // Adds entries; an id that is already present gets the new text. The texts must live
  // as long as the process (string literals do).
  void Add(const StringEntry* entries, size_t count);

  // The text of the id, or null when the table has none.
  const char* Find(unsigned id) const;

 private:
  CStringTable();

  mutable std::mutex m_lock;
  std::map<unsigned, const char*> m_texts;
};

// The text of a resource string id; empty when unknown.
std::string LoadResString(unsigned id);

// Replaces %1 .. %9 in the pattern by the arguments (a missing argument leaves the
// placeholder as it is). Other "%" sequences, such as "%d", are left for printf-style use.
std::string FormatPlaceholders(const std::string& pattern,
                               std::initializer_list<std::string> arguments);

// LoadResString(id) with its %1 .. %9 filled in.
std::string FormatResString(unsigned id, std::initializer_list<std::string> arguments);
