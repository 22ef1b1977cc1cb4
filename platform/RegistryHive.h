#pragma once

// The contents of one hive in memory, and its text form:
//
//   ; comment
//   [SOFTWARE\Tolvan\UpdateIP]
//   "Server"="10.0.0.1"
//   "Client"=dword:0a00000b
//   "Blob"=hex:01,02,ff
//
// Texts escape \\, \", \n, \r, \t and other control bytes as \xHH, so any byte string
// survives. A line that cannot be read is skipped; a broken section header also drops the
// values after it up to the next good header, so they do not land in the wrong key.
// Paths and names compare with ASCII case folding and keep the case they were created with.

#include "RegistryStore.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class CRegistryHive {
 public:
  struct Key {
    std::string path;                                      // as created, components joined with '\'
    std::vector<std::pair<std::string, RegValue>> values;  // in creation order
  };

  CRegistryHive();

  // Replaces the contents with the parsed text; returns the number of lines skipped.
  size_t Parse(const std::string& text);
  // The whole hive as text (a header comment naming the hive first).
  std::string Serialize(const std::string& hiveName) const;
  // The key and its subtree as text; false when the key does not exist.
  bool SerializeSubtree(const std::string& path, std::string& out) const;

  // Splits a path on '\', dropping empty components; false when a component holds a
  // control character (such names cannot be written as a section header).
  static bool SplitPath(const std::string& path, std::vector<std::string>& parts);
  static std::string Fold(const std::string& s);

  const Key* Find(const std::string& path) const;
  Key* Find(const std::string& path);
  // Creates the key and its missing ancestors; existing components keep their case.
  Key* Create(const std::string& path);
  // Removes the key and its subtree; false when it does not exist or is the root.
  bool DeleteTree(const std::string& path);
  std::vector<std::string> SubKeys(const std::string& path) const;

  static const RegValue* FindValue(const Key& key, const std::string& name);
  // The value below `path` when it exists and is of `type`; null otherwise.
  const RegValue* FindValue(const std::string& path, const std::string& name,
                            RegValueType type) const;
  static void SetValue(Key& key, const std::string& name, const RegValue& value);
  static void SetDword(Key& key, const std::string& name, uint32_t value);
  static void SetText(Key& key, const std::string& name, const std::string& value);
  static bool DeleteValue(Key& key, const std::string& name);

  static std::string EscapeText(const std::string& s);

 private:
  static void AppendKey(std::string& out, const Key& key);
  // Folded path -> key; the root key has the empty path and always exists.
  std::map<std::string, Key> m_keys;
};
