// The trace line: prefix, header, indentation, level gating, registry levels, truncation,
// hex dumps and secret masking.

#include "TraceTestSupport.h"

#include <sys/syscall.h>
#include <time.h>

#include <cstring>

using namespace tracetest;

namespace {

// Checks the text of trace lines by writing them through the dbg_ functions and reading them back
// from the captured debugger output. Parse splits a line into its prefix fields and the rest,
// which holds the padded header, the indentation and the message. Levels and format settings come
// from dbg_SetLevel or from the registry, and registry changes made directly through a key count
// only after an update call. Captured output builds up until TakeOutput empties it, so a test has
// to drain it before it counts lines. Secret masking is tested at the end without the fixture, as
// a plain function of field name and value.
class TraceLineTest : public TraceFixture {};

// The one line written by fn, asserted to be exactly one.
std::string OneLine(const std::function<void()>& fn) {
  // Drops lines left from earlier calls, such as those of dbg_Enter, so that only the output of fn
  // is counted.
  TakeOutput();
  fn();
  std::vector<std::string> out = TakeOutput();
  EXPECT_EQ(out.size(), 1u);
  // EXPECT_EQ does not leave the function, so an empty result needs its own way out before out[0]
  // is read.
  return out.empty() ? std::string() : out[0];
}

long MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole milliseconds, rounded down: 12 s and 345678901 ns give 12345.
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

TEST_F(TraceLineTest, PrefixCarriesSequenceTimeProcessThreadAndLevel) {
  dbg_SetLevel("Network", 5);
  const long before = MonotonicMs();
  const std::string first = OneLine([] { dbg_PrintModule(TRC_NETWORK, 4, "first %d\n", 1); });
  const std::string second = OneLine([] { dbg_PrintModule(TRC_NETWORK, 0, "second\n"); });
  const long after = MonotonicMs();

  auto a = Parse(first);
  auto b = Parse(second);
  ASSERT_TRUE(a && b) << first << second;
  EXPECT_EQ(b->sequence, a->sequence + 1);
  // The sequence field is at least six characters wide and grows with the number: 42 takes six,
  // 1234567 takes seven.
  EXPECT_EQ(a->sequenceField.size(), std::max<size_t>(6, std::to_string(a->sequence).size()));
  EXPECT_GE(a->tick, before);
  EXPECT_LE(b->tick, after);
  // Only the low 12 bits of the process id are shown, so 0x12345 appears as 345. The thread id is
  // cut in the same way.
  EXPECT_EQ(a->pid, static_cast<unsigned>(getpid()) & 0xFFF);
  EXPECT_EQ(a->tid, static_cast<unsigned>(syscall(SYS_gettid)) & 0xFFF);
  EXPECT_EQ(a->level, 4u);
  EXPECT_EQ(b->level, 0u);
  EXPECT_EQ(a->rest, "TnAdmin-Network      first 1\n");
  // Process and thread are three upper-case hex digits padded with blanks.
  char ids[16];
  std::snprintf(ids, sizeof ids, "*%3X.%3X: ", static_cast<unsigned>(getpid()) & 0xFFF,
                static_cast<unsigned>(syscall(SYS_gettid)) & 0xFFF);
  EXPECT_NE(first.find(ids), std::string::npos) << first;
}

TEST_F(TraceLineTest, HeaderIsPaddedOrCutToHeaderLenPlusOne) {
  struct Case {
    int module;
    uint32_t headerLen;
    const char* header;
  };
  // The expected header is always headerLen characters, at most 64, plus one blank. With 10, the
  // name is cut to "TnAdmin-Ma" and the blank makes it 11 characters.
  const Case cases[] = {
      {TRC_NETWORK, 20, "TnAdmin-Network      "},  // 15 characters and six blanks
      {TRC_MONITORING, 20, "TnAdmin-Monitoring   "},
      {TRC_NETWORK, 15, "TnAdmin-Network "},  // not shorter: cut to 15, one blank
      {TRC_NETWORK, 16, "TnAdmin-Network  "},
      {TRC_MAINVIEW, 10, "TnAdmin-Ma "},
      {TRC_RCI, 0, " "},
      // Bounded: a huge width from the registry gives 64 characters and a blank.
      {TRC_RCI, 100000, "TnAdmin-RCI                                                      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headerLen);
    SetFormat('.', 3, c.headerLen);
    const std::string line = OneLine([&] { dbg_PrintModule(c.module, 0, "x\n"); });
    auto p = Parse(line);
    ASSERT_TRUE(p) << line;
    EXPECT_EQ(p->rest, std::string(c.header) + "x\n");
  }
}

TEST_F(TraceLineTest, IndentationFollowsDepthUpToThirty) {
  struct Case {
    char indentChar;
    uint32_t indentLen;
    int depth;
    size_t expected;
  };
  // The expected indentation is width times depth, with the width held to 8 and the depth to 30.
  // So 3 at depth 40 gives 90 characters, and 100000 at depth 40 gives 240.
  const Case cases[] = {
      {'.', 3, 0, 0},  {'.', 3, 2, 6}, {'.', 3, 30, 90},          {'.', 3, 40, 90},
      {'-', 2, 5, 10}, {'.', 0, 7, 0}, {'#', 100000, 40, 8 * 30},  // bounded width per depth
  };
  dbg_SetLevel("DBIn", 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    SetFormat(c.indentChar, c.indentLen, 20);
    for (int i = 0; i < c.depth; ++i) dbg_Enter("Deeper", 3, TRC_DBIN);
    const std::string line = OneLine([] { dbg_PrintModule(TRC_DBIN, 3, "text\n"); });
    // As many exits as entries bring the depth back to where it was; otherwise the next case would
    // start indented.
    for (int i = 0; i < c.depth; ++i) dbg_Exit(3, TRC_DBIN);
    auto p = Parse(line);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->rest, "TnAdmin-DBIn         " + std::string(c.expected, c.indentChar) + "text\n");
    EXPECT_LT(line.size(), 512u);
  }
}

TEST_F(TraceLineTest, InvalidIndentCharKeepsTheCurrentOne) {
  SetFormat('-', 1, 20);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(RegHive::LocalMachine, kFormatKey));
  ASSERT_TRUE(key.WriteString("IndentChar", "\n"));
  // The line end is refused as an indent character when the registry is read again, so the '-' set
  // before stays in use. One dbg_Enter with width 1 then shows exactly one of them.
  dbg_UpdateAllDebugLevels();
  dbg_Enter("F", 0, TRC_MAIN);
  const std::string line = OneLine([] { dbg_Print(0, "t\n"); });
  dbg_Exit(0, TRC_MAIN);
  EXPECT_EQ(Parse(line)->rest, "TnAdmin-Main         -t\n");
  // A DWORD works as well: its first byte is the character.
  ASSERT_TRUE(key.WriteDword("IndentChar", '*'));
  dbg_UpdateAllDebugLevels();
  dbg_Enter("F", 0, TRC_MAIN);
  const std::string star = OneLine([] { dbg_Print(0, "t\n"); });
  dbg_Exit(0, TRC_MAIN);
  EXPECT_EQ(Parse(star)->rest, "TnAdmin-Main         *t\n");
}

