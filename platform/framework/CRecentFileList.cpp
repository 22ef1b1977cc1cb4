/*
 * Keeps a short list of distinct paths, newest first, and copies it to and from numbered registry
 * values. Reading and writing are separate calls, so changes last beyond the session only after
 * WriteList.
 */
#include "CRecentFileList.h"

#include "RegistryStore.h"

#include <algorithm>

namespace {
const char kSection[] = "\\Recent File List";
}

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  // Erasing first keeps paths unique: with size 4, adding c to a, b, c, d gives c, a, b, d.
  m_files.erase(std::remove(m_files.begin(), m_files.end(), path), m_files.end());
  m_files.insert(m_files.begin(), path);
  if (m_files.size() > m_size) m_files.resize(m_size);
}

void CRecentFileList::Remove(size_t index) {
  if (index < m_files.size()) m_files.erase(m_files.begin() + static_cast<long>(index));
}

// Missing, empty and repeated values are skipped and later ones move up. A key that cannot be
// opened leaves the list empty.
void CRecentFileList::ReadList(const std::string& profileKey) {
  m_files.clear();
  CRegistryKey key;
  if (profileKey.empty() || !key.Open(RegHive::CurrentUser, profileKey + kSection)) return;
  for (size_t i = 0; i < m_size; ++i) {
    std::string path;
    if (key.ReadString("File" + std::to_string(i + 1), path) && !path.empty() &&
        std::find(m_files.begin(), m_files.end(), path) == m_files.end())
      m_files.push_back(path);
  }
}

void CRecentFileList::WriteList(const std::string& profileKey) const {
  CRegistryKey key;
  if (profileKey.empty() || !key.Create(RegHive::CurrentUser, profileKey + kSection)) return;
  for (size_t i = 0; i < m_size; ++i) {
    const std::string name = "File" + std::to_string(i + 1);
    if (i < m_files.size())
      key.WriteString(name, m_files[i]);
    else
      key.DeleteValue(name);
  }
}

// Entry 1 with path "/x/R&D.tna" becomes "&2 R&&D.tna".
std::string CRecentFileList::MenuText(size_t index) const {
  if (index >= m_files.size()) return {};
  const std::string& path = m_files[index];
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A '&' in the name is shown, not taken as a mnemonic.
  std::string escaped;
  for (char c : name) {
    if (c == '&') escaped += '&';
    escaped += c;
  }
  std::string text = "&";
  text += std::to_string(index + 1);
  text += ' ';
  text += escaped;
  return text;
}
