/*
 * Holds a hive as one flat, sorted map from folded path to key and converts it to and from text. A
 * descendant's folded path starts with its ancestor's path and a backslash, so subtree work is a
 * scan from lower_bound of that prefix to the first entry without it. Parse passes section headers
 * to Create and value lines to SetValue. Serialize walks the map, so equal contents with equal
 * spelling and value order give equal text.
 */
#include "RegistryHive.h"

#include <cstdio>

namespace {

// Gives -1 for a character that is no hex digit, so callers test for a negative result before
// combining digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted, escaped text starting at s[pos] == '"'; pos ends after the closing quote.
bool ParseQuoted(const std::string& s, size_t& pos, std::string& out) {
  // On failure pos keeps its value, but out may hold the part read so far.
  if (pos >= s.size() || s[pos] != '"') return false;
  out.clear();
  for (size_t i = pos + 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      pos = i + 1;
      return true;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'x': {
        // Two hex digits must follow the x: \x1f gives 1 * 16 + 15 = 31.
        if (i + 2 >= s.size()) return false;
        int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return false;
}

// Chooses the type by the prefix of the text after the equals sign. The whole text must fit, so
// trailing characters make the line unreadable. On false, v may be partly filled; Parse then
// discards it.
bool ParseValueData(const std::string& s, RegValue& v) {
  if (!s.empty() && s[0] == '"') {
    size_t pos = 0;
    v.type = RegValueType::String;
    return ParseQuoted(s, pos, v.text) && pos == s.size();
  }
  if (s.rfind("dword:", 0) == 0) {
    std::string digits = s.substr(6);
    // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow. Fewer are accepted:
    // dword:b gives 11.
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t n = 0;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) return false;
      n = n * 16 + static_cast<uint32_t>(d);
    }
    v.type = RegValueType::Dword;
    v.dword = n;
    return true;
  }
  if (s.rfind("hex:", 0) == 0) {
    v.type = RegValueType::Binary;
    v.bytes.clear();
    std::string body = s.substr(4);
    // A bare "hex:" is a binary value of no bytes, and AppendKey writes it that way.
    if (body.empty()) return true;
    size_t i = 0;
    // Each turn takes one digit pair, then needs the end or a comma. "01,02" gives two bytes;
    // "01," fails, as no pair follows the comma.
    while (true) {
      if (i + 2 > body.size()) return false;
      int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v.bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
      i += 2;
      if (i == body.size()) return true;
      if (body[i] != ',') return false;
      ++i;
    }
  }
  return false;
}

}  // namespace

// The root exists from the start, so an empty path can be found and Create has a key to begin at.
CRegistryHive::CRegistryHive() { m_keys[""] = Key{}; }

// Changes A to Z only, whatever the locale. The length stays the same, which the size comparisons
// in FindValue, SetValue and DeleteValue rely on.
std::string CRegistryHive::Fold(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

bool CRegistryHive::SplitPath(const std::string& path, std::vector<std::string>& parts) {
  parts.clear();
  std::string cur;
  for (char c : path) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      continue;
    }
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would pass
    // for control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    cur += c;
  }
  if (!cur.empty()) parts.push_back(cur);
  return true;
}

namespace {
std::string FoldedPath(const std::vector<std::string>& parts) {
  std::string r;
  for (const auto& p : parts) {
    if (!r.empty()) r += '\\';
    r += CRegistryHive::Fold(p);
  }
  return r;
}
}  // namespace

// Null stands for a malformed path as well as for an absent key.
const CRegistryHive::Key* CRegistryHive::Find(const std::string& path) const {
  std::vector<std::string> parts;
  if (!SplitPath(path, parts)) return nullptr;
  auto it = m_keys.find(FoldedPath(parts));
  return it == m_keys.end() ? nullptr : &it->second;
}

CRegistryHive::Key* CRegistryHive::Find(const std::string& path) {
  return const_cast<Key*>(static_cast<const CRegistryHive*>(this)->Find(path));
}

