#pragma once

#include <cstdint>
#include <string>

// One trace module of the registry mirror.
struct DebugModule {
  std::string componentName;
  std::string moduleName;
  uint32_t moduleType = 0;  // 0: not read
  std::string keyPath;      // below HKEY_LOCAL_MACHINE
  int32_t debugLevel = 0;   // as read, afterwards the level last applied
};

// ModuleType values of the mirror.
enum DebugModuleType : uint32_t {
  MODULE_EXE = 1,
  MODULE_DLL = 2,
  MODULE_LIB = 3,
  MODULE_DRV = 4,
  MODULE_TSP = 5,
};
