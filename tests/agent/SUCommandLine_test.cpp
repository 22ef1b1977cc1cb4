/*
 * Tests the option list that the agent passes between its processes as one text with "*" between
 * names and values, and the converter that builds such a text from program arguments. The list is
 * filled from that text, from arguments or by single calls, and is written out again as plain
 * text, as a redacted text for logs or as a bounded message ending in a zero byte. The main rule
 * under test is that a separator or an option name inside a value must neither move the pairs nor
 * reveal a password. The converter writes values unquoted, so it refuses arguments that hold the
 * separator.
 */
#include "SUCmdConverter.h"
#include "SUCommandLine.h"
#include "SUTraceModules.h"

#include "scrambler/Scrambler.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

struct StarCase {
  const char* text;
  const char* name;
  const char* value;   // read back with Get
  // Differs from the value read back by its quotes: parsing stores values quoted and Get removes
  // them.
  const char* stored;  // as held in the map
  // The number of different names, so a repeated name counts once.
  int options;
};

class StarParse : public ::testing::TestWithParam<StarCase> {};

TEST_P(StarParse, ReadsPairs) {
  const StarCase& c = GetParam();
  SUCommandLine list;
  EXPECT_EQ(list.ParseStarString(c.text), c.options);
  ASSERT_TRUE(list.Exists(c.name));
  EXPECT_EQ(list.Get(c.name), c.value);
  EXPECT_EQ(list.Options().at(c.name).at(0), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StarParse,
    ::testing::Values(StarCase{"-ins*a*", "-ins", "a", "\"a\"", 1},
                      // Split by names: a "*" inside a value stays there.
                      StarCase{"-d*\"x*y\"*-p*\"S3\"*", "-d", "x*y", "\"x*y\"", 2},
                      StarCase{"-d*\"x*-u*y\"*-p*\"S3\"*", "-p", "S3", "\"S3\"", 2},
                      StarCase{"-icl*/s a*b*-zlmu*5*", "-icl", "/s a*b", "\"/s a*b\"", 2},
                      StarCase{"-icl*-s*-zlmu*5*", "-icl", "-s", "\"-s\"", 2},
                      StarCase{"junk*-ins*a*", "-ins", "a", "\"a\"", 1},
                      StarCase{"-ins*a", "-ins", "a", "\"a\"", 1},
                      StarCase{"-ins*a*-zlmu*", "-zlmu", "", "", 2},
                      StarCase{"-x*a*-x*b*", "-x", "a", "\"a\"", 1},
                      StarCase{"-ins*\"q\"*", "-ins", "q", "\"q\"", 1},
                      StarCase{"-ins", "-ins", "", "", 1}));

// A "*" inside a value never shifts the pairs: the redacted form shows no password, and the
// list joins back to the same text.
TEST(SUCommandLine, StarsInsideValuesKeepThePairs) {
  const std::string secret = "S3cr3t-VALUE";
  SUCommandLine sent;
  // This value holds a separator, something that looks like a password option, and a quote
  // followed by a separator, each of which could end it too early.
  sent.Set("-icl", "/s a*b *-p*x \"*");
  sent.Set("-d", "*");
  sent.Set("-p", secret);
  sent.Set("-fp", "f*p");
  sent.Set("-u", "bob");
  sent.Set("-x", "-");
  SUCommandLine read;
  EXPECT_EQ(read.ParseStarString(sent.Join("*")), 6);
  for (const char* name : {"-icl", "-d", "-p", "-fp", "-u", "-x"})
    EXPECT_EQ(read.Get(name), sent.Get(name)) << name;
  EXPECT_EQ(read.Join("*"), sent.Join("*"));
  // Both passwords have to be hidden, and the one for -fp contains a separator, so hiding only its
  // first piece would leave the rest readable.
  EXPECT_EQ(read.JoinRedacted("*").find("S3cr3t"), std::string::npos);
  EXPECT_EQ(read.JoinRedacted("*").find("f*p"), std::string::npos);
}

TEST(SUCommandLine, EmptyTextAndEmptyList) {
  SUCommandLine list;
  list.Set("-ins", "x");
  // Parsing replaces the old contents: the option set before is gone, even though the new text is
  // empty.
  EXPECT_EQ(list.ParseStarString(""), 0);
  EXPECT_EQ(list.Join("*"), "");
  std::vector<uint8_t> pipe;
  ASSERT_TRUE(list.BuildPipeMessage(pipe));
  EXPECT_EQ(pipe, std::vector<uint8_t>{0});
  // An absent name gives -1, which keeps it apart from a name that is present without values and
  // gives 0.
  EXPECT_EQ(list.ValueCount("-ins"), -1);
  EXPECT_EQ(list.Get("-ins", 3), "");
}

TEST(SUCommandLine, UsageTextByteExact) {
  const char* expected =
      "USAGE  cmnd -p [compulsory parameter] -p <optional parameter>\n"
      "-ins   [.exe to run to start install]\n"
      "-icl   <Command Lime for install>\n"
      "-u     <windows user's name>\n"
      "-p     <windows user's password>\n"
      "-d     <windows user's domain>\n"
      "-zlmu  <ZLM Unique node id for log in>\n"
      "-imp   <File to run in impersonation mode> \n";
  EXPECT_STREQ(SUCommandLine::Usage(), expected);
}

// Quote leaves a text alone that is empty or already has a quote at both ends; a lone quote cannot
// be both ends, so it is wrapped. Unquote takes off one pair and only from three characters on.
TEST(SUCommandLine, QuoteAndUnquote) {
  struct {
    const char* in;
    const char* quoted;
    const char* unquoted;
  } cases[] = {
      {"", "", ""},
      {"a", "\"a\"", "a"},
      {"\"a\"", "\"a\"", "a"},
      {"\"\"", "\"\"", "\"\""},  // shorter than 3: kept
      {"\"", "\"\"\"", "\""},
      {"a\"", "\"a\"\"", "a\""},
      {"/s /v", "\"/s /v\"", "/s /v"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SUCommandLine::Quote(c.in), c.quoted) << c.in;
    EXPECT_EQ(SUCommandLine::Unquote(c.in), c.unquoted) << c.in;
  }
}

// Leading digits count and the rest is ignored; a text without any gives 0, the same as an empty
// one.
TEST(SUCommandLine, ZlmuAsNumber) {
  struct {
    const char* text;
    long number;
  } cases[] = {{"12abc", 12}, {"abc", 0}, {"42", 42}, {"", 0}, {"-7", -7}};
  for (const auto& c : cases) {
    SUCommandLine list;
    list.Set("-zlmu", c.text);
    EXPECT_EQ(list.GetZlmUniqueId(), c.number) << c.text;
  }
}

TEST(SUCommandLine, SetKeepsFirstAndSetImpIfEmpty) {
  SUCommandLine list;
  list.Set("-u", "bob");
  list.Set("-u", "eve");
  EXPECT_EQ(list.GetUser(), "bob");
  list.SetImpIfEmpty("/opt/agent");
  list.SetImpIfEmpty("/other");
  EXPECT_EQ(list.GetImpersonator(), "/opt/agent");
  SUCommandLine second;
  second.ParseStarString("-imp**");
  second.SetImpIfEmpty("/x");  // present but empty: still the first pair wins
  EXPECT_EQ(second.GetImpersonator(), "");
}

// Names sort by their bytes, so -fip comes before -fp and -fu, whatever the order of setting. An
// empty value gets no quotes and leaves two separators in a row. The redacted form masks -p and
// -fp and nothing else.
TEST(SUCommandLine, JoinOrdersByNameBytesAndQuotesOnce) {
  SUCommandLine list;
  for (const char* name : {"-zlmu", "-u", "-p", "-ins", "-imp", "-icl", "-fu", "-fp", "-fip", "-d"})
    list.Set(name, std::string("v") + name);
  list.Set("-x", "\"q\"");
  list.Set("-y", "");
  EXPECT_EQ(list.Join("*"),
            "-d*\"v-d\"*-fip*\"v-fip\"*-fp*\"v-fp\"*-fu*\"v-fu\"*-icl*\"v-icl\"*-imp*\"v-imp\"*"
            "-ins*\"v-ins\"*-p*\"v-p\"*-u*\"v-u\"*-x*\"q\"*-y**-zlmu*\"v-zlmu\"*");
  EXPECT_EQ(list.JoinRedacted(" "),
            "-d \"v-d\" -fip \"v-fip\" -fp \"***\" -fu \"v-fu\" -icl \"v-icl\" -imp \"v-imp\" "
            "-ins \"v-ins\" -p \"***\" -u \"v-u\" -x \"q\" -y  -zlmu \"v-zlmu\" ");
}

TEST(SUCommandLine, PipeMessageOfAnAgentListAndItsRedactedForm) {
  const std::string scrambled = SUCommandLine::Scramble("secret");
  ASSERT_FALSE(scrambled.empty());
  const char* argv[] = {"SUCourier",       "-ins", "X",  "-zlmu", "42", "-u", "bob", "-p",
                        scrambled.c_str(), "-d",   "DOM"};
  SUCommandLine list;
  // Eleven arguments are the program name and five pairs.
  EXPECT_EQ(list.ParseArguments(11, argv), 5);
  list.SetImpIfEmpty("/usr/bin/SUCourier");
  std::vector<uint8_t> pipe;
  ASSERT_TRUE(list.BuildPipeMessage(pipe));
  // The password travels in its scrambled form; only GetPassword(true) turns it back into the
  // clear text.
  std::string expected = "-d*\"DOM\"*-imp*\"/usr/bin/SUCourier\"*-ins*\"X\"*-p*\"" + scrambled +
                         "\"*-u*\"bob\"*-zlmu*\"42\"*";
  expected.push_back('\0');
  EXPECT_EQ(std::string(pipe.begin(), pipe.end()), expected);
  const std::string redacted = list.JoinRedacted("*");
  EXPECT_EQ(
      redacted,
      "-d*\"DOM\"*-imp*\"/usr/bin/SUCourier\"*-ins*\"X\"*-p*\"***\"*-u*\"bob\"*-zlmu*\"42\"*");
  EXPECT_EQ(redacted.find(scrambled), std::string::npos);
  EXPECT_EQ(list.GetPassword(true), "secret");
  EXPECT_EQ(list.GetPassword(false), scrambled);
}

TEST(SUCommandLine, PipeMessageLimit) {
  SUCommandLine list;
  list.Set("-ins", std::string(1014, 'a'));  // "-ins*" + 1016 + "*" + NUL = 1023
  std::vector<uint8_t> pipe;
  EXPECT_TRUE(list.BuildPipeMessage(pipe));
  EXPECT_EQ(pipe.size(), 1023u);
  SUCommandLine longer;
  // Two characters more give 5 + 1018 + 1 + 1 = 1025 bytes, which is refused. The buffer still
  // holds the earlier message at this point and has to come back empty.
  longer.Set("-ins", std::string(1016, 'a'));
  EXPECT_FALSE(longer.BuildPipeMessage(pipe));
  EXPECT_TRUE(pipe.empty());
}

// A stored text that cannot be descrambled reads as empty instead of as itself, while the raw form
// stays available.
TEST(SUCommandLine, DescramblingFailureReadsEmpty) {
  SUCommandLine list;
  list.Set("-fp", "not scrambled");
  list.Set("-p", "");
  EXPECT_EQ(list.GetFtpPassword(true), "");
  EXPECT_EQ(list.GetFtpPassword(false), "not scrambled");
  EXPECT_EQ(list.GetPassword(true), "");
}

struct ComposeCase {
  // The order is that of Compose's parameters; the table of cases relies on it.
  const char* values[9];  // ins icl u p d zlmu fip fu fp
  bool result;
  const char* joined;
};

class Compose : public ::testing::TestWithParam<ComposeCase> {};

TEST_P(Compose, SetsCompleteGroupsOnly) {
  const ComposeCase& c = GetParam();
  SUCommandLine list;
  const char* const* v = c.values;
  EXPECT_EQ(list.Compose(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]), c.result);
  EXPECT_EQ(list.Join("*"), c.joined);
}

