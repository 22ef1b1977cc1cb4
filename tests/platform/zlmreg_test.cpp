/*
 * Runs the built zlmreg tool and checks it against CRegistryKey, so that a value written through
 * one side is read back through the other. It also covers hive names in short, long and lower-case
 * form, and the exit codes of failing commands.
 */
#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

// Runs zlmreg through the shell; returns its exit code and standard output.
int RunTool(const std::string& args, std::string& out) {
  out.clear();
  // The line goes through a shell, so callers put key paths in single quotes to keep the
  // backslashes. Error output is dropped, which leaves in out just what the tool prints as its
  // result.
  FILE* p = popen((std::string(ZLMREG_PATH) + " " + args + " 2>/dev/null").c_str(), "r");
  if (!p) return -1;
  char buf[256];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  // A tool that was ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Zlmreg, SetsAndGetsValuesOfTheSameStore) {
  std::string out;
  ASSERT_EQ(RunTool("set HKCU 'SOFTWARE\\Tool\\Sub' Level dword 0x20", out), 0);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::CurrentUser, "SOFTWARE\\Tool\\Sub"));
  uint32_t level = 0;
  ASSERT_TRUE(key.ReadDword("Level", level));
  // The tool takes hexadecimal input, 0x20 = 32, and get prints the same value in decimal.
  EXPECT_EQ(level, 32u);

  ASSERT_TRUE(key.WriteString("Text", "quote \" and \\ here"));
  ASSERT_EQ(RunTool("get HKEY_CURRENT_USER 'software\\tool\\sub' TEXT", out), 0);
  EXPECT_EQ(out, "quote \" and \\ here\n");
  ASSERT_EQ(RunTool("get hkcu 'SOFTWARE\\Tool\\Sub' Level", out), 0);
  EXPECT_EQ(out, "32\n");

  // Failures say so in the exit code.
  EXPECT_NE(RunTool("get HKCU 'SOFTWARE\\Tool\\Sub' Missing", out), 0);
  EXPECT_NE(RunTool("get HKCU 'SOFTWARE\\NoSuchKey' Level", out), 0);
  // 4294967296 is 2^32, one more than a dword can hold. It must be refused and not stored as 0.
  EXPECT_NE(RunTool("set HKCU 'SOFTWARE\\Tool' X dword 4294967296", out), 0);
  EXPECT_NE(RunTool("set HKXX 'SOFTWARE\\Tool' X string y", out), 0);
  EXPECT_NE(RunTool("frobnicate", out), 0);
}

}  // namespace
