/*
 * Feeds XML update descriptors to CDescriptorLoader and checks what it tells the user and its
 * target. Elements supplies values that load cleanly, a test changes or omits some, Descriptor
 * turns them into text, and Load writes that text beside an install file and runs the loader.
 * Results are read from two logs: the message boxes in m_user and the calls in FakeTarget. Both
 * grow over the life of a fixture, so loops clear the boxes before each case. The later tests call
 * the number parser, the node type tables and the XML path lookup directly.
 */
#include "CDescriptorLoader.h"
#include "CXMLParser.h"
#include "FakeUserInteraction.h"
#include "NodeTypeCodes.h"
#include "SUxml.h"
#include "TestEnvironment.h"

#include "ConsoleStrings.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <QDomDocument>

#include <climits>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// The tag goes directly in front of this text with no space between them, so the tests build the
// full message as tag + kMissing.
const std::string kMissing =
    "element is missing or invalid - please report this to your software provider.";

// All four methods write to one log, so a test can compare the order of calls across methods and
// also see that a call did not happen.
class FakeTarget : public IDescriptorLoadTarget {
 public:
  // The answer is whatever the test put in findResult; the arguments affect just the log. The mask
  // is logged in decimal, so DT, 0x200, appears as 512.
  int FindExistingVersion(int appVersion, int zrtVersion, uint64_t mask) override {
    calls.push_back("Find " + std::to_string(appVersion) + " " + std::to_string(zrtVersion) + " " +
                    std::to_string(mask));
    return findResult;
  }
  void ShowDescriptorValues(const DescriptorPageValues& values) override {
    calls.push_back("Show " + values.name.toStdString());
    shown = values;
  }
  void SetUpdateExisting(bool existing) override {
    calls.push_back(std::string("SetUpdateExisting ") + (existing ? "true" : "false"));
  }
  void ApplyTemplateDefaults(bool fromDescriptor, bool checkRequired) override {
    calls.push_back(std::string("ApplyTemplateDefaults ") + (fromDescriptor ? "true" : "false") +
                    " " + (checkRequired ? "true" : "false"));
  }
  int findResult = kVersionNotFound;
  std::vector<std::string> calls;
  DescriptorPageValues shown;
};

// The defaults form a complete descriptor, and file matches the setup.exe that SetUp creates. A
// test therefore changes just the value it is about, and a failure can be traced to that value.
struct Elements {
  std::string root = "ZLMSU";
  std::string zrt = "5";
  std::string app = "12";
  std::string build = "Build 345";
  std::string name = "Desktop Client";
  std::string desc = "Spring release";
  std::string node = "DT";
  std::string file = "setup.exe";
  std::string def = "/quiet";
  // Tag names to leave out altogether, which differs from giving a tag an empty value.
  std::set<std::string> omit;
};

// An omitted tag gives no text, while an empty value still gives an opening and a closing tag.
// Values are inserted without escaping, so they must not contain XML special characters unless a
// test wants that.
std::string Element(const Elements& e, const std::string& tag, const std::string& value) {
  if (e.omit.count(tag)) return {};
  return "<" + tag + ">" + value + "</" + tag + ">";
}

// App occurs twice: as the number inside Version and as the section holding Name, Desc and Node.
// The section is written literally, so omitting "App" removes just the number.
std::string Descriptor(const Elements& e) {
  return "<?xml version=\"1.0\"?>\n<" + e.root + ">\n <Version>" + Element(e, "ZRT", e.zrt) +
         Element(e, "App", e.app) + Element(e, "Build", e.build) + "</Version>\n <App>" +
         Element(e, "Name", e.name) + Element(e, "Desc", e.desc) + Element(e, "Node", e.node) +
         "</App>\n <Install>" + Element(e, "File", e.file) + Element(e, "Default", e.def) +
         "<Parameters><Reboot>no</Reboot><Log>all</Log></Parameters></Install>\n</" + e.root +
         ">\n";
}

// Truncation matters because tests rewrite the same path, for example 4096 bytes followed by 19.
// The stream closes on return, so the data can be read by the loader that runs next.
void Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

