#include "messages/CVersionNumber.h"

#include "util/CXRRegistry.h"

namespace {
const char* const kBuildNumberDefault = "00000.00000";
}

CVersionNumber::CVersionNumber(const std::string& keyPath) : m_buildNumber(kBuildNumberDefault) {
  CXRRegistry key;
  key.Connect(RegHive::LocalMachine);
  if (!key.Open(keyPath)) return;
  key.ReadString("BUILD_NUMBER", m_buildNumber, kBuildNumberDefault);
  key.ReadDword("APPLICATION_VERSION", m_applicationVersion, 0);
}
