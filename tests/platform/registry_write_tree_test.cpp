// Writing a whole tree of keys and values into the store in one change.

#include "RegistryHive.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

namespace {

// The first write must merge and the second must replace. The key Old, which is not in the tree,
// tells them apart: it outlives the call with false and is gone after the call with true.
TEST(RegistryWriteTree, WritesEveryKeyAndReplacesOnlyWhenAsked) {
  const std::string base = "Software\\TreeTest";
  // Old has to come from this run, so whatever an aborted run left under base goes first.
  RegDeleteKeyTree(RegHive::CurrentUser, base);
  CRegistryKey old;
  ASSERT_TRUE(old.Create(RegHive::CurrentUser, base + "\\Old"));
  ASSERT_TRUE(old.WriteDword("Kept", 1));

  CRegistryHive tree;
  RegValue text;
  text.text = "a/b\\c";
  // Both the value's name and its text contain slashes of both kinds. They must come back
  // unchanged and not be taken for key separators.
  CRegistryHive::SetValue(*tree.Create("One\\Two"), "Name/With\\Slashes", text);
  // An empty path is the root of the tree, which lands on base itself, and an empty name is that
  // key's unnamed value.
  CRegistryHive::SetValue(*tree.Create(""), "", text);
  ASSERT_TRUE(RegWriteTree(RegHive::CurrentUser, base, tree, false));

  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::CurrentUser, base + "\\One\\Two"));
  std::string value;
  EXPECT_TRUE(key.ReadString("Name/With\\Slashes", value));
  EXPECT_EQ(value, "a/b\\c");
  ASSERT_TRUE(key.Open(RegHive::CurrentUser, base));
  EXPECT_TRUE(key.ReadString("", value));
  EXPECT_TRUE(RegKeyExists(RegHive::CurrentUser, base + "\\Old"));

  ASSERT_TRUE(RegWriteTree(RegHive::CurrentUser, base, tree, true));
  EXPECT_FALSE(RegKeyExists(RegHive::CurrentUser, base + "\\Old"));
  EXPECT_TRUE(RegKeyExists(RegHive::CurrentUser, base + "\\One\\Two"));
  RegDeleteKeyTree(RegHive::CurrentUser, base);
}

}  // namespace