TEST_F(TraceLineTest, EnterAndExitFrameTheScope) {
  dbg_SetLevel("Main", 4);
  SetFormat('.', 2, 20);
  {
    dbg_ScopeTracer outer("Outer", 3, TRC_MAIN);
    dbg_Print(3, "inside\n");
    dbg_ScopeTracer hidden("Hidden", 5, TRC_MAIN);  // above the level: no lines, no depth
    dbg_Print(3, "still\n");
  }
  dbg_Print(3, "after\n");
  std::vector<std::string> rests;
  // Cuts off the header, which is 20 characters and one blank at this setting, and leaves
  // indentation and message.
  for (const std::string& line : TakeOutput()) rests.push_back(Parse(line)->rest.substr(21));
  const std::vector<std::string> expected = {"Outer()\n", "{\n", "..inside\n",
                                             "..still\n", "}\n", "after\n"};
  // The braces stand at the depth of the caller: the depth rises after "{" and falls before "}".
  // The hidden tracer adds nothing, so "still" has two dots and not four.
  EXPECT_EQ(rests, expected);
}

TEST_F(TraceLineTest, ModuleLevelGatesLines) {
  dbg_SetLevel("Monitoring", 3);
  for (unsigned level = 0; level <= 8; ++level) {
    TakeOutput();
    dbg_PrintModule(TRC_MONITORING, level, "L%u\n", level);
    EXPECT_EQ(TakeOutput().size(), level <= 3 ? 1u : 0u) << level;
    EXPECT_EQ(dbg_IsEnabled(TRC_MONITORING, level), level <= 3);
  }
  // The level is taken as a 16-bit number.
  const std::string wide = OneLine([] { dbg_PrintModule(TRC_MONITORING, 0x10002, "w\n"); });
  // 0x10002 keeps only its low 16 bits, which are 2. That is within the module's level of 3, so
  // the line is written and shows level 2.
  EXPECT_EQ(Parse(wide)->level, 2u);
  // dbg_Print is module 1; other modules stay at 0.
  dbg_Print(1, "main\n");
  dbg_PrintModule(TRC_RCI, 1, "rci\n");
  EXPECT_TRUE(TakeOutput().empty());
  dbg_PrintModule(TRC_RCI, 0, "rci\n");
  EXPECT_EQ(TakeOutput().size(), 1u);
  // Indexes outside the table write nothing.
  dbg_PrintModule(-1, 0, "bad\n");
  dbg_PrintModule(8, 0, "bad\n");
  dbg_PrintModule(1000, 0, "bad\n");
  EXPECT_TRUE(TakeOutput().empty());
}