// Walks down from the root and adds what is missing at each level, so a stored key has all its
// ancestors in the map. An empty path returns the root; a control character gives null before
// anything is added. Map nodes do not move, so the pointer survives later insertions, until the
// key is deleted or Parse clears the map.
CRegistryHive::Key* CRegistryHive::Create(const std::string& path) {
  std::vector<std::string> parts;
  if (!SplitPath(path, parts)) return nullptr;
  Key* key = &m_keys[""];
  std::string folded;
  for (const auto& part : parts) {
    std::string parentPath = key->path;
    if (!folded.empty()) folded += '\\';
    folded += Fold(part);
    auto it = m_keys.find(folded);
    if (it == m_keys.end()) {
      Key k;
      // Takes the parent's stored spelling: with SOFTWARE\Tolvan present, software\tolvan\New is
      // kept as SOFTWARE\Tolvan\New.
      k.path = parentPath.empty() ? part : parentPath + "\\" + part;
      it = m_keys.emplace(folded, std::move(k)).first;
    }
    key = &it->second;
  }
  return key;
}

bool CRegistryHive::DeleteTree(const std::string& path) {
  std::vector<std::string> parts;
  if (!SplitPath(path, parts) || parts.empty()) return false;
  std::string folded = FoldedPath(parts);
  auto it = m_keys.find(folded);
  if (it == m_keys.end()) return false;
  it = m_keys.erase(it);
  // Descendants sort after "folded\" but not necessarily right after the key itself.
  const std::string prefix = folded + "\\";
  // For example, "a-b" sorts between "a" and "a\b", because the hyphen is below the backslash.
  for (auto d = m_keys.lower_bound(prefix); d != m_keys.end() && d->first.rfind(prefix, 0) == 0;) {
    d = m_keys.erase(d);
  }
  return true;
}

// Returns the direct children's own names in folded order. A missing key and a childless one both
// give an empty list.
std::vector<std::string> CRegistryHive::SubKeys(const std::string& path) const {
  std::vector<std::string> out;
  std::vector<std::string> parts;
  if (!SplitPath(path, parts)) return out;
  std::string folded = FoldedPath(parts);
  if (!m_keys.count(folded)) return out;
  const std::string prefix = folded.empty() ? "" : folded + "\\";
  for (auto it = m_keys.lower_bound(prefix); it != m_keys.end(); ++it) {
    if (it->first.rfind(prefix, 0) != 0) break;
    if (it->first.size() == prefix.size()) continue;  // the root itself
    // Another backslash after the prefix means a deeper descendant: below "a", "a\b" counts and
    // "a\b\c" does not.
    if (it->first.find('\\', prefix.size()) != std::string::npos) continue;
    const std::string& p = it->second.path;
    size_t slash = p.rfind('\\');
    out.push_back(slash == std::string::npos ? p : p.substr(slash + 1));
  }
  return out;
}

// Comparing lengths first spares folding names that cannot match. The result points into
// key.values, so adding or deleting values can invalidate it.
const RegValue* CRegistryHive::FindValue(const Key& key, const std::string& name) {
  const std::string folded = Fold(name);
  for (const auto& [n, v] : key.values) {
    if (n.size() == name.size() && Fold(n) == folded) return &v;
  }
  return nullptr;
}

const RegValue* CRegistryHive::FindValue(const std::string& path, const std::string& name,
                                         RegValueType type) const {
  const Key* key = Find(path);
  const RegValue* value = key ? FindValue(*key, name) : nullptr;
  return value && value->type == type ? value : nullptr;
}

void CRegistryHive::SetDword(Key& key, const std::string& name, uint32_t value) {
  RegValue v;
  v.type = RegValueType::Dword;
  v.dword = value;
  SetValue(key, name, v);
}

void CRegistryHive::SetText(Key& key, const std::string& name, const std::string& value) {
  RegValue v;
  v.type = RegValueType::String;
  v.text = value;
  SetValue(key, name, v);
}

