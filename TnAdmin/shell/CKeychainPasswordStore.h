#pragma once

// Remembered server passwords in the desktop secret store (Secret Service through
// QtKeychain), never in a plain file: the library's file fallback stays off. Without a
// desktop session the store reports itself unavailable at once, and the document keeps
// remembered passwords in memory only. GUI thread; each request waits at most a few seconds.

#include "IPasswordStore.h"

#include <optional>

class CKeychainPasswordStore : public IPasswordStore {
 public:
  static constexpr const char* kService = "TnAdmin ZLM servers";

  bool IsAvailable() override;
  bool Read(const std::string& key, std::string& scrambled) override;
  bool Write(const std::string& key, const std::string& scrambled) override;
  bool Remove(const std::string& key) override;

 private:
  std::optional<bool> m_available;
};
