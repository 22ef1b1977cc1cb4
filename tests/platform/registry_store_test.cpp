/*
 * Checks a registry kept in text files, one per hive, through keys, whole-hive functions and the
 * parser. Most tests write through a key and read back through another key or from a fresh parse
 * of the file, which tells what was saved from what is merely cached. The hives live under the
 * directory named by ZLM_REGISTRY_ROOT and are shared by the tests, so each test works below key
 * names of its own. The last two tests write from several processes and threads at once.
 */
#include "RegistryHive.h"
#include "RegistryStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The hive as a fresh process would see it: parsed from the file, not from this process's cache.
CRegistryHive FromDisk(RegHive hive) {
  CRegistryHive h;
  // Zero is expected because the callers use this after the store itself has written the file.
  EXPECT_EQ(h.Parse(ReadText(RegHiveFilePath(hive))), 0u);
  return h;
}

RegValue Str(const std::string& s) {
  RegValue v;
  v.type = RegValueType::String;
  v.text = s;
  return v;
}

// The bytes alone would not do: the text "ab" has the raw bytes 'a', 'b', 0, the same as a binary
// value made of those three.
bool Same(const RegValue& a, const RegValue& b) { return a.type == b.type && a.Raw() == b.Raw(); }

TEST(RegistryStore, KeysAndValuesMatchWithoutCaseAndKeepCreatedCase) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::CurrentUser, "SOFTWARE\\Tolvan\\UpdateIP"));
  ASSERT_TRUE(key.WriteString("Server", "10.0.0.1"));

  CRegistryKey other;
  ASSERT_TRUE(other.Open(RegHive::CurrentUser, "software\\TOLVAN\\updateip"));
  // The path is reported as it was created and not as it was asked for.
  EXPECT_EQ(other.Path(), "SOFTWARE\\Tolvan\\UpdateIP");
  std::string text;
  ASSERT_TRUE(other.ReadString("SERVER", text));
  EXPECT_EQ(text, "10.0.0.1");

  // Writing under another case replaces the value and keeps its first name.
  ASSERT_TRUE(other.WriteString("server", "10.0.0.2"));
  // Read through the first key object, which must see what the other one wrote.
  EXPECT_EQ(key.ValueNames(), std::vector<std::string>{"Server"});
  ASSERT_TRUE(key.ReadString("Server", text));
  EXPECT_EQ(text, "10.0.0.2");

  // A new subkey below a differently-cased path joins the existing keys.
  CRegistryKey child;
  ASSERT_TRUE(child.Create(RegHive::CurrentUser, "software\\tolvan\\NewOne"));
  EXPECT_EQ(child.Path(), "SOFTWARE\\Tolvan\\NewOne");
  CRegistryKey tolvan;
  ASSERT_TRUE(tolvan.Open(RegHive::CurrentUser, "Software\\Tolvan"));
  // NewOne was created after UpdateIP but is listed first, so subkeys come in sorted order.
  EXPECT_EQ(tolvan.SubKeys(), (std::vector<std::string>{"NewOne", "UpdateIP"}));
}

TEST(RegistryStore, OddBackslashesAreTolerated) {
  CRegistryKey key;
  // In the literal each pair is one backslash. The leading, doubled and trailing ones are dropped,
  // leaving three parts.
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "\\SOFTWARE\\\\Slashes\\Key\\"));
  EXPECT_EQ(key.Path(), "SOFTWARE\\Slashes\\Key");
  EXPECT_TRUE(RegKeyExists(RegHive::LocalMachine, "SOFTWARE\\Slashes\\Key"));
  EXPECT_TRUE(RegKeyExists(RegHive::LocalMachine, "software\\\\slashes\\\\key\\\\"));
  // A name that is just the beginning of an existing one does not match.
  EXPECT_FALSE(RegKeyExists(RegHive::LocalMachine, "SOFTWARE\\Slashes\\Ke"));
  CRegistryKey missing;
  EXPECT_FALSE(missing.Open(RegHive::LocalMachine, "SOFTWARE\\Slashes\\Nope"));
  std::string s;
  // After a failed Open the object refers to no key, and reading and writing report failure.
  EXPECT_FALSE(missing.ReadString("x", s));
  EXPECT_FALSE(missing.WriteString("x", "y"));
}

