/*
 * Returns copies of a text kept in a mutex-guarded cache, which the first Get after start or
 * ResetCache fills from the registry or, failing that, from the default.
 */
#include "scrambler/ScramblerPassphrase.h"

#include "RegistryStore.h"

#include <mutex>
#include <optional>

namespace {
std::mutex g_lock;
std::optional<std::string> g_cached;
}  // namespace

const std::string& ScramblerPassphrase::Default() {
  static const std::string text = "Zq7vT0lw#";
  return text;
}

std::string ScramblerPassphrase::Get() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_cached) {
    std::string text;
    CRegistryKey key;
    if (!key.Open(RegHive::LocalMachine, kKeyPath) || !key.ReadString(kValueName, text) ||
        text.empty()) {
      text = Default();
    }
    // A fallback is cached too, so a value set later goes unseen until ResetCache.
    g_cached = std::move(text);
  }
  return *g_cached;
}

void ScramblerPassphrase::ResetCache() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_cached.reset();
}
