#pragma once

// Where remembered server passwords live: the desktop secret store in the console, a fake in
// tests. Keys name the server address, port and user; values are scrambled passwords. A
// store that does not answer (no desktop session) reports it, and the document then keeps
// remembered passwords in memory only.

#include <string>

class IPasswordStore {
 public:
  virtual ~IPasswordStore() = default;
  // Whether a store answers at all.
  virtual bool IsAvailable() = 0;
  // False when nothing is stored under the key or the store does not answer.
  virtual bool Read(const std::string& key, std::string& scrambled) = 0;
  virtual bool Write(const std::string& key, const std::string& scrambled) = 0;
  virtual bool Remove(const std::string& key) = 0;
};

// The key of a server's remembered password.
std::string PasswordStoreKey(const std::string& address, unsigned port, const std::string& user);