TEST(RegistryStore, EveryValueTypeRoundTripsThroughTheFile) {
  const std::string path = "SOFTWARE\\RoundTrip";
  struct Case {
    std::string name;
    RegValue value;
  };
  std::vector<Case> cases;
  // The texts hold what a line-based file has to escape: quotes, backslashes, line ends and
  // control characters. The one with a zero inside is given its length of 12, since it would
  // otherwise end after "nul".
  for (const std::string& s :
       {std::string(""), std::string("plain"), std::string("say \"hi\""),
        std::string("C:\\dir\\file.txt\\"), std::string("line1\nline2\r\n\tend"),
        std::string("Grüße, 日本語 ✓"), std::string("nul\0inside\x01\x7f", 12),
        std::string("ends with backslash\\"), std::string("\\\"\\n literal")}) {
    // The running number keeps the names unique: s0 to s8 here, then d9 to d12 and b13 to b15.
    cases.push_back({"s" + std::to_string(cases.size()), Str(s)});
  }
  // The last two have the top bit set and would show a signed conversion on the way.
  for (uint32_t d : {0u, 10u, 0x80000000u, 0xffffffffu}) {
    RegValue v;
    v.type = RegValueType::Dword;
    v.dword = d;
    cases.push_back({"d" + std::to_string(cases.size()), v});
  }
  for (const std::vector<uint8_t>& b : {std::vector<uint8_t>{}, std::vector<uint8_t>{0x00},
                                        std::vector<uint8_t>{0x01, 0x02, 0xab, 0xff, 0x0a}}) {
    RegValue v;
    v.type = RegValueType::Binary;
    v.bytes = b;
    cases.push_back({"b" + std::to_string(cases.size()), v});
  }
  // Value names need the same care as texts.
  cases.push_back({"name \"with\" \\ and\nnewline", Str("odd name")});
  cases.push_back({"", Str("default value")});

  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, path));
  for (const auto& c : cases) ASSERT_TRUE(key.WriteValue(c.name, c.value)) << c.name;

  // Each value is checked twice below: as parsed from the file, which tests the written form, and
  // through the key that wrote it.
  CRegistryHive disk = FromDisk(RegHive::LocalMachine);
  const CRegistryHive::Key* k = disk.Find(path);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(k->values.size(), cases.size());
  for (const auto& c : cases) {
    const RegValue* v = CRegistryHive::FindValue(*k, c.name);
    ASSERT_NE(v, nullptr) << c.name;
    EXPECT_TRUE(Same(*v, c.value)) << c.name;
    RegValue viaKey;
    ASSERT_TRUE(key.ReadValue(c.name, viaKey));
    EXPECT_TRUE(Same(viaKey, c.value)) << c.name;
  }
  // The file stays one line per value.
  std::string exported;
  ASSERT_TRUE(RegExportKey(RegHive::LocalMachine, path, exported));
  // One line for the key header, one for each of the 18 values and one more line end, 20 in all. A
  // line end written raw inside a text or name would raise the count.
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 1 + cases.size() + 1);
}

