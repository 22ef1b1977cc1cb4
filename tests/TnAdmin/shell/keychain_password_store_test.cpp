// The secret store of remembered passwords without a desktop session: it answers at once
// that it is not there, and nothing is written anywhere.

#include "CKeychainPasswordStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(KeychainPasswordStore, WithoutASessionBusNothingIsStored) {
  const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const std::string previous = saved ? saved : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  CKeychainPasswordStore store;
  EXPECT_FALSE(store.IsAvailable());
  EXPECT_FALSE(store.Write(PasswordStoreKey("127.0.0.2", 26505, "admin"), "ABC"));
  std::string value = "unchanged";
  EXPECT_FALSE(store.Read(PasswordStoreKey("127.0.0.2", 26505, "admin"), value));
  EXPECT_EQ(value, "unchanged");
  EXPECT_FALSE(store.Remove(PasswordStoreKey("127.0.0.2", 26505, "admin")));
  if (saved) setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
}

TEST(KeychainPasswordStore, KeysNameAddressPortAndUser) {
  EXPECT_EQ(PasswordStoreKey("127.0.0.2", 26505, "admin"), "zlm:127.0.0.2:26505:admin");
  EXPECT_NE(PasswordStoreKey("127.0.0.2", 26505, "admin"),
            PasswordStoreKey("127.0.0.2", 26506, "admin"));
}
