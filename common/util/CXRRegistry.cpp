/*
 * Adds a remembered hive and default values to the base registry key.
 */
#include "util/CXRRegistry.h"

bool CXRRegistry::Connect(RegHive hive) {
  // A key opened earlier is closed first, so the caller must open one again after Connect.
  Close();
  m_connected = hive;
  return true;
}

bool CXRRegistry::ReadString(const std::string& name, std::string& out,
                             const std::string& defaultValue) const {
  if (CRegistryKey::ReadString(name, out)) return true;
  out = defaultValue;
  return false;
}

bool CXRRegistry::ReadDword(const std::string& name, uint32_t& out, uint32_t defaultValue) const {
  if (CRegistryKey::ReadDword(name, out)) return true;
  out = defaultValue;
  return false;
}