TEST(RegistryStore, TypedReadsAndRawBytes) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "SOFTWARE\\Typed"));
  ASSERT_TRUE(key.WriteDword("Number", 0x0a0b0c0d));
  ASSERT_TRUE(key.WriteString("Text", "ab"));
  ASSERT_TRUE(key.WriteBinary("Blob", {1, 2}));
  std::string s;
  uint32_t d = 0;
  std::vector<uint8_t> b;
  // Typed reads do not convert. A value of another type counts as a failure, even though it
  // exists.
  EXPECT_FALSE(key.ReadString("Number", s));
  EXPECT_FALSE(key.ReadDword("Text", d));
  EXPECT_FALSE(key.ReadBinary("Text", b));
  EXPECT_TRUE(key.ReadDword("number", d));
  EXPECT_EQ(d, 0x0a0b0c0du);
  RegValue v;
  ASSERT_TRUE(key.ReadValue("Number", v));
  // The lowest byte comes first in the raw form of a number, whatever the machine's own byte
  // order.
  EXPECT_EQ(v.Raw(), (std::vector<uint8_t>{0x0d, 0x0c, 0x0b, 0x0a}));
  ASSERT_TRUE(key.ReadValue("Text", v));
  // The raw form of a text includes its closing zero.
  EXPECT_EQ(v.Raw(), (std::vector<uint8_t>{'a', 'b', 0}));
  ASSERT_TRUE(key.ReadBinary("Blob", b));
  EXPECT_EQ(b, (std::vector<uint8_t>{1, 2}));
  // A value changes its type when written with another one.
  ASSERT_TRUE(key.WriteString("Number", "now text"));
  EXPECT_FALSE(key.ReadDword("Number", d));
}

