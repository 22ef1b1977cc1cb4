/*
 * Loads a hand-built numbering plan into a CKernelData and checks which Numbers and aliases may be
 * assigned, what a dialled text reaches, which new Number is proposed and where a call ends up.
 * Each test starts from a fixture whose SetUp registers the strings and loads the plan; tests that
 * need other tables load a further CKernelData. Messages land in the shared list user.boxes, so a
 * loop that counts them clears the list for each case. The call tests derive from the same fixture
 * and write live states and calls after loading.
 */
#include "CKernelData.h"
#include "NumberBlockers.h"

#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "TraceTestSupport.h"

#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using docfixture::CServerFixture;
using zlmtest::FakeUserInteraction;

constexpr const char* k1032 =
    "You can not assign this number because it is already used.\n(Number %1 is used by %2)";
// These texts are compared character by character with the string table, spelling included, so a
// change in one place needs the same change in the other.
constexpr const char* k1557 = "Please type a valid E.164 numebr. (Valid characters are 0-9,#,*)";
constexpr const char* k1561 = "Please type up to 32 characters for this E.164 number.";
constexpr const char* k1567 = "Please type a valid e-mail address";
constexpr const char* k1015 =
    "Please type a dialable number in this field.\nA dialable number can be:\n* A known node "
    "number in this Zone.\n* An external ISDN number; e.g. 9+ISDN1,ISDN2,ISDN3.\n* An Inter-Zone "
    "number; e.g. Zone Number+Dial String.";

// Both placeholders have to be present, since replace() throws when find() returns npos.
// Used("55", "Sales") ends in "(Number 55 is used by Sales)".
std::string Used(const std::string& number, const std::string& owner) {
  std::string text = k1032;
  text.replace(text.find("%1"), 2, number);
  text.replace(text.find("%2"), 2, owner);
  return text;
}

// A numbering plan: a gatekeeper, a zone, an external prefix, desktops with an IP address
// and aliases, short dials (one chain through the gatekeeper, one loop), hunting groups and
// a template.
CServerFixture Plan() {
  // Several rules need neighbours: 1000 to 1003 share the beginning 100, and 50, 51 and 52 lie
  // next to the group Number 55. Nodes given no mask count as kind 0x200, under which
  // GetOtherNodesOfKinds finds 1001 to 1003.
  CServerFixture f;
  f.Node({.number = "00", .description = "Gatekeeper", .mask = 0x8000000})
      .Node({.number = "7", .description = "Zone Seven", .mask = 0x4})
      .Node({.number = "9", .description = "ISDN out", .mask = 0x10000000})
      .Node({.number = "1000", .description = "Desk 1000"})
      .Node({.number = "1001", .description = "Desk 1001"})
      .Node({.number = "1002", .description = "Desk 1002", .ip = "10.0.0.5"})
      .Node({.number = "1003", .description = "Desk 1003", .hotLine = "Abc"})
      .Node(
          {.number = "50", .description = "Short", .mask = 0x10, .followOn = "001001", .fon = true})
      .Node({.number = "51", .description = "Loop A", .mask = 0x10, .followOn = "52", .fon = true})
      .Node({.number = "52", .description = "Loop B", .mask = 0x10, .followOn = "51", .fon = true})
      .Node({.number = "600", .description = "Operators", .mask = 0x20000})
      .Node({.number = "601", .description = "Sales line", .mask = 0x20000})
      .Node({.number = "6200", .description = "Engineering", .mask = 0x40000})
      .Node({.number = "DeskTop", .description = "Template", .mask = 0x200});
  // The second value decides whether the tests below can dial the group: 600 with 7 is refused,
  // 601 with 1 is accepted.
  f.HuntingGroupDir("600", 7).HuntingGroupDir("601", 1);
  f.Group("Sales", "55");
  // The last argument is the alias type. A type 0 alias is compared like a Number, so 4444 blocks
  // the candidate 44.
  f.H323("1002", "desk.alias", 1).H323("1003", "4444", 0).H323("1001", "a@b.c", 4);
  // An empty alias must block nothing. Taken as the beginning of every candidate, it would make
  // even 8 unavailable.
  f.H323("1000", "", 0);
  f.SecondaryAlias("1000", "333", 0).SecondaryAlias("1000", "sip:x", 5);
  return f;
}

class NumberRulesTest : public tracetest::TraceFixture {
 protected:
  // Strings are registered before any test looks up a text. A failed Load is fatal here, and the
  // test body is then not run.
  void SetUp() override {
    TraceFixture::SetUp();
    RegisterConsoleStrings();
    ASSERT_TRUE(Plan().Load(server));
  }
  // Keeps the order in which the boxes were shown, so comparing the whole vector checks their
  // number as well.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : user.boxes) texts.push_back(box.text);
    return texts;
  }

  FakeUserInteraction user;
  CKernelData server;
};