TEST_F(TraceLineTest, SetLevelMatchesExactNames) {
  EXPECT_EQ(dbg_SetLevel("Network", 4), 1);
  // The result is the number of entries set, here 0: case matters, and the end entry "LAST" cannot
  // be set. The level 4 from the call before stays in force.
  EXPECT_EQ(dbg_SetLevel("network", 7), 0);
  EXPECT_EQ(dbg_SetLevel("LAST", 7), 0);
  EXPECT_TRUE(dbg_IsEnabled(TRC_NETWORK, 4));
  EXPECT_FALSE(dbg_IsEnabled(TRC_NETWORK, 5));
}

TEST_F(TraceLineTest, RegistryLevelsMatchModuleSubkeysExactly) {
  SetModuleLevel("TnAdmin", "network", 5);
  SetModuleLevel("TnAdmin", "DBOut", 8);
  SetModuleLevel("TnAdmin", "Unknown", 6);
  SetModuleLevel("TnAdmin", "TnAdmin", 2);
  SetModuleLevel("OtherProgram", "Main", 7);
  {
    CRegistryKey noValue;
    // A module key without a DebugLevel value leaves the module at level 0, as the check of
    // TRC_RCI below shows.
    ASSERT_TRUE(noValue.Create(RegHive::LocalMachine, std::string(kLevelsKey) + "\\TnAdmin\\RCI"));
  }
  EXPECT_EQ(dbg_UpdateAllDebugLevels(), 0);
  EXPECT_FALSE(dbg_IsEnabled(TRC_NETWORK, 1));  // "network" is not "Network"
  EXPECT_TRUE(dbg_IsEnabled(TRC_DBOUT, 8));
  EXPECT_TRUE(dbg_IsEnabled(TRC_TNADMIN, 2));
  EXPECT_FALSE(dbg_IsEnabled(TRC_TNADMIN, 3));
  EXPECT_FALSE(dbg_IsEnabled(TRC_MAIN, 1));
  EXPECT_FALSE(dbg_IsEnabled(TRC_RCI, 1));

  // The registry keeps one spelling per key: rename it to the module's own.
  ASSERT_TRUE(
      RegDeleteKeyTree(RegHive::LocalMachine, std::string(kLevelsKey) + "\\TnAdmin\\network"));
  SetModuleLevel("TnAdmin", "Network", 5);
  // The pointer is a made-up address that must not be read through. This call returns 1, while
  // dbg_UpdateAllDebugLevels returns 0 even when it has applied levels.
  EXPECT_EQ(dbg_UpdateAllDebugLevelsOfInst(reinterpret_cast<void*>(0x1234)), 1);
  EXPECT_TRUE(dbg_IsEnabled(TRC_NETWORK, 5));
  EXPECT_FALSE(dbg_IsEnabled(TRC_NETWORK, 6));
}