// A value that exists is replaced in place and keeps its position and the spelling of its name.
// Storing the same data again therefore leaves the serialised text unchanged, which lets Modify
// skip the write.
void CRegistryHive::SetValue(Key& key, const std::string& name, const RegValue& value) {
  const std::string folded = Fold(name);
  for (auto& [n, v] : key.values) {
    if (n.size() == name.size() && Fold(n) == folded) {
      v = value;
      return;
    }
  }
  key.values.emplace_back(name, value);
}

bool CRegistryHive::DeleteValue(Key& key, const std::string& name) {
  const std::string folded = Fold(name);
  for (auto it = key.values.begin(); it != key.values.end(); ++it) {
    if (it->first.size() == name.size() && Fold(it->first) == folded) {
      key.values.erase(it);
      return true;
    }
  }
  return false;
}

// Writes the escapes that ParseQuoted reads. A raw newline must not get through, since Parse cuts
// the text into lines before it looks at quotes. Bytes from 0x80 up pass unchanged.
std::string CRegistryHive::EscapeText(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 2);
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (u < 0x20 || u == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", u);
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out;
}

void CRegistryHive::AppendKey(std::string& out, const Key& key) {
  out += '[';
  // The path is written without escapes; SplitPath has kept out the control characters that would
  // break the header line.
  out += key.path;
  out += "]\n";
  for (const auto& [name, v] : key.values) {
    out += '"';
    out += EscapeText(name);
    out += "\"=";
    switch (v.type) {
      case RegValueType::String:
        out += '"';
        out += EscapeText(v.text);
        out += '"';
        break;
      case RegValueType::Dword: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
        out += buf;
        break;
      }
      case RegValueType::Binary: {
        out += "hex:";
        for (size_t i = 0; i < v.bytes.size(); ++i) {
          char buf[4];
          // The comma goes before each byte but the first, so none trails, which ParseValueData
          // would refuse.
          std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.bytes[i]);
          out += buf;
        }
        break;
      }
    }
    out += '\n';
  }
  out += '\n';
}

std::string CRegistryHive::Serialize(const std::string& hiveName) const {
  std::string out = "; ZLM registry hive " + hiveName + "\n\n";
  for (const auto& [folded, key] : m_keys) {
    // A root without values needs no section, because Parse creates the root anyway.
    if (folded.empty() && key.values.empty()) continue;
    AppendKey(out, key);
  }
  return out;
}

bool CRegistryHive::SerializeSubtree(const std::string& path, std::string& out) const {
  out.clear();
  std::vector<std::string> parts;
  if (!SplitPath(path, parts)) return false;
  const std::string folded = FoldedPath(parts);
  auto it = m_keys.find(folded);
  if (it == m_keys.end()) return false;
  if (!folded.empty() || !it->second.values.empty()) AppendKey(out, it->second);
  const std::string prefix = folded.empty() ? "" : folded + "\\";
  for (auto d = m_keys.lower_bound(prefix); d != m_keys.end(); ++d) {
    if (d->first.rfind(prefix, 0) != 0) break;
    // With an empty prefix the scan meets the root again, which was handled above.
    if (d->first.size() > prefix.size()) AppendKey(out, d->second);
  }
  return true;
}

size_t CRegistryHive::Parse(const std::string& text) {
  m_keys.clear();
  // Clearing removed the root too, and Create and Find count on it.
  m_keys[""] = Key{};
  size_t skipped = 0;
  Key* current = nullptr;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') continue;
    if (line[0] == '[') {
      current = nullptr;
      // Only the outer brackets are cut off, so a name may hold one itself: [A]B] names the key
      // A]B.
      if (line.size() >= 2 && line.back() == ']') current = Create(line.substr(1, line.size() - 2));
      if (!current) ++skipped;
      continue;
    }
    size_t pos = 0;
    std::string name;
    RegValue value;
    // The order matters: ParseQuoted moves pos past the name, and the tests after it read from
    // there.
    if (!current || !ParseQuoted(line, pos, name) || pos >= line.size() || line[pos] != '=' ||
        !ParseValueData(line.substr(pos + 1), value)) {
      ++skipped;
      continue;
    }
    // When a name occurs twice in a key, the later line wins.
    SetValue(*current, name, value);
  }
  return skipped;
}