// Ties the ids to the wordings expected in this file. 1561 is formatted with "32", while 1019 is
// loaded raw and keeps its %1.
TEST_F(NumberRulesTest, StringsCarryTheirIds) {
  EXPECT_EQ(LoadResString(1032), k1032);
  EXPECT_EQ(LoadResString(1557), k1557);
  EXPECT_EQ(FormatResString(1561, {"32"}), k1561);
  EXPECT_EQ(LoadResString(1567), k1567);
  EXPECT_EQ(LoadResString(1015), k1015);
  EXPECT_EQ(LoadResString(1019), "Please type a known extension number in the %1 field.");
}

// A candidate is refused when it is the beginning of a used Number or a used Number is the
// beginning of it: 5512 runs into 55, and so does 5. The zone 7 and the gatekeeper 00 block only
// the identical Number, so 712 and 0012 are free. Length counts too: 32 characters pass, 33 do
// not.
TEST_F(NumberRulesTest, IsNumberFree) {
  const struct {
    const char* number;
    // The Number being edited. A candidate equal to it is free, and the node that carries it is
    // left out of the search together with its aliases: 100 collides with 1000 when this is empty,
    // but with 1001 when this is 1000.
    const char* current;
    bool free;
    std::string message;  // empty: none
  } cases[] = {
      {"12a4", "", false, k1557},
      {"", "", true, ""},  // equal to the current number
      {"", "1", false, k1557},
      {"*12#", "", true, ""},
      {"123456789012345678901234567890123", "", false, k1561},
      {"12345678901234567890123456789012", "", true, ""},
      {"5512", "", false, Used("55", "Sales")},
      {"5", "", false, Used("55", "Sales")},
      {"712", "", true, ""},  // a zone blocks only its own Number
      {"7", "", false, Used("7", "Zone Seven")},
      {"0012", "", true, ""},
      {"00", "", false, Used("00", "Gatekeeper")},
      {"10025", "", false, Used("1002", "Desk 1002")},
      {"100", "", false, Used("1000", "Desk 1000")},
      {"1002", "1002", true, ""},
      {"100", "1000", false, Used("1001", "Desk 1001")},
      {"44", "", false, Used("4444", "Desk 1003")},
      {"44", "1003", true, ""},    // the current node's own aliases
      {"4444", "4444", true, ""},  // the current number itself
      {"3", "", false, Used("333", "Desk 1000")},
      {"8", "", true, ""},
  };
  // The expected owner also fixes the search order. Candidate 5 is the beginning of the nodes 50,
  // 51 and 52 as well as of the group's 55, and the message has to name the group.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    user.boxes.clear();
    // The silent call comes first and must leave the list empty, so the box counted later can only
    // come from the second call.
    EXPECT_EQ(server.IsNumberFree(c.number, c.current, false), c.free);
    EXPECT_TRUE(user.boxes.empty());
    EXPECT_EQ(server.IsNumberFree(c.number, c.current, true), c.free);
    if (c.message.empty()) {
      EXPECT_TRUE(user.boxes.empty());
    } else {
      ASSERT_EQ(user.boxes.size(), 1u);
      EXPECT_EQ(user.boxes[0].text, c.message);
      EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_OK);
    }
    EXPECT_EQ(server.CheckNumberFree(c.number, c.current, false), c.free);
  }
}

// The exemption belongs to the zone's row, not to the Number 7. A second row with the same Number
// and no zone mask makes 712 unavailable, so the search may not stop at the zone.
TEST_F(NumberRulesTest, AnotherNodeNumberedSevenBlocksItsExtensions) {
  CServerFixture f = Plan();
  f.Node({.number = "7", .description = "Desk seven"});
  CKernelData other;
  ASSERT_TRUE(f.Load(other));
  EXPECT_FALSE(other.IsNumberFree("712", "", false));
  EXPECT_FALSE(other.IsNumberFree("7", "", false));
}