TEST(RegistryStore, EnumerateDeleteValueAndDeleteTree) {
  const RegHive hive = RegHive::LocalMachine;
  // The keys Tree2, "Tree X" and Tree- begin like Tree but are its neighbours. Blank, - and 2 all
  // come before the backslash in byte order, so these names sort between Tree and Tree\A, where a
  // careless prefix or range delete would catch them.
  for (const char* p : {"SOFTWARE\\Del\\Tree\\A\\Deep", "SOFTWARE\\Del\\Tree\\B",
                        "SOFTWARE\\Del\\Tree2", "SOFTWARE\\Del\\Tree X", "SOFTWARE\\Del\\Tree-"}) {
    CRegistryKey k;
    ASSERT_TRUE(k.Create(hive, p));
    ASSERT_TRUE(k.WriteDword("v", 1));
  }
  CRegistryKey tree;
  // Tree was not created by name. It exists because Create makes the missing parents of a deeper
  // key.
  ASSERT_TRUE(tree.Open(hive, "SOFTWARE\\Del\\Tree"));
  ASSERT_TRUE(tree.WriteString("First", "1"));
  ASSERT_TRUE(tree.WriteString("Second", "2"));
  ASSERT_TRUE(tree.WriteString("Third", "3"));
  EXPECT_EQ(tree.SubKeys(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(tree.ValueNames(), (std::vector<std::string>{"First", "Second", "Third"}));

  EXPECT_TRUE(tree.DeleteValue("SECOND"));
  EXPECT_FALSE(tree.DeleteValue("Second"));
  EXPECT_EQ(tree.ValueNames(), (std::vector<std::string>{"First", "Third"}));

  EXPECT_TRUE(RegDeleteKeyTree(hive, "software\\del\\tree"));
  EXPECT_FALSE(RegDeleteKeyTree(hive, "SOFTWARE\\Del\\Tree"));
  EXPECT_FALSE(RegKeyExists(hive, "SOFTWARE\\Del\\Tree"));
  EXPECT_FALSE(RegKeyExists(hive, "SOFTWARE\\Del\\Tree\\A\\Deep"));
  // The key object outlives its key, and a write through it fails instead of bringing the key
  // back.
  EXPECT_FALSE(tree.WriteString("First", "x"));  // its key is gone
  CRegistryKey del;
  ASSERT_TRUE(del.Open(hive, "SOFTWARE\\Del"));
  EXPECT_EQ(del.SubKeys(), (std::vector<std::string>{"Tree X", "Tree-", "Tree2"}));
  EXPECT_FALSE(FromDisk(hive).Find("SOFTWARE\\Del\\Tree\\B"));
  EXPECT_FALSE(RegDeleteKeyTree(hive, ""));  // never the whole hive
}

TEST(RegistryStore, CorruptLinesAreSkippedAndTheRestKept) {
  const RegHive hive = RegHive::CurrentUser;
  CRegistryKey first;
  ASSERT_TRUE(first.Create(hive, "First"));  // makes the folder
  {
    // Replaces the file behind the store's back. The Open below must therefore notice the change
    // and read it again.
    std::ofstream out(RegHiveFilePath(hive), std::ios::binary | std::ios::trunc);
    // Good lines with both kinds of line end are mixed with one example of each defect, such as
    // nine digits for a dword or single-digit hex bytes. A value before any header belongs to no
    // key. One after a broken header must be dropped too, and not added to Corrupt\Good, the last
    // key that was read properly.
    out << "; hand-edited\n"
           "\"Orphan\"=\"before any key\"\n"
           "[Corrupt\\Good]\r\n"
           "\"A\"=\"1\"\r\n"
           "\"Bad1\"=\"unterminated\n"
           "\"Bad2\"=dword:xyz\n"
           "\"Bad3\"=dword:123456789\n"
           "\"Bad4\"=hex:1,2\n"
           "\"Bad5\"=\"bad escape \\q\"\n"
           "\"Bad6\"=\"trailing\" junk\n"
           "garbage without quotes\n"
           "\"B\"=dword:0000000a\n"
           "[Corrupt\\Broken\n"
           "\"Lost\"=\"after a broken header\"\n"
           "[Corrupt\\Other]\n"
           "\"C\"=hex:01,02\n"
           "\"\xff\xfe\"=\"binary junk name\"\n";
  }
  CRegistryKey good;
  ASSERT_TRUE(good.Open(hive, "Corrupt\\Good"));
  EXPECT_EQ(good.ValueNames(), (std::vector<std::string>{"A", "B"}));
  uint32_t d = 0;
  EXPECT_TRUE(good.ReadDword("B", d));
  EXPECT_EQ(d, 10u);
  EXPECT_FALSE(RegKeyExists(hive, "Corrupt\\Broken"));
  CRegistryKey other;
  ASSERT_TRUE(other.Open(hive, "Corrupt\\Other"));
  std::vector<uint8_t> b;
  EXPECT_TRUE(other.ReadBinary("C", b));
  // A write keeps everything that could be read.
  ASSERT_TRUE(good.WriteString("D", "4"));
  CRegistryHive disk = FromDisk(hive);
  ASSERT_NE(disk.Find("Corrupt\\Good"), nullptr);
  // The three are A, B and the new D, so the skipped lines do not come back as values.
  EXPECT_EQ(disk.Find("Corrupt\\Good")->values.size(), 3u);
  EXPECT_NE(disk.Find("Corrupt\\Other"), nullptr);

  // Random bytes never crash the reader.
  CRegistryHive h;
  std::string junk;
  // The bytes are the same on every run. 7919 is odd, so any 256 steps in a row produce each byte
  // value once, control characters and line ends included.
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 7919) % 256);
  h.Parse(junk);
}