// Without ins or zlmu nothing is set and the call fails. The other options are optional but go in
// groups: an empty p drops u and d as well, and an empty fip drops fu and fp. An empty fu does not
// break its group and is written as "-fu**".
INSTANTIATE_TEST_SUITE_P(
    Cases, Compose,
    ::testing::Values(
        ComposeCase{{"", "i", "u", "p", "d", "1", "f", "fu", "fp"}, false, ""},
        ComposeCase{{"x", "i", "u", "p", "d", "", "f", "fu", "fp"}, false, ""},
        ComposeCase{{"x", "", "", "", "", "7", "", "", ""}, true, "-ins*\"x\"*-zlmu*\"7\"*"},
        ComposeCase{{"x", "/s /v", "u", "", "d", "7", "", "fu", "fp"},
                    true,
                    "-icl*\"/s /v\"*-ins*\"x\"*-zlmu*\"7\"*"},
        ComposeCase{{"x", "", "u", "p", "d", "7", "1.2.3.4", "", "fp"},
                    true,
                    "-d*\"d\"*-fip*\"1.2.3.4\"*-fp*\"fp\"*-fu**-ins*\"x\"*-p*\"p\"*-u*\"u\"*"
                    "-zlmu*\"7\"*"}));

// A dash followed by a digit is a value, not a name, so "-5" joins the values of -ins. Names may
// stand without a value, which leaves four names in all.
TEST(SUCommandLine, ArgumentParser) {
  const char* argv[] = {"prog", "-ins", "a", "b", "-5", "-icl", "-u", "bob", "c", "-z"};
  SUCommandLine list;
  EXPECT_EQ(list.ParseArguments(10, argv), 4);
  EXPECT_EQ(list.ValueCount("-ins"), 3);  // "a", then "b" and "-5" appended
  EXPECT_EQ(list.Get("-ins", 1), "b");
  EXPECT_EQ(list.Get("-ins", 2), "-5");
  EXPECT_EQ(list.ValueCount("-icl"), 0);
  EXPECT_EQ(list.Get("-u", 1), "c");
  EXPECT_EQ(list.ValueCount("-z"), 0);
  // Values read from arguments are not quoted in the map; Join quotes them.
  EXPECT_EQ(list.Options().at("-u").at(0), "bob");
  // Join writes only the first value of a name: "b", "-5" and "c" do not appear.
  EXPECT_EQ(list.Join("*"), "-icl**-ins*\"a\"*-u*\"bob\"*-z**");
}