TEST_F(TraceLineTest, ProgramTableOfItsOwn) {
  // The first entry names the program, both for the registry path and for the header. dbg_Print
  // uses entry 1, here "Copy", and "LAST" ends the table.
  DBG_MODULE_ENTRY table[] = {{"SUCourier", 0}, {"Copy", 0}, {"LAST", 0}};
  dbg_SetModuleTable(table);
  SetModuleLevel("SUCourier", "Copy", 4);
  SetModuleLevel("TnAdmin", "Main", 8);
  dbg_UpdateAllDebugLevels();
  EXPECT_EQ(table[1].level, 4);
  EXPECT_FALSE(dbg_IsEnabled(2, 0));  // the end entry is no module
  const std::string line = OneLine([] { dbg_Print(4, "copying\n"); });
  EXPECT_EQ(Parse(line)->rest, "SUCourier-Copy       copying\n");
  // The library works on this local array itself, as the level read from table[1] shows, so it
  // must let go of the array before the test returns.
  dbg_SetModuleTable(nullptr);
}

// The prefix length of the next line at the current settings.
size_t ProbePrefix() {
  const std::string probe = OneLine([] { dbg_PrintModule(TRC_NETWORK, 0, "probe"); });
  return probe.size() - std::strlen("probe");
}

TEST_F(TraceLineTest, OverlongFormatTextIsShownUnexpandedAndMarked) {
  std::string format(460, 'f');
  // A different letter every 50 characters makes a shifted or wrongly cut text visible. The "%d"
  // at 100 then replaces one of them and shows whether the format was expanded.
  for (size_t i = 0; i < format.size(); i += 50) format[i] = static_cast<char>('A' + i / 50);
  format.replace(100, 2, "%d");
  const std::string original = format;
  std::string line;
  for (int attempt = 0; attempt < 3; ++attempt) {  // the tick may gain a digit in between
    // Choose the header width so the prefix is 60 characters.
    SetFormat('.', 3, 20);
    const size_t base = ProbePrefix();
    // Each character of header width moves the prefix by one: a base of 50 needs a width of 30 to
    // reach 60.
    SetFormat('.', 3, static_cast<uint32_t>(20 + 60 - base));
    line = OneLine([&] { dbg_PrintModule(TRC_NETWORK, 0, format.c_str(), 42); });
    if (line.find(original.substr(0, 20)) == 60) break;
  }
  ASSERT_EQ(line.find(original.substr(0, 20)), 60u) << line;
  EXPECT_EQ(line.size(), 509u);
  // The prefix of 60 and the 460 characters of format pass the limit of the line. What is left is
  // 60 + 431 characters and the 18 of the mark, 509 in all.
  EXPECT_EQ(line.substr(60), original.substr(0, 431) + "*** Truncated ***\n");
  EXPECT_EQ(format, original);
}

TEST_F(TraceLineTest, ExpansionDecidesWhetherTheLineIsCut) {
  const size_t prefix = ProbePrefix();
  const size_t room = 511 - prefix;
  // A long format whose expansion is short: prefix + format pass 512, the line fits.
  std::string shrinking = "short text\n";
  while (shrinking.size() + prefix < 530) shrinking += "%1$.0s";
  // Each "%1$.0s" adds six characters to the format but prints nothing, since its precision is 0.
  // All of them name the same first argument, so one "x" serves them all.
  const std::string fits =
      OneLine([&] { dbg_PrintModule(TRC_NETWORK, 0, shrinking.c_str(), "x"); });
  EXPECT_EQ(fits.substr(prefix), "short text\n");

  struct Case {
    size_t argLength;
    size_t lineLength;
    bool marked;
  };
  // The longest line kept whole has 511 characters. An argument of room - 1 plus the line end just
  // fits; one of room would make 512 and is cut.
  const Case cases[] = {
      {room - 1, 511, false},   // with "\n", exactly 511
      {room - 60, 452, false},  // well inside the line: kept whole
      {room, 509, true},
      {600, 509, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argLength);
    const std::string arg(c.argLength, 'a');
    const std::string line = OneLine([&] { dbg_PrintModule(TRC_NETWORK, 0, "%s\n", arg.c_str()); });
    EXPECT_EQ(line.size(), c.lineLength);
    if (c.marked) {
      // Prefix and text together keep 491 characters, and the mark's 18 bring the line to 509.
      EXPECT_EQ(line.substr(prefix), std::string(491 - prefix, 'a') + "*** Truncated ***\n");
    } else {
      EXPECT_EQ(line.substr(prefix), arg + "\n");
    }
  }
}

