/*
 * Keeps a workspace as an in-memory key tree and moves that tree to or from a text file or the
 * current user's registry, as m_registryMode decides. Saving lets the frame write its windows into
 * the tree, adds the settings, then stores it. Opening reads the whole tree and checks for its
 * root key before anything is applied, then restores windows first and settings second. Sheet
 * positions and custom properties live in two maps between these calls, and loading merges into
 * them. A successful save or open also sets the current name and moves it to the front of the
 * recent list.
 */
#include "CAdminWorkspaceManager.h"

#include "WindowMessages.h"
#include "AtomicFile.h"
#include "util/NumberArgument.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Saving and loading both build their paths from these names, so changing one leaves that section
// of already stored workspaces unread.
constexpr const char* kWdi = "WDI Settings";
constexpr const char* kSheets = "Property Sheets\\Window Positions";
constexpr const char* kScreen = "Screen Mode Settings";
constexpr const char* kCustom = "Customize Properties";

// An empty side adds no backslash, which lets a copy that starts at the hive's top level pass an
// empty path.
std::string Join(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + "\\" + b;
}

std::string Section(const char* name) { return Join(CAdminWorkspaceManager::kRoot, name); }

bool ReadDwordValue(const CRegistryHive& hive, const std::string& path, const char* name,
                    uint32_t& out) {
  const RegValue* value = hive.FindValue(path, name, RegValueType::Dword);
  if (value) out = value->dword;
  return value != nullptr;
}

// A registry-mode name is one key: backslashes would nest it.
std::string KeyName(std::string name) {
  // Writing and reading both apply this, so a name such as "a\b" is stored and found again as
  // "a_b".
  std::replace(name.begin(), name.end(), '\\', '_');
  return name;
}

void CopyKeyFromRegistry(const std::string& regPath, CRegistryHive& hive,
                         const std::string& hivePath, int depth) {
  // Bounds the recursion: the starting key is depth 0, and keys below depth 32 are left out.
  if (depth > 32) return;
  CRegistryKey key;
  if (!key.Open(RegHive::CurrentUser, regPath)) return;
  CRegistryHive::Key* target = hive.Create(hivePath);
  if (!target) return;
  // All values go in through target before the recursion creates further keys, so the pointer is
  // not used after the hive has grown.
  for (const std::string& name : key.ValueNames()) {
    RegValue value;
    if (key.ReadValue(name, value)) CRegistryHive::SetValue(*target, name, value);
  }
  for (const std::string& sub : key.SubKeys())
    CopyKeyFromRegistry(regPath + "\\" + sub, hive, Join(hivePath, sub), depth + 1);
}

// Rebuilds flat property names from nested keys, the reverse of the split in SaveSettings: value
// "Width" in subkey "Grid" becomes "Grid\Width". Values directly in the starting section get no
// prefix.
void ReadCustomSection(const CRegistryHive& hive, const std::string& path,
                       const std::string& prefix, std::map<std::string, std::string>& out,
                       int depth) {
  if (depth > 32) return;
  if (const CRegistryHive::Key* key = hive.Find(path)) {
    for (const auto& [name, value] : key->values) {
      if (value.type != RegValueType::String) continue;
      // An overlong entry is skipped alone and the rest of the key is still read. The name limit
      // applies to the value's own name, without the prefix.
      if (name.size() > CAdminWorkspaceManager::kMaxNameLength ||
          value.text.size() > CAdminWorkspaceManager::kMaxValueLength)
        continue;
      out[prefix + name] = value.text;
    }
  }
  for (const std::string& sub : hive.SubKeys(path))
    ReadCustomSection(hive, Join(path, sub), prefix + sub + "\\", out, depth + 1);
}

}  // namespace

CAdminWorkspaceManager::CAdminWorkspaceManager(std::string profileKey, bool registryMode,
                                               IWorkspaceFrame* frame)
    : m_profileKey(std::move(profileKey)), m_registryMode(registryMode), m_frame(frame) {}

void CAdminWorkspaceManager::SetRegistryMode(bool registryMode) {
  // The current name is a file path in one mode and a registry name in the other, so it does not
  // outlive a switch.
  if (registryMode != m_registryMode) m_current.clear();
  m_registryMode = registryMode;
}

void CAdminWorkspaceManager::BuildTree(CRegistryHive& hive) {
  // Both readers refuse a tree without this key, so it is made even when there is no frame.
  hive.Create(kRoot);
  if (m_frame) m_frame->SaveWindows(hive, kRoot);
  SaveSettings(hive);
}

void CAdminWorkspaceManager::ApplyTree(const CRegistryHive& hive) {
  if (m_frame) {
    // Windows come back before LoadSettings, whose closing message to the frame's descendants can
    // then reach them.
    m_frame->RestoreWindows(hive, kRoot, m_pendingServerAddress);
    m_frame->AfterPlacementRestored();
  }
  LoadSettings(hive);
}