std::mutex g_traceLock;
std::string g_trace;

void Capture(const char* text) {
  // The text is written by the trace sink and read by the tests, so both sides take the lock.
  std::lock_guard<std::mutex> guard(g_traceLock);
  g_trace += text;
}

// Collects the trace of the agent's first module while it lives.
class TraceCapture {
 public:
  TraceCapture() {
    SUInstallTraceModules();
    dbg_SetLevel("SUCOURIER", 2);
    g_trace.clear();
    // The sink goes in last, after the old text is cleared, so only what is traced from here on is
    // collected.
    dbg_SetOutputSink(Capture);
  }
  ~TraceCapture() { dbg_SetOutputSink(nullptr); }
  std::string Text() const {
    std::lock_guard<std::mutex> guard(g_traceLock);
    return g_trace;
  }
};

// The list starts with the program name, as in main, and this first entry does not appear in the
// output.
std::string Convert(std::vector<const char*> argv, SUCmdConverter& converter) {
  ParseCommandLine(converter, static_cast<int>(argv.size()), argv.data());
  return converter.GetOutput();
}

// Dashes and the leading slash of "/s /v" must survive the conversion, and a value with a blank
// stays one value. The output has no quotes, yet the option list reads it back correctly.
TEST(SUCmdConverter, RestoresFlagCharactersAndKeepsArgumentsWhole) {
  SUCmdConverter converter("*");
  EXPECT_EQ(
      Convert({"SUCourier", "-ins", "\\\\srv\\share\\setup.exe", "-icl", "/s /v", "-zlmu", "12"},
              converter),
      "-ins*\\\\srv\\share\\setup.exe*-icl*/s /v*-zlmu*12*");
  EXPECT_FALSE(converter.Failed());
  SUCommandLine list;
  list.ParseStarString(converter.GetOutput());
  EXPECT_EQ(list.GetInstallCmdLine(), "/s /v");
  EXPECT_EQ(list.GetZlmUniqueId(), 12);
}

