#pragma once

// The program's build number and application version as the installation recorded them
// under a key of the machine hive ("BUILD_NUMBER", "APPLICATION_VERSION"); the defaults
// (the given build number, "00000.00000" without one, and 0) stand when the key or a value
// is missing.

#include <cstdint>
#include <string>

constexpr const char* kConsoleVersionKey = "SOFTWARE\\Tolvan\\Zudozerovozoz\\1.0";

class CVersionNumber {
 public:
  explicit CVersionNumber(const std::string& keyPath,
                          const std::string& defaultBuildNumber = "00000.00000");

  std::string GetBuildNumber() const { return m_buildNumber; }
  uint32_t GetApplicationVersion() const { return m_applicationVersion; }

 private:
  std::string m_buildNumber;
  uint32_t m_applicationVersion = 0;
};
