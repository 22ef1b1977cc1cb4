#pragma once

// The fixed text that follows each scrambled text's own tail in its passphrase. Every party
// (console, agent, service, server) must use the same text, so it is a machine setting:
// HKEY_LOCAL_MACHINE "SOFTWARE\Tolvan\SharedKeys" value "ScramblerPassphrase" (a string),
// with the compiled-in default when the value is missing or empty. Read once and cached.

#include <string>

class ScramblerPassphrase {
 public:
  static constexpr const char* kKeyPath = "SOFTWARE\\Tolvan\\SharedKeys";
  static constexpr const char* kValueName = "ScramblerPassphrase";
  static const std::string& Default();

  // The fixed text in force (a copy: the cache may be reset by another thread).
  static std::string Get();
  // Forgets the cached text so that the next Get reads the setting again.
  static void ResetCache();
};