// If it were let through, "a*-fip*evil" would be read back as an extra -fip option. Arguments are
// counted after the program name, which makes this one number 4. The error and the trace give only
// that number, since the content could be confidential.
TEST(SUCmdConverter, RefusesAnArgumentHoldingTheSeparator) {
  TraceCapture trace;
  SUCmdConverter converter("*");
  Convert({"SUCourier", "-ins", "x", "-icl", "a*-fip*evil", "-zlmu", "1"}, converter);
  EXPECT_TRUE(converter.Failed());
  EXPECT_NE(converter.GetError().find("argument 4"), std::string::npos);
  EXPECT_EQ(converter.GetError().find("evil"), std::string::npos);
  EXPECT_NE(trace.Text().find("Command line argument 4 holds the separator"), std::string::npos);
  EXPECT_EQ(trace.Text().find("evil"), std::string::npos);
}

// An odd count means that some name has no value; this is traced but is not a failure.
TEST(SUCmdConverter, OddCountStillConverts) {
  TraceCapture trace;
  SUCmdConverter converter("*");
  EXPECT_EQ(Convert({"SUCourier", "-ins", "-zlmu", "5"}, converter), "-ins*-zlmu*5*");
  EXPECT_FALSE(converter.Failed());
  EXPECT_EQ(converter.GetArgumentCount(), 3);
  SUCommandLine list;
  list.ParseStarString(converter.GetOutput());
  // The token after a name is its value, and the value runs to the next name: "5" stays in it.
  EXPECT_EQ(list.GetInstall(), "-zlmu*5");
  EXPECT_FALSE(list.Exists("-zlmu"));
  EXPECT_NE(trace.Text().find("Odd number of command line arguments (3)"), std::string::npos);
}

}  // namespace
