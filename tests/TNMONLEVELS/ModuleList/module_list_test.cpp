/*
 * Checks how a module list text is cut into components and modules, and which names pass. In the
 * text '#' ends a component's segment, '*' parts its head from its items, ';' ends an item and ':'
 * separates name, type and level. The first test reads the parsed fields directly, the table goes
 * through Shape to compare whole results as one string, and the last tests call the name checks
 * and TextFromExtra on their own.
 */
#include "CModuleListParser.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleListParser, ExampleGivesComponentsModulesAndWindows) {
  const auto components =
      CModuleListParser::Parse("Core;CoreClass;Core Window*Net:2:3;Audio:5:8;#Srv;;*Main:1:0;#");
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0].name, "Core");
  EXPECT_EQ(components[0].className, "CoreClass");
  EXPECT_EQ(components[0].windowName, "Core Window");
  ASSERT_EQ(components[0].modules.size(), 2u);
  EXPECT_EQ(components[0].modules[0].name, "Net");
  EXPECT_EQ(components[0].modules[0].type, 2u);
  EXPECT_EQ(components[0].modules[0].level, 3);
  EXPECT_EQ(components[0].modules[1].name, "Audio");
  EXPECT_EQ(components[0].modules[1].type, 5u);
  EXPECT_EQ(components[0].modules[1].level, 8);
  EXPECT_EQ(components[1].name, "Srv");
  EXPECT_EQ(components[1].className, "");
  EXPECT_EQ(components[1].windowName, "");
  ASSERT_EQ(components[1].modules.size(), 1u);
  EXPECT_EQ(components[1].modules[0].name, "Main");
}

struct ShapeCase {
  const char* text;
  const char* expected;  // "component:module,module|component:..." in order
};

// Leaves out class and window names, so the rows compare only names and numbers. A module is
// written as name=type/level, and a component without modules as just "A:".
std::string Shape(const std::vector<ParsedComponent>& components) {
  std::string out;
  for (const auto& c : components) {
    if (!out.empty()) out += "|";
    out += c.name + ":";
    for (std::size_t i = 0; i < c.modules.size(); ++i) {
      out += (i ? "," : "") + c.modules[i].name + "=" + std::to_string(c.modules[i].type) + "/" +
             std::to_string(c.modules[i].level);
    }
  }
  return out;
}

TEST(ModuleListParser, IrregularTextsKeepWhatTheRulesExtract) {
  // A text without any '#' gives nothing, yet once there is one, what follows the last '#' still
  // counts as a segment. An item without its ';' is dropped but its component stays, whereas a
  // segment without '*' is lost whole.
  const ShapeCase cases[] = {
      {"", ""},
      {"Core*Net:2:3;", ""},                        // no '#': no segment
      {"A*x:1:2;##B*y:1:1;#", "A:x=1/2"},           // an empty segment ends the list
      {"A*x:1:2;#B*y:1:1;", "A:x=1/2|B:y=1/1"},     // the last segment runs to the end
      {"A*x:1:2;;y:1:1;#", "A:x=1/2"},              // an empty item ends the items
      {"A*x:1:2#", "A:"},                           // no ';': no item
      {"A*x;#", "A:x=0/0"},                         // missing numbers read as 0
      {"A*x:7z:12;#", "A:x=7/8"},                   // leading digits; level clamped to 8
      {"A*x:99999999999:3;#", "A:x=4294967295/3"},  // type saturates
      {"x:1:1;#", ""},                              // no '*': empty component name refused
      {"A;cls*x:1:1;#", "A:x=1/1"},                 // one ';': no window values
  };
  for (const ShapeCase& c : cases) {
    EXPECT_EQ(Shape(CModuleListParser::Parse(c.text)), c.expected) << c.text;
  }
}

TEST(ModuleListParser, ComponentNamesMustBePlainModuleNamesMayHoldBlanksAndLetters) {
  // Component names become library file names; module names only registry keys.
  std::vector<std::string> refused;
  // A refused component takes its modules with it, so the m under ../x appears nowhere, while a
  // refused module leaves its neighbours in place. Both kinds are reported in one list, in text
  // order.
  const auto components = CModuleListParser::Parse(
      "../x*m:1:1;#/opt/x/evil*m:1:1;#Ok*../up:2:1;a\\b:2:1;good:2:1;Audio In:2:3;"
      "Caf\xC3\xA9:2:4;x/y:2:1;bell\x07:2:1;#a b*m:1:1;#..*m:1:1;#",
      &refused);
  EXPECT_EQ(Shape(components), "Ok:good=2/1,Audio In=2/3,Caf\xC3\xA9=2/4");
  EXPECT_EQ(refused, (std::vector<std::string>{"../x", "/opt/x/evil", "../up", "a\\b", "x/y",
                                               "bell\x07", "a b", ".."}));
}

TEST(ModuleListParser, PlainNames) {
  for (const char* good : {"Core", "a.b", "x_y-z", "N1"}) {
    EXPECT_TRUE(CModuleListParser::IsPlainName(good)) << good;
  }
  for (const char* bad : {"", ".", "..", "a..b", "a/b", "a\\b", "a b", "a;b", "\xC3\xA9"}) {
    EXPECT_FALSE(CModuleListParser::IsPlainName(bad)) << bad;
  }
  EXPECT_FALSE(CModuleListParser::IsPlainName(std::string(256, 'a')));
}

TEST(ModuleListParser, ModuleNames) {
  // The lone byte 0xFC in the fourth name is not valid UTF-8, so module names need not be UTF-8.
  for (const char* good : {"Core", "Audio In", "Caf\xC3\xA9", "M\xFCller", "a.b", "x (2)"}) {
    EXPECT_TRUE(CModuleListParser::IsModuleName(good)) << good;
  }
  for (const char* bad : {"", "..", "a..b", "a/b", "a\\b", "tab\there", "nl\n", "del\x7F"}) {
    EXPECT_FALSE(CModuleListParser::IsModuleName(bad)) << bad;
  }
  EXPECT_TRUE(CModuleListParser::IsModuleName(std::string(255, 'a')));
  EXPECT_FALSE(CModuleListParser::IsModuleName(std::string(256, 'a')));
}

TEST(ModuleListParser, TextEndsThreeBytesBeforeExtraEndOrAtZero) {
  const std::string extra = "abcdefXYZ";
  const auto* bytes = reinterpret_cast<const uint8_t*>(extra.data());
  // 9 bytes less 3 leave 6. Sizes below 3 have to give an empty text, since an unsigned
  // subtraction would wrap to a huge length.
  EXPECT_EQ(CModuleListParser::TextFromExtra(bytes, extra.size()), "abcdef");
  EXPECT_EQ(CModuleListParser::TextFromExtra(bytes, 2), "");
  EXPECT_EQ(CModuleListParser::TextFromExtra(bytes, 0), "");
  const uint8_t withZero[] = {'a', 'b', 0, 'c', 'd', 'e', 'f'};
  // 7 less 3 leaves a, b, 0 and c, and the zero then ends the text after two characters.
  EXPECT_EQ(CModuleListParser::TextFromExtra(withZero, sizeof withZero), "ab");
}

}  // namespace
