/*
 * Reads both values once, at construction, so later changes to the registry key are not seen by an
 * existing object.
 */
#include "messages/CVersionNumber.h"

#include "util/CXRRegistry.h"

CVersionNumber::CVersionNumber(const std::string& keyPath, const std::string& defaultBuildNumber)
    : m_buildNumber(defaultBuildNumber) {
  CXRRegistry key;
  key.Connect(RegHive::LocalMachine);
  if (!key.Open(keyPath)) return;
  key.ReadString("BUILD_NUMBER", m_buildNumber, defaultBuildNumber);
  key.ReadDword("APPLICATION_VERSION", m_applicationVersion, 0);
}