class DescriptorLoad : public ::testing::Test {
 protected:
  // The strings are registered before a test can trigger a message. The install file has 4096
  // bytes, well above the 20 that InstallFileChecks finds sufficient.
  void SetUp() override {
    RegisterConsoleStrings();
    m_folder = zlmtest::MakeTempDir("descriptor");
    Write(m_folder + "/setup.exe", std::string(4096, 'x'));
  }
  // Writes the descriptor and loads it; the messages shown are in m_user.boxes.
  bool Load(const std::string& text) {
    Write(m_folder + "/update.xml", text);
    return m_loader.LoadDescriptor(QString::fromStdString(m_folder + "/update.xml"));
  }
  // Gives the texts without their flags. Comparing the whole list also checks that no further box
  // was shown.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : m_user.boxes) texts.push_back(box.text);
    return texts;
  }

  std::string m_folder;
  zlmtest::FakeUserInteraction m_user;
  FakeTarget m_target;
  // Declared after m_target, whose reference it takes: members are built in this order and
  // destroyed in reverse.
  CDescriptorLoader m_loader{m_target};
};

// The look-up comes before anything is shown, so a stop at that point leaves the page untouched.
// 512 is the mask of DT, and the install file path is formed from the descriptor's own folder.
TEST_F(DescriptorLoad, NewVersionGoesOnWithTheFakesCallsInOrder) {
  EXPECT_TRUE(Load(Descriptor({})));
  EXPECT_TRUE(m_loader.IsLoaded());
  EXPECT_TRUE(m_user.boxes.empty());
  EXPECT_EQ(m_target.calls, (std::vector<std::string>{"Find 12 5 512", "Show Desktop Client",
                                                      "SetUpdateExisting false",
                                                      "ApplyTemplateDefaults true false"}));
  const DescriptorPageValues& v = m_target.shown;
  EXPECT_EQ(v.path.toStdString(), m_folder + "/update.xml");
  EXPECT_EQ(v.description, "Spring release");
  EXPECT_EQ(v.nodeType, "DT");
  EXPECT_EQ(v.zrtVersion, "5");
  EXPECT_EQ(v.appVersion, "12");
  EXPECT_EQ(v.build, "Build 345");
  EXPECT_EQ(v.installFile, "setup.exe");
  EXPECT_EQ(v.defaultParameters, "/quiet");
  EXPECT_EQ(v.installFilePath.toStdString(), m_folder + "/setup.exe");
}