TEST(RegistryStore, HiveFilesArePrivate) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "SOFTWARE\\Private"));
  // Makes sure that the file exists before its mode is read.
  ASSERT_TRUE(key.WriteDword("x", 1));
  struct stat st;
  ASSERT_EQ(stat(RegHiveFilePath(RegHive::LocalMachine).c_str(), &st), 0);
  // The mask removes the file type and leaves the permissions: read and write for the owner and
  // nothing for others. The directory also needs the execute bit, without which its owner could
  // not enter it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(RegHiveDirectory(RegHive::LocalMachine).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RegistryStore, HiveLocations) {
  // The variable must be set before the test runs, since a string cannot be built from null. The
  // copy is needed because the pointer from getenv need not survive the unsetenv below.
  const std::string saved = std::getenv("ZLM_REGISTRY_ROOT");
  EXPECT_EQ(RegHiveDirectory(RegHive::LocalMachine), saved + "/HKEY_LOCAL_MACHINE");
  EXPECT_EQ(RegHiveDirectory(RegHive::CurrentUser), saved + "/HKEY_CURRENT_USER");
  // The root variable takes precedence, so it has to go before the XDG directories can show.
  unsetenv("ZLM_REGISTRY_ROOT");
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(RegHiveDirectory(RegHive::LocalMachine), "/x/data/zlmadmin/machine");
  EXPECT_EQ(RegHiveDirectory(RegHive::CurrentUser), "/x/config/zlmadmin/user");
  // Restored at once, as the later tests would otherwise write outside the test root.
  setenv("ZLM_REGISTRY_ROOT", saved.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");

  RegHive h = RegHive::LocalMachine;
  // Short and long hive names are accepted without regard to case; HKCR is not a hive here.
  EXPECT_TRUE(RegParseHiveName("hkcu", h));
  EXPECT_EQ(h, RegHive::CurrentUser);
  EXPECT_TRUE(RegParseHiveName("HKEY_LOCAL_MACHINE", h));
  EXPECT_EQ(h, RegHive::LocalMachine);
  EXPECT_FALSE(RegParseHiveName("HKCR", h));
}

TEST(RegistryStore, TwoProcessesWritingAtOnceLoseNothing) {
  const std::string path = "SOFTWARE\\Concurrent";
  const int kPerProcess = 200;
  // Serves as a starting gate. Nothing is written to it: the children block in read until the last
  // write end is closed, and read then returns 0.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      char go;
      // The child inherits a write end as well. If it stayed open, the child's own read would not
      // see the end of the pipe.
      close(ready[1]);
      if (read(ready[0], &go, 1) != 0) _exit(3);  // both start when the pipe closes
      CRegistryKey key;
      if (!key.Create(RegHive::LocalMachine, path)) _exit(1);
      for (int i = 0; i < kPerProcess; ++i) {
        if (!key.WriteDword("p" + std::to_string(c) + "_" + std::to_string(i),
                            static_cast<uint32_t>(c * 1000 + i))) {
          // _exit ends the child without running the test framework's exit code a second time. The
          // numbers tell the stage: 3 for the gate, 1 for Create, 2 for a write.
          _exit(2);
        }
      }
      _exit(0);
    }
  }
  close(ready[0]);
  // Opens the gate, once both children have been forked.
  close(ready[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  // The parent wrote none of these values, so it finds all 400 only if it reads what the children
  // left in the file.
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::LocalMachine, path));
  EXPECT_EQ(key.ValueNames().size(), 2u * kPerProcess);
  for (int c = 0; c < 2; ++c) {
    for (int i = 0; i < kPerProcess; ++i) {
      uint32_t d = 0;
      ASSERT_TRUE(key.ReadDword("p" + std::to_string(c) + "_" + std::to_string(i), d));
      // Checking the number as well as the name shows up values that were mixed up. With i below
      // 200, c * 1000 + i differs for every pair.
      EXPECT_EQ(d, static_cast<uint32_t>(c * 1000 + i));
    }
  }
}

TEST(RegistryStore, ThreadsOfOneProcessWritingAtOnceLoseNothing) {
  const std::string path = "SOFTWARE\\Threads";
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // All threads create the same key, so Create has to accept one that exists. A failed ASSERT
    // leaves just this lambda, and the other threads carry on. The reference to path holds because
    // the threads are joined before it goes.
    threads.emplace_back([t, &path] {
      CRegistryKey key;
      ASSERT_TRUE(key.Create(RegHive::CurrentUser, path));
      for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(key.WriteString("t" + std::to_string(t) + "_" + std::to_string(i), "v"));
        std::string s;
        ASSERT_TRUE(key.ReadString("t" + std::to_string(t) + "_" + std::to_string(i), s));
      }
    });
  }
  for (auto& th : threads) th.join();
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::CurrentUser, path));
  // Four threads with 50 names each; a smaller number would mean that one thread's save had
  // overwritten another's.
  EXPECT_EQ(key.ValueNames().size(), 200u);
}

}  // namespace
