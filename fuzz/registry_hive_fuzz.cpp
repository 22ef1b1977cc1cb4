// Hive files may be edited by hand: any text must parse without harm, and what we write
// must read back exactly.
#include "RegistryHive.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CRegistryHive first;
  first.Parse(std::string(reinterpret_cast<const char*>(data), size));
  const std::string written = first.Serialize("HKEY_LOCAL_MACHINE");
  CRegistryHive second;
  if (second.Parse(written) != 0) std::abort();
  if (second.Serialize("HKEY_LOCAL_MACHINE") != written) std::abort();
  return 0;
}