// Against a new version, two things change after Yes: SetUpdateExisting gets true, and so does the
// second argument of ApplyTemplateDefaults.
TEST_F(DescriptorLoad, FoundAndYesReinstalls) {
  m_target.findResult = kVersionFound;
  m_user.ScriptAnswers({IDYES});
  EXPECT_TRUE(Load(Descriptor({})));
  ASSERT_EQ(m_user.boxes.size(), 1u);
  EXPECT_EQ(m_user.boxes[0].text,
            "This version already exists - press \"Yes\" if you want to re-install it. If you "
            "just want to update it then press \"No\", select the update radio button, and choose "
            "the version from the list of existing versions.");
  // The mask keeps just the button bits, so the icon chosen for the box does not matter here.
  EXPECT_EQ(m_user.boxes[0].flags & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(m_target.calls, (std::vector<std::string>{"Find 12 5 512", "Show Desktop Client",
                                                      "SetUpdateExisting true",
                                                      "ApplyTemplateDefaults true true"}));
}

// After No the log ends with the look-up: no values are shown and no defaults applied.
TEST_F(DescriptorLoad, FoundAndNoStops) {
  m_target.findResult = kVersionFound;
  m_user.ScriptAnswers({IDNO});
  EXPECT_FALSE(Load(Descriptor({})));
  EXPECT_FALSE(m_loader.IsLoaded());
  EXPECT_EQ(m_target.calls, (std::vector<std::string>{"Find 12 5 512"}));
}

TEST_F(DescriptorLoad, NoServerDataGives1197) {
  m_target.findResult = kVersionNoData;
  EXPECT_FALSE(Load(Descriptor({})));
  EXPECT_EQ(
      Texts(),
      (std::vector<std::string>{"Error accessing ZLM data base. Please view the event log."}));
  // The single call is the look-up itself; its failure ends the load.
  EXPECT_EQ(m_target.calls.size(), 1u);
}

struct MissingCase {
  std::set<std::string> omit;
  std::string tag;
};

// Where several tags are missing, one box names the first in check order and the rest go
// unmentioned. The combined cases fix that order: Name before File, Node before Build, ZRT before
// App, App before Build and File, and Build before File.
TEST_F(DescriptorLoad, MissingRequiredElementsInCheckOrder) {
  const MissingCase cases[] = {
      {{"Name"}, "<Name>"},
      {{"Node"}, "<Node>"},
      {{"ZRT"}, "<ZRT>"},
      {{"App"}, "<App>"},
      {{"Build"}, "<Build>"},
      {{"File"}, "<File>"},
      {{"File", "Name"}, "<Name>"},
      {{"Build", "Node"}, "<Node>"},
      {{"App", "ZRT"}, "<ZRT>"},
      {{"File", "App", "Build"}, "<App>"},
      {{"File", "Build"}, "<Build>"},
  };
  for (const MissingCase& c : cases) {
    m_user.boxes.clear();
    Elements e;
    e.omit = c.omit;
    EXPECT_FALSE(Load(Descriptor(e))) << c.tag;
    EXPECT_EQ(Texts(), std::vector<std::string>{c.tag + kMissing}) << c.tag;
  }
  // Required elements are checked before the look-up, so the target hears nothing of an incomplete
  // descriptor.
  EXPECT_TRUE(m_target.calls.empty());
}

// A Build tag with nothing in it gives the same message as no tag at all, whereas Desc and Default
// may be empty without a message.
TEST_F(DescriptorLoad, EmptyValuesCountAsMissingOptionalOnesMayBeEmpty) {
  Elements e;
  e.build = "";
  EXPECT_FALSE(Load(Descriptor(e)));
  EXPECT_EQ(Texts(), std::vector<std::string>{"<Build>" + kMissing});
  m_user.boxes.clear();
  Elements optional;
  optional.desc = "";
  optional.def = "";
  EXPECT_TRUE(Load(Descriptor(optional)));
  EXPECT_TRUE(m_user.boxes.empty());
}

// The text is well-formed, so the message about XML does not appear. The values are looked up
// under ZLMSU, so Name, the first one checked, is not found.
TEST_F(DescriptorLoad, OtherRootLoadsButStopsAtName) {
  Elements e;
  e.root = "Foo";
  EXPECT_FALSE(Load(Descriptor(e)));
  EXPECT_EQ(Texts(), std::vector<std::string>{"<Name>" + kMissing});
}

TEST_F(DescriptorLoad, InstallFileMustBeAPlainName) {
  // This file exists and has 100 bytes, enough for the size check, so its absolute path can be
  // refused only for not being a plain name.
  Write(m_folder + "/x", std::string(100, 'x'));
  for (const std::string& value :
       {std::string("../x"), std::string("/etc/passwd"), m_folder + "/x", std::string("a\\b"),
        std::string("sub/setup.exe"), std::string("."), std::string("..")}) {
    m_user.boxes.clear();
    Elements e;
    e.file = value;
    EXPECT_FALSE(Load(Descriptor(e))) << value;
    EXPECT_EQ(Texts(), std::vector<std::string>{"<File>" + kMissing}) << value;
  }
  EXPECT_TRUE(m_target.calls.empty());
}

TEST_F(DescriptorLoad, InstallFileChecks) {
  struct SizeCase {
    size_t size;
    bool passes;
  };
  // The limit lies between 19 and 20 bytes. The content is the same filler in each case, so size
  // alone decides the result.
  for (const SizeCase& c : {SizeCase{19, false}, SizeCase{20, true}, SizeCase{0, false}}) {
    m_user.boxes.clear();
    Write(m_folder + "/setup.exe", std::string(c.size, 'x'));
    EXPECT_EQ(Load(Descriptor({})), c.passes) << c.size;
    if (c.passes) {
      EXPECT_TRUE(m_user.boxes.empty());
    } else {
      // ASSERT, because the next lines index the first box.
      ASSERT_EQ(m_user.boxes.size(), 1u);
      EXPECT_EQ(m_user.boxes[0].text,
                "The install file provided is not a valid exe file - please contact the dealer "
                "who provided you with the update and report this problem.");
      EXPECT_EQ(m_user.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
    }
  }
  m_user.boxes.clear();
  Elements e;
  // A missing file has its own message with the full path, unlike a file that is present but too
  // short.
  e.file = "gone.exe";
  EXPECT_FALSE(Load(Descriptor(e)));
  ASSERT_EQ(m_user.boxes.size(), 1u);
  EXPECT_EQ(m_user.boxes[0].text,
            "The install file, " + m_folder +
                "/gone.exe, is missing. Software update can not continue without this file. "
                "Assuming you have removed or erased this file you will need to restore it "
                "manually in order to upgrade. ");
  EXPECT_EQ(m_user.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
}

// The internal entity would expand to 8 * 10 = 80 characters and is refused all the same. If it
// were expanded, the load would stop later with the message for Node, so the text tells the two
// outcomes apart. The oversized case is a valid descriptor with a comment after its root, which
// leaves size as the reason.
TEST_F(DescriptorLoad, UnreadableInputs) {
  const std::string notXml =
      "The file you chose is not an XML file - please check and if the problem persists "
      "contact the software upgrade provider.";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"plain text", "this is not xml"},
      {"unclosed", "<ZLMSU><App>"},
      {"internal entities",
       "<?xml version=\"1.0\"?><!DOCTYPE ZLMSU [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
       "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><ZLMSU><App><Name>&b;</Name></App></ZLMSU>"},
      {"outside entity",
       "<?xml version=\"1.0\"?><!DOCTYPE ZLMSU [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
       "<ZLMSU><App><Name>&x;</Name></App></ZLMSU>"},
      {"too large",
       Descriptor({}) + "<!--" + std::string(CXMLParser::kMaxDescriptorSize, 'x') + "-->"},
  };
  for (const Case& c : cases) {
    m_user.boxes.clear();
    EXPECT_FALSE(Load(c.text)) << c.name;
    EXPECT_EQ(Texts(), std::vector<std::string>{notXml}) << c.name;
  }
  m_user.boxes.clear();
  // A path that cannot be found is reported as a problem with the folder, not as a file that is
  // not XML.
  EXPECT_FALSE(m_loader.LoadDescriptor(QString::fromStdString(m_folder + "/none.xml")));
  EXPECT_EQ(Texts(), std::vector<std::string>{
                         "There is a problem with the selected folder - please reselect"});
}

TEST_F(DescriptorLoad, NoReaderGives1207) {
  // The factory is shared by all parsers in the process. The old one is put back right after the
  // load, before the checks, so later tests get a working document again.
  auto previous = CXMLParser::SetDocumentFactory([] { return std::unique_ptr<QDomDocument>(); });
  EXPECT_FALSE(Load(Descriptor({})));
  CXMLParser::SetDocumentFactory(previous);
  EXPECT_EQ(Texts(), std::vector<std::string>{LoadResString(1207)});
  // Without this, the comparison above would also pass if the text for 1207 and the message were
  // both empty.
  EXPECT_FALSE(LoadResString(1207).empty());
  EXPECT_TRUE(m_target.calls.empty());
}

// Text without digits still counts as present, so "abc" reaches the look-up as 0 and "12abc" as
// 12. The code matches in any case, but the page gets the spelling from the file.
TEST_F(DescriptorLoad, VersionNumbersAndCodeReachTheLookUp) {
  Elements e;
  e.app = "12abc";
  e.zrt = "abc";
  e.node = "orbispro";
  EXPECT_TRUE(Load(Descriptor(e)));
  ASSERT_FALSE(m_target.calls.empty());
  EXPECT_EQ(m_target.calls[0], "Find 12 0 " + std::to_string(1ull << 51));
  EXPECT_EQ(m_target.shown.nodeType, "orbispro");
}

// Parsing skips leading blanks, takes an optional sign and stops at the first non-digit, so "1 2"
// gives 1. Text without a number gives 0, and a value too large for int is held at INT_MAX.
TEST(DescriptorNumber, LeadingDigitsOnly) {
  const std::pair<const char*, int> cases[] = {
      {"12abc", 12}, {"abc", 0}, {"", 0},
      {" 7", 7},     {"-3", -3}, {"+4", 4},
      {"0012", 12},  {"1 2", 1}, {"99999999999", INT_MAX},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(DescriptorNumber(text), value) << text;
}

// Case is ignored but the whole text must match: "DT " with its trailing blank gives 0, as an
// unknown name does. Masks from bit 44 up need the 64-bit 1ull, as shifting a plain int that far
// is undefined.
TEST(NodeTypeCodes, NamesToMasks) {
  const std::pair<const char*, uint64_t> cases[] = {
      {"ZRT", 0x400},
      {"admin", 0x1},
      {"TNB", 0x8000},
      {"dt", 0x200},
      {"LTXN-Server", 1ull << 44},
      {"ltxn-client", 1ull << 48},
      {"OB", 0x1000},
      {"gr", 1ull << 52},
      {"KT90", 0x2000},
      {"kt70", 0x10000},
      {"OrbisPro", 1ull << 51},
      {"XYZ", 0},
      {"", 0},
      {"DT ", 0},
  };
  for (const auto& [code, mask] : cases) EXPECT_EQ(NodeTypeNameToMask(code), mask) << code;
}

// A nonzero mask without its own name falls back to KT90. 0x201 combines the bits of DT and ADMIN
// and is not split into them, so converting such a mask to a name and back gives 0x2000 and not
// the original.
TEST(NodeTypeCodes, MasksToNames) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0x8000, "TnB"},
      {0x400, "ZRT"},
      {0x1, "ADMIN"},
      {0x200, "DT"},
      {0x1000, "OB"},
      {1ull << 51, "OrbisPro"},
      {1ull << 44, "LTXN-SERVER"},
      {1ull << 48, "LTXN-CLIENT"},
      {1ull << 52, "GR"},
      {0x10000, "KT70"},
      {0x2000, "KT90"},
      {0x4000, "KT90"},
      {0x201, "KT90"},
      {0, ""},
  };
  for (const auto& [mask, name] : cases) EXPECT_EQ(NodeTypeMaskToName(mask), name) << mask;
  // Every listed name reads back as its own mask; 0 does not turn into another kind.
  EXPECT_EQ(NodeTypeNameToMask(NodeTypeMaskToName(0)), 0u);
}

