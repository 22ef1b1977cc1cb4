#pragma once

// The most recently used files, newest first, kept in the profile as "File1".."FileN" of
// the section "Recent File List".

#include <string>
#include <vector>

class CRecentFileList {
 public:
  explicit CRecentFileList(size_t size = 4) : m_size(size) {}

  // Puts the path first (moving it when present) and drops the oldest beyond the size.
  void Add(const std::string& path);
  void Remove(size_t index);
  size_t GetSize() const { return m_size; }
  const std::vector<std::string>& Files() const { return m_files; }

  // The registry key (under HKEY_CURRENT_USER) of the profile; empty: not kept.
  void ReadList(const std::string& profileKey);
  void WriteList(const std::string& profileKey) const;

  // The menu text of entry i: "&1 name" with the file name only.
  std::string MenuText(size_t index) const;

 private:
  size_t m_size;
  std::vector<std::string> m_files;
};
