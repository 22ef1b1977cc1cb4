/*
 * Keeps one process-wide map from ids to texts and fills in numbered placeholders. The first use
 * of Instance() loads the common texts; later Add calls extend or override them, and a mutex
 * covers each access to the map.
 */
#include "util/StringTable.h"

#include <iterator>
#include <vector>

namespace {
const StringEntry kCommonStrings[] = {
#define STRING(id, text) {id, text},
#include "util/CommonStrings.inc"
#undef STRING
};
}  // namespace

CStringTable::CStringTable() { Add(kCommonStrings, std::size(kCommonStrings)); }

CStringTable& CStringTable::Instance() {
  static CStringTable table;
  return table;
}

void CStringTable::Add(const StringEntry* entries, size_t count) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (size_t i = 0; i < count; ++i) m_texts[entries[i].id] = entries[i].text;
}

const char* CStringTable::Find(unsigned id) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_texts.find(id);
  // The pointer stays usable after the lock is released because the map owns no text: a later Add
  // replaces the pointer, not the characters.
  return it == m_texts.end() ? nullptr : it->second;
}

std::string LoadResString(unsigned id) {
  const char* text = CStringTable::Instance().Find(id);
  return text ? std::string(text) : std::string();
}

std::string FormatPlaceholders(const std::string& pattern,
                               std::initializer_list<std::string> arguments) {
  const std::vector<std::string> args(arguments);
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(pattern[i + 1] - '1');
      // Inserted text is not scanned again, so an argument holding "%2" stays as it is. "%10"
      // means %1 followed by "0".
      if (n < args.size()) {
        out += args[n];
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string FormatResString(unsigned id, std::initializer_list<std::string> arguments) {
  return FormatPlaceholders(LoadResString(id), arguments);
}
