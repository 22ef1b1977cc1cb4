/*
 * Writes registry values with CRegistryKey and reads them back through CXRRegistry, to pin when a
 * read succeeds and when the caller's default is delivered instead. The second test covers how the
 * hive is chosen, by Connect or by an explicit argument to Open.
 */
#include "util/CXRRegistry.h"

#include <gtest/gtest.h>

namespace {

TEST(CXRRegistry, ReadsWithDefaults) {
  const std::string path = "SOFTWARE\\Tolvan\\Zudozerovozoz\\1.0";
  CRegistryKey writer;
  ASSERT_TRUE(writer.Create(RegHive::LocalMachine, path));
  ASSERT_TRUE(writer.WriteString("BUILD_NUMBER", "00123.00456"));
  ASSERT_TRUE(writer.WriteDword("APPLICATION_VERSION", 0x300));
  // These two values have the wrong type for the reads below, so they must count as failures just
  // like a missing name. The text "7" is not converted to a number.
  ASSERT_TRUE(writer.WriteDword("NotText", 7));
  ASSERT_TRUE(writer.WriteString("NotNumber", "7"));

  CXRRegistry reg;
  ASSERT_TRUE(reg.Connect(RegHive::LocalMachine));
  ASSERT_TRUE(reg.Open(path));
  std::string text;
  uint32_t number = 0;
  // The value was written as "BUILD_NUMBER", so this also shows that names are matched without
  // regard to case.
  EXPECT_TRUE(reg.ReadString("build_number", text, "00000.00000"));
  EXPECT_EQ(text, "00123.00456");
  EXPECT_TRUE(reg.ReadDword("APPLICATION_VERSION", number, 0));
  EXPECT_EQ(number, 0x300u);

  for (const char* name : {"Missing", "NotText"}) {
    // The old content proves that a failed read overwrites the output with the default rather than
    // leaving it alone.
    text = "stale";
    EXPECT_FALSE(reg.ReadString(name, text, "dflt")) << name;
    EXPECT_EQ(text, "dflt") << name;
  }
  for (const char* name : {"Missing", "NotNumber"}) {
    number = 99;
    EXPECT_FALSE(reg.ReadDword(name, number, 15)) << name;
    EXPECT_EQ(number, 15u) << name;
  }

  // A key that is not open gives the defaults.
  CXRRegistry closed;
  EXPECT_FALSE(closed.Open("SOFTWARE\\Tolvan\\NoSuchKey"));
  EXPECT_FALSE(closed.ReadString("BUILD_NUMBER", text, "00000.00000"));
  EXPECT_EQ(text, "00000.00000");
  EXPECT_FALSE(closed.ReadDword("APPLICATION_VERSION", number, 0));
  EXPECT_EQ(number, 0u);
}

TEST(CXRRegistry, ConnectChoosesTheHive) {
  CXRRegistry user;
  ASSERT_TRUE(user.Connect(RegHive::CurrentUser));
  ASSERT_TRUE(user.Create("SOFTWARE\\Tolvan\\UpdateIP"));
  ASSERT_TRUE(user.WriteString("Server", "10.1.2.3"));
  EXPECT_TRUE(RegKeyExists(RegHive::CurrentUser, "SOFTWARE\\Tolvan\\UpdateIP"));
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, "SOFTWARE\\Tolvan\\UpdateIP"));

  // An explicit hive overrides the connected one.
  CXRRegistry machine;
  std::string text;
  // No Connect was called on this object, and the key exists only under CurrentUser, so the short
  // form of Open does not find it.
  EXPECT_FALSE(machine.Open("SOFTWARE\\Tolvan\\UpdateIP"));
  EXPECT_TRUE(machine.Open(RegHive::CurrentUser, "SOFTWARE\\Tolvan\\UpdateIP"));
  EXPECT_TRUE(machine.ReadString("server", text, ""));
  EXPECT_EQ(text, "10.1.2.3");
}

}  // namespace
