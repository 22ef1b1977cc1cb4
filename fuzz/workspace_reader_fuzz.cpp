// The workspace reader on outside input: a ".tnw" file's text parsed into the tree and
// the console's sections read from it (sheet positions, custom properties).

#include "CAdminWorkspaceManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CRegistryHive hive;
  if (!CAdminWorkspaceManager::TreeFromText(text, hive)) return 0;
  CAdminWorkspaceManager manager("Software\\Fuzz", false, nullptr);
  manager.ApplyTree(hive);
  int value = 0;
  manager.GetIntProperty("Main View Options\\Column Headers", value, 0);
  CRegistryHive again;
  manager.BuildTree(again);
  CAdminWorkspaceManager::TreeToText(again);
  return 0;
}