void CAdminWorkspaceManager::SaveSettings(CRegistryHive& hive) {
  // 1. Workbook options.
  if (m_frame && m_frame->IsWorkbook()) {
    CRegistryHive::Key* wdi = hive.Create(Section(kWdi));
    CRegistryHive::SetDword(*wdi, "Workbook Mode", m_frame->WorkbookMode() ? 1 : 0);
    CRegistryHive::SetDword(*wdi, "Show Icons", m_frame->ShowIcons() ? 1 : 0);
  }
  // 2-3. Property sheet positions.
  if (m_savePlacements) m_savePlacements();
  CRegistryHive::Key* sheets = hive.Create(Section(kSheets));
  for (const auto& [name, pos] : m_sheetPositions) {
    // Packs y into the high and x into the low 16 bits: (-8, 100) gives 0x0064FFF8. Without the
    // mask, the sign bits of a negative x would overwrite y. Only coordinates from -32768 to 32767
    // survive the round trip.
    const uint32_t packed =
        (static_cast<uint32_t>(pos.second) << 16) | (static_cast<uint32_t>(pos.first) & 0xFFFF);
    CRegistryHive::SetDword(*sheets, name, packed);
  }
  // 4. Screen mode.
  if (m_frame) {
    hive.Create(Section(kScreen));
    m_frame->SaveScreenMode(hive, Section(kScreen));
  }
  // 5. Views put their settings into the custom properties now.
  if (m_frame) m_frame->SendToDescendants(WM_WORKSPACE_SAVING);
  // 6. Custom properties: the part of a key before its first backslash names a section.
  hive.Create(Section(kCustom));
  for (const auto& [key, value] : m_custom) {
    // For "Grid\Columns\Width" the loop descends to section Grid\Columns and leaves "Width" as the
    // value name. Empty parts are skipped, so a doubled backslash adds no level.
    std::string section = Section(kCustom);
    std::string rest = key;
    size_t slash;
    while ((slash = rest.find('\\')) != std::string::npos) {
      if (slash > 0) section = Join(section, rest.substr(0, slash));
      rest = rest.substr(slash + 1);
    }
    if (CRegistryHive::Key* target = hive.Create(section))
      CRegistryHive::SetText(*target, rest, value);
  }
}

void CAdminWorkspaceManager::LoadSettings(const CRegistryHive& hive) {
  // 1. Workbook options, each only when present.
  if (m_frame && m_frame->IsWorkbook() && hive.Find(Section(kWdi))) {
    uint32_t v = 0;
    if (ReadDwordValue(hive, Section(kWdi), "Workbook Mode", v)) m_frame->SetWorkbookMode(v != 0);
    if (ReadDwordValue(hive, Section(kWdi), "Show Icons", v)) m_frame->SetShowIcons(v != 0);
  }
  // 2. Sheet positions.
  if (const CRegistryHive::Key* sheets = hive.Find(Section(kSheets))) {
    // Sheets the workspace does not mention keep the positions already in the map.
    for (const auto& [name, value] : sheets->values) {
      if (name.empty() || name.size() > kMaxNameLength || value.type != RegValueType::Dword)
        continue;
      // The int16_t cast brings the sign back: 0xFFF8 becomes -8 again, not 65528.
      const int x = static_cast<int16_t>(value.dword & 0xFFFF);
      const int y = static_cast<int16_t>(value.dword >> 16);
      m_sheetPositions[name] = {x, y};
    }
  }
  // 3. Open sheets move to their positions.
  if (m_restorePlacements) m_restorePlacements();
  // 4. Screen mode.
  if (m_frame && hive.Find(Section(kScreen))) m_frame->LoadScreenMode(hive, Section(kScreen));
  // 5. Custom properties; entries missing from the workspace keep their values.
  if (hive.Find(Section(kCustom))) ReadCustomSection(hive, Section(kCustom), "", m_custom, 0);
  // 6. Views read their settings.
  if (m_frame) m_frame->SendToDescendants(WM_WORKSPACE_LOADED);
}

std::string CAdminWorkspaceManager::TreeToText(const CRegistryHive& hive) {
  return hive.Serialize("Zudozerovozoz Workspace");
}

bool CAdminWorkspaceManager::TreeFromText(const std::string& text, CRegistryHive& hive) {
  if (text.size() > kMaxFileSize) return false;
  hive.Parse(text);
  // The root key decides whether the text was a workspace; nothing is taken from Parse itself.
  return hive.Find(kRoot) != nullptr;
}

bool CAdminWorkspaceManager::WriteRegistry(const std::string& name, const CRegistryHive& hive) {
  const std::string base = m_profileKey + "\\" + kStoreKey + "\\" + KeyName(name);
  return RegWriteTree(RegHive::CurrentUser, base, hive, true);
}

bool CAdminWorkspaceManager::ReadRegistry(const std::string& name, CRegistryHive& hive) const {
  const std::string base = m_profileKey + "\\" + kStoreKey + "\\" + KeyName(name);
  if (!RegKeyExists(RegHive::CurrentUser, base)) return false;
  // The empty target path puts the stored subkeys at the hive's top level, where kRoot is looked
  // up.
  CopyKeyFromRegistry(base, hive, "", 0);
  return hive.Find(kRoot) != nullptr;
}