// The alias type selects the rule. Type 0 follows the Number rule and its message; type 4 needs an
// @ that is neither first nor last. The comparison heeds case, so Desk.Alias is free beside
// desk.alias, and the same text asked under type 3 does not collide with the type 1 alias.
TEST_F(NumberRulesTest, CheckAliasFreeByType) {
  const std::string used1184 =
      "You cannot assign this address because it is already used by node Desk 1001 (1001).";
  const struct {
    const char* alias;
    const char* current;
    uint8_t type;
    // When set, the current value is disregarded, so a node's own Number counts as used: 1002
    // against 1002 is free without it and refused with it.
    bool clearCurrent;
    // When false, only the conflict message is held back; a malformed e-mail address is still
    // reported.
    bool show;
    bool free;
    std::string message;
  } cases[] = {
      {"1002", "1002", 0, false, true, true, ""},
      {"1002", "1002", 0, true, true, false, Used("1002", "Desk 1002")},
      {"anything", "", 2, false, true, true, ""},
      {"a@b.c", "", 4, false, true, false, used1184},
      {"a@b.c", "", 4, false, false, false, ""},
      {"a@b.c", "a@b.c", 4, false, true, true, ""},
      {"new@b.c", "", 4, false, true, true, ""},
      {"@b.c", "", 4, false, false, false, k1567},  // shown even when silent
      {"ab.c@", "", 4, false, false, false, k1567},
      {"abc", "", 4, false, true, false, k1567},
      {"desk.alias", "", 1, false, true, false,
       "You cannot assign this address because it is already used by node Desk 1002 (1002)."},
      {"Desk.Alias", "", 1, false, true, true, ""},
      {"desk.alias", "", 3, false, true, true, ""},
      {"sip:x", "", 5, false, true, false,
       "You cannot assign this address because it is already used by node Desk 1000 (1000)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.alias) + " type " + std::to_string(c.type));
    user.boxes.clear();
    EXPECT_EQ(server.CheckAliasFree(c.alias, c.current, c.type, c.clearCurrent, c.show), c.free);
    if (c.message.empty()) {
      EXPECT_TRUE(user.boxes.empty());
    } else {
      ASSERT_EQ(user.boxes.size(), 1u);
      EXPECT_EQ(user.boxes[0].text, c.message);
    }
  }
  // The other spellings reach the same rule.
  using Old = CKernelData::OldAliasType;
  // Old{0} keeps the current value and Old{1} drops it, like clearCurrent false and true in the
  // table.
  EXPECT_TRUE(server.CheckAliasFree("1002", "1002", 0, Old{0}, false));
  EXPECT_FALSE(server.CheckAliasFree("1002", "1002", 0, Old{1}, false));
  // The last table case leaves its box behind, which would spoil the check for a silent call.
  user.boxes.clear();
  EXPECT_FALSE(server.CheckAliasFreeByValue("1002", ""));
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_FALSE(server.CheckAliasFreeByValue("a@b.c", "", 4, true));
  EXPECT_EQ(Texts(), std::vector<std::string>{used1184});
}

// A matched Number or alias is replaced by the node's Number and the remaining digits are kept:
// 3339 starts with the alias 333 of node 1000, so the full text is 1000 plus 9. The code is 0 for
// a Number, 2 for the IP address and otherwise the type of the alias. Unlike CheckAliasFree, this
// lookup ignores case.
TEST_F(NumberRulesTest, ResolveNumberByPrefixAddressAndAlias) {
  const struct {
    const char* dialled;
    const char* node;
    const char* full;
    int code;
  } cases[] = {
      {"10025", "1002", "10025", 0},
      {"1002", "1002", "1002", 0},
      {"10.0.0.5", "1002", "1002", 2},
      {"DESK.alias", "1002", "1002", 1},
      {"sip:x", "1000", "1000", 5},
      {"3339", "1000", "10009", 0},
      {"50", "1001", "1001", 0},  // a short dial through the gatekeeper
      {"0012", "", "", 0},        // the gatekeeper's Number in front is dropped: "12"
      {"51", "", "", 0},          // a short-dial loop reaches nothing
      {"xyz", "", "", 0},
      {"", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dialled);
    // Stale values prove that the outputs are overwritten even when nothing is found; both texts
    // are then empty and the code is 0.
    std::string node = "stale", full = "stale";
    int code = -5;
    server.ResolveNumber(c.dialled, node, &full, &code);
    EXPECT_EQ(node, c.node);
    EXPECT_EQ(full, c.full);
    EXPECT_EQ(code, c.code);
  }
  // The argument is rewritten in place. 50 follows on to 001001, and dropping the gatekeeper's 00
  // leaves 1001.
  std::string text = "50";
  server.ResolveShortDial(text);
  EXPECT_EQ(text, "1001");
  // 52 leads to 51 and 51 back to 52. The walk has to notice this and clear the text.
  text = "52";
  server.ResolveShortDial(text);
  EXPECT_EQ(text, "");
  // The gatekeeper's Number is dropped even when the text is no short dial, and the rest need not
  // exist: 1234 is not in the plan.
  text = "001234";
  server.ResolveShortDial(text);
  EXPECT_EQ(text, "1234");
  EXPECT_EQ(server.GetGatekeeperNumber(), "00");
}

// A prefix alone is not enough; digits must follow it, so 9 and 7 fail while 9123 and 712 pass.
TEST_F(NumberRulesTest, DialableExternalAndInterZoneNumbers) {
  EXPECT_TRUE(server.IsExternalNumber("9123"));
  EXPECT_FALSE(server.IsExternalNumber("9"));
  EXPECT_FALSE(server.IsExternalNumber("8123"));
  EXPECT_FALSE(server.IsInterZoneNumber(""));
  EXPECT_TRUE(server.IsInterZoneNumber("712"));
  EXPECT_FALSE(server.IsInterZoneNumber("7"));
  EXPECT_FALSE(server.IsInterZoneNumber("00"));
  // Behind the gatekeeper's 00 the rest must reach a known node: 1002 does, 555 does not.
  EXPECT_TRUE(server.IsInterZoneNumber("001002"));
  EXPECT_FALSE(server.IsInterZoneNumber("00555"));

  // The low mask contains 0x200, the kind of 1002, but not 0x40000, the kind of 6200, which
  // decides the last two table cases.
  const uint32_t kPageKindsLow = 0x11033754, kPageKindsHigh = 0x88863;
  const struct {
    const char* text;
    // Allowed masks of zero set no limit. Otherwise the kind must be allowed, and behind a prefix
    // it is the kind of the zone or external node that counts: 712 passes with 0x4 and 9123 with
    // 0x10000000.
    uint32_t excludedLow, allowedLow, allowedHigh;
    // Lets a known Number with further digits pass: 10025 begins with 1002 and is accepted only
    // when this is set.
    bool prefix;
    bool dialable;
  } cases[] = {
      {"1002", 0, 0, 0, false, true},
      {"", 0, 0, 0, false, false},
      {"12345", 0, 0, 0, false, false},
      {"10025", 0, 0, 0, true, true},
      {"10025", 0, 0, 0, false, false},
      {"DeskTop", 0, 0, 0, false, false},
      {"600", 0, 0, 0, false, false},  // hunting group of type 7
      {"601", 0, 0, 0, false, true},
      {"9123", 0, 0, 0, false, true},
      {"9", 0, 0, 0, false, false},
      {"712", 0, 0, 0, false, true},
      {"001002", 0, 0, 0, false, true},
      {"1002", 0x200, 0, 0, false, false},
      {"1002", 0, 0x200, 0, false, true},
      {"1002", 0, 0x1000000, 0, false, false},
      {"712", 0, 0x4, 0, false, true},
      {"7", 0, 0x4, 0, false, false},
      {"9123", 0, 0x10000000, 0, false, true},
      {"9123", 0, 0x200, 0, false, false},
      {"1002", 0, kPageKindsLow, kPageKindsHigh, false, true},
      {"6200", 0, kPageKindsLow, kPageKindsHigh, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    unsigned error = 0;
    // With an error pointer, a refusal is reported as the string id 1019.
    EXPECT_EQ(server.IsDialableNumber(c.text, &error, c.excludedLow, 0, c.allowedLow, c.allowedHigh,
                                      c.prefix),
              c.dialable);
    EXPECT_EQ(error, c.dialable ? 0u : 1019u);
    user.boxes.clear();
    // With a null pointer, the refusal is shown to the user instead, as text 1015.
    EXPECT_EQ(server.IsDialableNumber(c.text, nullptr, c.excludedLow, 0, c.allowedLow,
                                      c.allowedHigh, c.prefix),
              c.dialable);
    EXPECT_EQ(Texts(), c.dialable ? std::vector<std::string>{} : std::vector<std::string>{k1015});
  }
  unsigned error = 0;
  // This shorter overload takes allowed kinds where the long one takes excluded kinds: 0x200
  // accepts 1002 here but refused it as excludedLow.
  EXPECT_TRUE(server.IsDialableNumber("1002", &error, 0x200, 0, false));
  EXPECT_FALSE(server.IsDialableNumber("6200", &error, kPageKindsLow, kPageKindsHigh, false));
}

// The template DeskTop has the same kind as the desks, 0x200, yet may not be called. The second
// argument permits extra digits behind a known Number, so 10025 passes through 1002; it does not
// make 6200 callable.
TEST_F(NumberRulesTest, CallableNodesOtherNodesAndForwardTargets) {
  EXPECT_TRUE(server.IsCallableNode("1002", false));
  EXPECT_FALSE(server.IsCallableNode("DeskTop", false));
  EXPECT_FALSE(server.IsCallableNode("6200", false));
  EXPECT_FALSE(server.IsCallableNode("none", false));
  EXPECT_TRUE(server.IsCallableNode("10025", true));
  EXPECT_FALSE(server.IsCallableNode("6200", true));
  EXPECT_TRUE(user.boxes.empty());

  std::vector<const uint8_t*> rows;
  std::vector<std::string> numbers;
  // When none of the given Numbers exists, no rows come back. With 1000 known, the result is the
  // nodes of kind 0x200 without 1000 itself and without the template.
  server.GetOtherNodesOfKinds({"zz"}, rows, 0x200, 0, &numbers);
  EXPECT_TRUE(rows.empty());
  server.GetOtherNodesOfKinds({"1000", "zz"}, rows, 0x200, 0, &numbers);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1001", "1002", "1003"}));
  EXPECT_EQ(rows.size(), 3u);

  // A target is compared as the nodes store it, ignoring case: 001001 is the follow-on of 50, and
  // ABC matches the hot line Abc of 1003. 1001 fails because the gatekeeper's 00 is not stripped
  // first.
  EXPECT_TRUE(server.IsForwardTarget("001001"));
  EXPECT_TRUE(server.IsForwardTarget("ABC"));
  EXPECT_FALSE(server.IsForwardTarget("1001"));
}

// Endpoints get the first hole in the used Numbers, counted from the system's first Number. If
// that hole is blocked, the search resumes behind the largest Number: rows 1000 and 1005 with a
// group at 1001 give 1006, although 1002 is free. Blocked stretches are passed over: groups 1 and
// 20 rule out 1000 to 2099, which leaves 2100.
TEST_F(NumberRulesTest, MakeNewNodeNumberForEndpoints) {
  const struct {
    const char* name;
    const char* first;
    std::vector<std::string> numbers;
    // A long group Number also blocks its own beginnings, so 12345678901234567890 rules out 1234.
    std::vector<std::pair<std::string, std::string>> groups;
    // False when no candidate is left up to 2147483647, as when ten groups take all leading digits
    // or that value itself is in use.
    bool made;
    const char* proposal;
  } cases[] = {
      {"gap", "1000", {"1000", "1001", "1003", "DeskTop"}, {}, true, "1002"},
      {"after the last", "1000", {"1001", "1000", "DeskTop"}, {}, true, "1002"},
      {"last taken by a group", "1000", {"1000", "1001", "DeskTop"}, {{"G", "1002"}}, true, "1003"},
      {"gap taken, walk on", "1000", {"1000", "1005"}, {{"G", "1001"}}, true, "1006"},
      {"rows below the first", "2000", {"5", "2000", "DeskTop"}, {}, true, "2001"},
      {"blocked prefixes skipped",
       "1000",
       {"1000", "DeskTop"},
       {{"G", "1"}, {"H", "20"}},
       true,
       "2100"},
      {"every candidate blocked",
       "1000",
       {"DeskTop"},
       {{"0", "0"},
        {"1", "1"},
        {"2", "2"},
        {"3", "3"},
        {"4", "4"},
        {"5", "5"},
        {"6", "6"},
        {"7", "7"},
        {"8", "8"},
        {"9", "9"}},
       false,
       ""},
      {"long Numbers block their beginnings",
       "1234",
       {"DeskTop"},
       {{"A", "12345678901234567890"}, {"B", "12350000000000000"}, {"C", "1236000000000000"}},
       true,
       "1237"},
      // An empty Number equals the (empty) current number and so blocks nothing.
      {"empty Number", "1000", {"1000", ""}, {{"E", ""}}, true, "1001"},
      {"out of the 32-bit range", "2147483647", {"2147483647", "DeskTop"}, {}, false, ""},
      {"Numbers beyond the range count as unnumbered",
       "1000",
       {"1000", "99999999999"},
       {},
       true,
       "1001"},
      {"negative first", "-3", {"DeskTop", "0"}, {}, true, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CServerFixture f;
    f.System(c.first);
    for (const std::string& n : c.numbers) f.Node({.number = n});
    for (const auto& [name, number] : c.groups) f.Group(name, number);
    CKernelData s;
    ASSERT_TRUE(f.Load(s));
    // A failed search must leave the caller's text alone, which only a nonempty start value can
    // show.
    std::string proposal = "untouched";
    EXPECT_EQ(s.MakeNewNodeNumber(0x200, 0, proposal, false), c.made);
    EXPECT_EQ(proposal, c.made ? c.proposal : "untouched");
  }
  EXPECT_TRUE(user.boxes.empty());

  // Without a system row there is no first Number to count from, so the call fails; so it does
  // when nothing was loaded.
  CServerFixture noSystem;
  noSystem.Node({.number = "1"});
  CKernelData s;
  ASSERT_TRUE(noSystem.Load(s));
  std::string proposal;
  EXPECT_FALSE(s.MakeNewNodeNumber(0x200, 0, proposal, false));
  CKernelData empty;
  EXPECT_FALSE(empty.MakeNewNodeNumber(0x200, 0, proposal, false));
}

// Here the prefix is the Number of the group named after the kind. The rests behind it are read as
// numbers and the largest plus one is appended: with prefix 62, 6200 gives 0, 621 gives 1, 62x
// gives 0 and 63 does not match, so the proposal is 622. The match ignores case, but the proposal
// keeps the group's spelling, as in Ab8.
TEST_F(NumberRulesTest, MakeNewNodeNumberByPrefix) {
  // 31 characters and the rest 9 make 32, but the next rest, 10, would make 33 and is refused.
  const std::string longPrefix(31, '6');
  const struct {
    const char* name;
    uint32_t kindLow, kindHigh;
    // Forces the prefix form for an endpoint kind, which then uses the group named DeskTop: prefix
    // 3 without a match gives 31.
    bool usePrefix;
    std::vector<std::pair<std::string, std::string>> groups;
    std::vector<std::string> numbers;
    bool made;
    std::string proposal;
  } cases[] = {
      {"largest plus one",
       0x40000,
       0,
       false,
       {{"Administrative Group", "62"}},
       {"6200", "621", "62x", "63"},
       true,
       "622"},
      {"none matched", 0x40000, 0, false, {{"Administrative Group", "62"}}, {"1"}, true, "621"},
      {"prefix ignores case",
       0x40000,
       0,
       false,
       {{"administrative group", "Ab"}},
       {"aB7"},
       true,
       "Ab8"},
      {"no group", 0x40000, 0, false, {}, {"1"}, false, ""},
      {"kind without name", 0x800, 0, false, {}, {"1"}, false, ""},
      {"endpoint kind asked by prefix", 0x200, 0, true, {{"DeskTop", "3"}}, {"1"}, true, "31"},
      {"rest at the top of the range",
       0x40000,
       0,
       false,
       {{"Administrative Group", "62"}},
       {"622147483647"},
       false,
       ""},
      {"rest beyond the range",
       0x40000,
       0,
       false,
       {{"Administrative Group", "62"}},
       {"6299999999999"},
       false,
       ""},
      {"longer than 32 characters",
       0x40000,
       0,
       false,
       {{"Administrative Group", longPrefix}},
       {longPrefix + "9"},
       false,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CServerFixture f;
    for (const auto& [name, number] : c.groups) f.Group(name, number);
    for (const std::string& n : c.numbers) f.Node({.number = n});
    CKernelData s;
    ASSERT_TRUE(f.Load(s));
    std::string proposal = "untouched";
    // A rest that cannot grow within the 32-bit range fails as well: 2147483647 has no successor,
    // and 99999999999 does not fit at all.
    EXPECT_EQ(s.MakeNewNodeNumber(c.kindLow, c.kindHigh, proposal, c.usePrefix), c.made);
    EXPECT_EQ(proposal, c.made ? c.proposal : "untouched");
  }
}

// Call destinations: live state, follow-on and forwards, questions answered by script.
class CallDestinationTest : public NumberRulesTest {
 protected:
  // The base SetUp registers the strings these tests compare. The call data lives in a second
  // CKernelData, apart from the plan in server.
  void SetUp() override {
    NumberRulesTest::SetUp();
    CServerFixture f;
    f.Node({.number = "2000", .description = "Desk A", .followOn = "2001", .fon = true})
        .Node(
            {.number = "2001", .description = "Desk B", .maxCalls = 1, .busy = "2002", .fob = true})
        .Node({.number = "2002", .description = "Desk C"})
        .Node({.number = "3000", .description = "Away", .noAnswer = "3001", .fona = true})
        .Node({.number = "3001", .description = "Gone"})
        .Node({.number = "3100", .description = "Starred", .noAnswer = "*", .fona = true})
        .Node({.number = "4000", .description = "Visitor", .mask = 32, .maxCalls = 1})
        .Node({.number = "4001", .description = "Guest", .mask = 32, .maxCalls = 2})
        .Node({.number = "4100", .description = "Unknown state"})
        .Node({.number = "5000", .description = "Ping", .busy = "5001", .fob = true})
        .Node({.number = "5001", .description = "Pong", .busy = "5000", .fob = true})
        .Node({.number = "6000", .description = "Master", .maxCalls = 1})
        .Node({.number = "6100", .description = "Starred follow", .followOn = "*", .fon = true});
    ASSERT_TRUE(f.Load(calls));
    using docfixture::AddCall;
    using docfixture::SetNodeWord;
    // Live state goes into the loaded tables, so it can only be written after Load.
    SetNodeWord(calls, "2001", TEL_NODE_CONNECT_STATE);
    AddCall(calls, "2001", 1, 11);
    SetNodeWord(calls, "2002", TEL_NODE_CONNECT_STATE);
    SetNodeWord(calls, "3000", TEL_NODE_DISCONNECT_STATE);
    SetNodeWord(calls, "3001", TEL_NODE_DISCONNECT_STATE);
    SetNodeWord(calls, "3100", TEL_NODE_DISCONNECT_STATE);
    // 4000 and 4001 get one call each, but only 4000, with maxCalls 1, is full.
    AddCall(calls, "4000", 0, 40);
    AddCall(calls, "4001", 0, 41);
    // Both nodes are busy and forward to each other, which closes a loop.
    for (const char* n : {"5000", "5001"}) {
      SetNodeWord(calls, n, TEL_NODE_CONNECT_STATE);
      AddCall(calls, n, 1, 50);
    }
    // As a multicast master this node stays callable although its one call reaches maxCalls.
    SetNodeWord(calls, "6000", TEL_NODE_CONNECT_STATE | TEL_MULTICAST_MASTER);
    AddCall(calls, "6000", 0, 60);
    SetNodeWord(calls, "6100", TEL_NODE_CONNECT_STATE);
  }
  CKernelData calls;
};

// Destinations are followed hop by hop: 2000 follows on to 2001, which is full and forwards to
// 2002. A target of * is not followed, so the node itself remains the destination. A loop ends at
// the node asked for and counts as unreachable, not busy, as 5000 shows.
TEST_F(CallDestinationTest, ForwardsQuestionsAndLoops) {
  const std::string unreachable =
      "The call you are trying to initiate will fail because call destination %1 (%2) is "
      "unreachable.\nAre you sure you'd like to initiate this call?";
  const std::string busy =
      "The call you are trying to initiate will fail because call destination %1 (%2) is "
      "currently busy.\nAre you sure you'd like to initiate this call?";
  // The question names the final destination, not the party first asked for: 3000 forwards to
  // 3001, so it says Gone (3001).
  auto text = [](std::string pattern, const std::string& d, const std::string& n) {
    pattern.replace(pattern.find("%1"), 2, d);
    pattern.replace(pattern.find("%2"), 2, n);
    return pattern;
  };
  const struct {
    const char* party;
    // Without asking, an unreachable or full destination is refused silently; with asking, a Yes
    // overrides the refusal.
    bool ask;
    int answer;  // 0: none scripted
    bool initiate;
    // Filled in even when the call is refused. It is empty for 999, which is no node and is
    // refused without a question.
    const char* real;
    std::string question;
  } cases[] = {
      {"2000", false, 0, true, "2002", ""},
      {"2001", true, 0, true, "2002", ""},
      {"3000", false, 0, false, "3001", ""},
      {"3000", true, IDYES, true, "3001", text(unreachable, "Gone", "3001")},
      {"3000", true, IDNO, false, "3001", text(unreachable, "Gone", "3001")},
      {"3100", false, 0, false, "3100", ""},
      {"4000", false, 0, false, "4000", ""},
      {"4000", true, IDYES, true, "4000", text(busy, "Visitor", "4000")},
      {"4001", true, 0, true, "4001", ""},
      {"4100", true, 0, true, "4100", ""},
      {"5000", false, 0, false, "5000", ""},
      {"5000", true, IDYES, true, "5000", text(unreachable, "Ping", "5000")},
      {"6000", false, 0, true, "6000", ""},
      {"6100", false, 0, true, "6100", ""},
      {"999", true, 0, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.party) + (c.ask ? " asking" : ""));
    user.boxes.clear();
    if (c.answer != 0) user.ScriptAnswers({c.answer});
    std::string real = "stale";
    EXPECT_EQ(calls.GetDestForCallInitiation(c.party, real, c.ask), c.initiate);
    EXPECT_EQ(real, c.real);
    if (c.question.empty()) {
      EXPECT_TRUE(user.boxes.empty());
    } else {
      ASSERT_EQ(user.boxes.size(), 1u);
      EXPECT_EQ(user.boxes[0].text, c.question);
      // No is the default button, so pressing Enter does not start a call that is expected to
      // fail.
      EXPECT_EQ(user.boxes[0].flags & (MB_TYPEMASK | MB_DEFMASK), MB_YESNO | MB_DEFBUTTON2);
    }
  }
  // The multicast master with its end bit counts its calls again.
  docfixture::SetNodeWord(calls, "6000",
                          TEL_NODE_CONNECT_STATE | TEL_MULTICAST_MASTER | TEL_MULTICAST_END);
  std::string real;
  EXPECT_FALSE(calls.GetDestForCallInitiation("6000", real, false));
}

TEST_F(CallDestinationTest, TracesTheDecisions) {
  dbg_SetLevel("RCI", 5);
  // Drops lines written earlier, so that the exact count below holds.
  tracetest::TakeOutput();
  std::string real;
  ASSERT_TRUE(calls.GetDestForCallInitiation("2000", real, false));
  const auto lines = tracetest::TakeOutput();
  // The "called for party" line returns for each hop, 2000, 2001 and 2002, so the list mirrors the
  // path of the call.
  const std::vector<std::pair<unsigned, std::string>> expected = {
      {5, "GetDestForCallInitiation called for party 2000 (real node is 2000)"},
      {5, "FollowOn set from 2000 to 2001"},
      {5, "GetDestForCallInitiation called for party 2001 (real node is 2001)"},
      {2, "Node 2001 is connected and busy"},
      {5, "Node 2001 has forward on busy to 2002"},
      {5, "GetDestForCallInitiation called for party 2002 (real node is 2002)"},
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto parsed = tracetest::Parse(lines[i]);
    ASSERT_TRUE(parsed.has_value()) << lines[i];
    EXPECT_EQ(parsed->level, expected[i].first) << lines[i];
    EXPECT_NE(parsed->rest.find(expected[i].second), std::string::npos) << lines[i];
  }
  // At level 2 only the busy line is written.
  dbg_SetLevel("RCI", 2);
  ASSERT_TRUE(calls.GetDestForCallInitiation("2000", real, false));
  const auto quiet = tracetest::TakeOutput();
  ASSERT_EQ(quiet.size(), 1u);
  EXPECT_NE(quiet[0].find("Node 2001 is connected and busy"), std::string::npos);
}

}  // namespace

namespace {

// The index that MakeNewNodeNumber searches agrees with IsNumberFree candidate by candidate.
TEST_F(NumberRulesTest, BlockersAgreeWithIsNumberFree) {
  CServerFixture f = Plan();
  // Both Numbers exceed the 32-bit range and so can never be candidates, but their beginnings,
  // such as 12345 and 7000, are blocked.
  f.Group("Long", "12345678901234567890").Group("Sixteen", "7000000000000000");
  CKernelData s;
  ASSERT_TRUE(f.Load(s));
  CNumberBlockers blockers(s);
  // The answers for 0 to 12999 serve as the reference for NextFree. The range reaches past 12345
  // to cover a five-digit beginning of the long group Number.
  std::vector<bool> free(13000);
  for (int v = 0; v < int(free.size()); ++v) {
    free[size_t(v)] = s.IsNumberFree(std::to_string(v), "", false);
    ASSERT_EQ(blockers.IsFree(std::to_string(v)), free[size_t(v)]) << v;
  }
  for (const char* text : {"*1", "12a", "", "123456789012345678901234567890123"})
    EXPECT_EQ(blockers.IsFree(text), s.IsNumberFree(text, "", false)) << text;
  // Each start is compared with a plain walk over the reference. From 9000 the Numbers behind the
  // prefix 9 are passed over, then 10000 to 10039, which begin with 1000 to 1003, so the answer is
  // 10040.
  for (int from : {0, 1, 7, 8, 99, 333, 1000, 4443, 5499, 6199, 6999, 8999, 9000, 12344}) {
    int expected = from;
    while (expected < int(free.size()) && !free[size_t(expected)]) ++expected;
    int64_t found = -1;
    ASSERT_TRUE(blockers.NextFree(from, INT32_MAX, found)) << from;
    EXPECT_EQ(found, expected) << from;
  }
  int64_t found = -1;
  EXPECT_FALSE(blockers.NextFree(9000, 9999, found));  // "9" blocks them all
  // A negative start yields no negative candidate. 0 is free, since the gatekeeper's 00 blocks
  // only itself.
  EXPECT_TRUE(blockers.NextFree(-5, 10, found));
  EXPECT_EQ(found, 0);
  // A leading blank and a sign are accepted, and reading stops at the first character that is no
  // digit. Text without digits gives 0. The range is that of a signed 32-bit value, so -2147483648
  // still fits.
  EXPECT_EQ(ParseDecimal(" -12x").value, -12);
  EXPECT_TRUE(ParseDecimal("2147483648").overflow);
  EXPECT_FALSE(ParseDecimal("-2147483648").overflow);
  EXPECT_EQ(ParseDecimal("abc").value, 0);
}

}  // namespace

namespace {

// A Number that fills its whole field reads, as every text field does, without the field's
// last byte: the number rules name the same text as the rest of the console.
TEST_F(NumberRulesTest, FullWidthNumberReadsAsEverywhereElse) {
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  ASSERT_NE(nodes, nullptr);
  const int field = nodes->GetFieldIndex("Number");
  ASSERT_GE(field, 0);
  const uint8_t* row = server.FindRecord("1001", kNodeBaseTableId);
  ASSERT_NE(row, nullptr);
  // As a server sends it: the whole field filled, no terminator.
  std::vector<uint8_t> image(row, row + nodes->GetRecordLength());
  // Covers exactly the Number field, so its terminator is overwritten while the other fields keep
  // their values.
  std::memset(image.data() + nodes->GetFieldOffset(field), '8', nodes->GetFieldSizeByIndex(field));
  int at = 0;
  while (at < nodes->GetRecordCount() && nodes->GetRecord(at) != row) ++at;
  ASSERT_LT(at, nodes->GetRecordCount());
  nodes->SetRecordAt(at, image.data());
  // row is read again after SetRecordAt, so the new bytes must be visible through the old pointer;
  // the former text 1001 would fail the size check.
  const std::string stored = CKernelData::RowText(nodes, row, "Number");
  ASSERT_EQ(stored.size(), size_t(nodes->GetFieldSizeByIndex(field) - 1));
  // If the rule read the field's last byte too, the candidate would still collide as a beginning,
  // but the message would name a longer Number.
  EXPECT_FALSE(server.IsNumberFree(stored, "", true));
  EXPECT_EQ(Texts(), std::vector<std::string>{Used(stored, "Desk 1001")});
}

}  // namespace