TEST_F(TraceLineTest, HexDumpLinesForEachUnitSize) {
  dbg_SetLevel("Main", 8);
  uint8_t bytes[40];
  uint16_t words[20];
  uint32_t dwords[10];
  // The cast keeps the low byte: 37 * 7 is 259 and is stored as 3.
  for (int i = 0; i < 40; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  for (int i = 0; i < 20; ++i) words[i] = static_cast<uint16_t>(0xA000 + i);
  for (int i = 0; i < 10; ++i) dwords[i] = 0xDEAD0000u + i;
  // Shows the low 32 bits of the address as two halves, so 0x12345678 gives "[1234:5678] ", 12
  // characters with the blank.
  auto address = [](const void* p) {
    char text[16];
    const auto a = reinterpret_cast<uintptr_t>(p);
    std::snprintf(text, sizeof text, "[%04X:%04X] ", static_cast<unsigned>((a >> 16) & 0xFFFF),
                  static_cast<unsigned>(a & 0xFFFF));
    return std::string(text);
  };
  auto units = [](auto* data, size_t from, size_t to, const char* format) {
    std::string text;
    char unit[16];
    for (size_t i = from; i < to; ++i) {
      std::snprintf(unit, sizeof unit, format, static_cast<unsigned long>(data[i]));
      text += unit;
    }
    return text;
  };

  dbg_HexDump(8, "Bytes", bytes, 40);
  // Without a title there is no title line. The last argument counts units and not bytes: 20 words
  // fill one line of 16 and one of 4.
  dbg_HexDump(8, nullptr, words, 20);
  dbg_HexDump(8, "Dwords", dwords, 10);
  // 32 bytes fill exactly one line, and no empty line may follow.
  dbg_HexDump(8, "Exact", bytes, 32);
  std::vector<std::string> rests;
  for (const std::string& line : TakeOutput()) rests.push_back(Parse(line)->rest.substr(21));
  const std::vector<std::string> expected = {
      "Bytes\n",
      address(bytes) + units(bytes, 0, 32, "%02lX ") + "\n",
      address(bytes + 32) + units(bytes, 32, 40, "%02lX ") + "\n",
      address(words) + units(words, 0, 16, "%04lX ") + "\n",
      address(words + 16) + units(words, 16, 20, "%04lX ") + "\n",
      "Dwords\n",
      address(dwords) + units(dwords, 0, 8, "%08lX ") + "\n",
      address(dwords + 8) + units(dwords, 8, 10, "%08lX ") + "\n",
      "Exact\n",
      address(bytes) + units(bytes, 0, 32, "%02lX ") + "\n",
  };
  EXPECT_EQ(rests, expected);
  EXPECT_EQ(expected[7].substr(12), "DEAD0008 DEAD0009 \n");

  dbg_SetLevel("Main", 7);
  dbg_HexDump(8, "Hidden", bytes, 40);
  EXPECT_TRUE(TakeOutput().empty());
}

TEST(TraceMaskTest, SecretFieldsAreMasked) {
  struct Case {
    const char* field;
    const char* value;
    const char* shown;
  };
  // A name is secret when it contains "password", "pwd" or "encryptionkey" anywhere, in any mix of
  // case. The mask is eight asterisks even for an empty value, so it does not give away the
  // length. "Encryption" alone does not match, and an empty or null name leaves the value as it
  // is.
  const Case cases[] = {
      {"Password", "secret", "********"},
      {"AdminPassword", "x", "********"},
      {"PASSWORD2", "longer secret text", "********"},
      {"ftpPassWord", "", "********"},
      {"UserPwd", "ldap secret", "********"},
      {"PWD", "x", "********"},
      {"EncryptionKey", "00112233", "********"},
      {"MediaENCRYPTIONkeyHex", "ab", "********"},
      {"UserName", "bob", "bob"},
      {"Encryption", "AES", "AES"},
      {"Passwort", "kept", "kept"},
      {"", "kept", "kept"},
      {nullptr, "kept", "kept"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dbg_MaskSecret(c.field, c.value), c.shown) << (c.field ? c.field : "(null)");
  }
}

}  // namespace