bool CAdminWorkspaceManager::SaveWorkspace(const std::string& name) {
  if (name.empty()) return false;
  // Saving asks about modified documents; it never saves or names documents itself.
  if (m_saveAllModified && !m_saveAllModified()) return false;
  CRegistryHive hive;
  BuildTree(hive);
  bool ok;
  if (m_registryMode) {
    ok = WriteRegistry(name, hive);
  } else {
    const std::string text = TreeToText(hive);
    std::string error;
    ok = WriteFileAtomically(name, std::vector<uint8_t>(text.begin(), text.end()), 0644, error);
  }
  if (!ok) return false;
  // Reached only after a successful write, so a refused or failed save leaves the current name and
  // recent list alone.
  m_current = name;
  AddRecent(name);
  return true;
}

bool CAdminWorkspaceManager::OpenWorkspace(const std::string& name) {
  if (name.empty()) return false;
  CRegistryHive hive;
  if (m_registryMode) {
    if (!ReadRegistry(name, hive)) return false;
  } else {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::string text;
    // One byte over the limit is asked for, so an oversized file yields text that TreeFromText
    // refuses instead of a cut-off text that could pass as complete.
    text.resize(kMaxFileSize + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (!TreeFromText(text, hive)) return false;
  }
  ApplyTree(hive);
  // Cleared only after a successful open; a failed one returns earlier and keeps the address for
  // the next attempt.
  m_pendingServerAddress.clear();
  m_current = name;
  AddRecent(name);
  return true;
}

bool CAdminWorkspaceManager::OpenLastWorkspace() {
  const std::vector<std::string> recent = RecentWorkspaces();
  // Only the newest entry is tried; if it fails to open, the older ones are not.
  return !recent.empty() && OpenWorkspace(recent.front());
}

std::string CAdminWorkspaceManager::RecentKey() const {
  // Each mode has its own list, so file paths and registry names do not mix.
  return m_profileKey + "\\" + kRecentKey + (m_registryMode ? "\\Registry" : "\\Files");
}

std::vector<std::string> CAdminWorkspaceManager::RecentWorkspaces() const {
  std::vector<std::string> out;
  CRegistryKey key;
  if (!key.Open(RegHive::CurrentUser, RecentKey())) return out;
  // Missing or empty slots are skipped, so the result has no gaps even if the stored numbering
  // does.
  for (int i = 1; i <= 4; ++i) {
    std::string name;
    if (key.ReadString("Workspace" + std::to_string(i), name) && !name.empty()) out.push_back(name);
  }
  return out;
}

void CAdminWorkspaceManager::AddRecent(const std::string& name) {
  std::vector<std::string> list = RecentWorkspaces();
  // Removing the name first keeps it from appearing twice: adding C to A, B, C, D gives C, A, B,
  // D, while adding E gives E, A, B, C and drops D.
  list.erase(std::remove(list.begin(), list.end(), name), list.end());
  list.insert(list.begin(), name);
  if (list.size() > 4) list.resize(4);
  CRegistryKey key;
  if (!key.Create(RegHive::CurrentUser, RecentKey())) return;
  // Goes over all four slots, not just the filled ones, so that an entry which moved up does not
  // also remain in its old slot.
  for (size_t i = 0; i < 4; ++i) {
    const std::string value = "Workspace" + std::to_string(i + 1);
    if (i < list.size())
      key.WriteString(value, list[i]);
    else
      key.DeleteValue(value);
  }
}

std::vector<std::string> CAdminWorkspaceManager::RegistryWorkspaces() const {
  CRegistryKey key;
  if (!key.Open(RegHive::CurrentUser, m_profileKey + "\\" + kStoreKey)) return {};
  // These are the names after KeyName; they hold no backslash, so passing one to OpenWorkspace
  // leads to the same key.
  return key.SubKeys();
}

void CAdminWorkspaceManager::SetIntProperty(const std::string& key, int value) {
  // Numbers are kept as text because the custom section is written as strings and
  // ReadCustomSection ignores other types.
  m_custom[key] = std::to_string(value);
}

void CAdminWorkspaceManager::SetStringProperty(const std::string& key, const std::string& value) {
  m_custom[key] = value;
}

bool CAdminWorkspaceManager::GetIntProperty(const std::string& key, int& value,
                                            int defaultValue) const {
  auto it = m_custom.find(key);
  if (it == m_custom.end()) {
    value = defaultValue;
    return false;
  }
  // The file may be edited by hand: a value that is not a whole number counts as missing.
  int64_t parsed = 0;
  // The limits are those of a 32-bit int, so the narrowing below keeps the value.
  if (!ParseWholeNumber(it->second, INT32_MIN, INT32_MAX, parsed)) {
    value = defaultValue;
    return false;
  }
  value = int(parsed);
  return true;
}

bool CAdminWorkspaceManager::GetStringProperty(const std::string& key, std::string& value,
                                               const std::string& defaultValue) const {
  auto it = m_custom.find(key);
  if (it == m_custom.end()) {
    value = defaultValue;
    return false;
  }
  // An entry with empty text counts as present: the caller gets the empty text and true, not the
  // default.
  value = it->second;
  return true;
}