// The first App has no Name, so the lookup must go on to the next App instead of stopping at the
// first element that matches part of the path. Text inside nested tags is joined, giving "first
// bold end". A path must start at the root, which is why "App/Name" finds nothing.
TEST(SUxmlPaths, FirstElementInDocumentOrderAndItsWholeText) {
  QDomDocument document;
  ASSERT_TRUE(document.setContent(QByteArray(
      "<ZLMSU><App><Desc>only</Desc></App><App><Name>first <b>bold</b> end</Name></App>"
      "<App><Name>second</Name></App><Install><Parameters><A>1</A><B>two</B></Parameters>"
      "</Install></ZLMSU>")));
  EXPECT_EQ(SUxml::GetNodeText(document, "ZLMSU/App/Name"), "first bold end");
  EXPECT_EQ(SUxml::GetNodeText(document, "ZLMSU/App/Desc"), "only");
  EXPECT_EQ(SUxml::GetNodeText(document, "ZLMSU/App/Node"), "");
  EXPECT_EQ(SUxml::GetNodeText(document, "App/Name"), "");
  // The constructor argument plays no part here, because ReadValues is given a document that is
  // already parsed.
  SUxml reader("unused");
  EXPECT_TRUE(reader.ReadValues(document));
  EXPECT_EQ(reader.GetName(), "first bold end");
  // The children of Parameters are not a fixed set: each tag name becomes a key with its text as
  // the value.
  const auto parameters = reader.GetParameters();
  EXPECT_EQ(parameters.size(), 2);
  EXPECT_EQ(parameters.value("A"), "1");
  EXPECT_EQ(parameters.value("B"), "two");
}

}  // namespace
