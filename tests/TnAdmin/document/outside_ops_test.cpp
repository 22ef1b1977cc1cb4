// The node operations that reach outside the console, with recording fakes for the pinger,
// the process starter, the URL opener and the clipboard: what each starts or opens for a
// node, what it shows, and that an address the server sends which is no IPv4 address
// reaches nothing.
#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "INodeCommandDialogs.h"
#include "OutsideServices.h"
#include "ServerTables.h"
#include "UpgradeCommand.h"

#include "net/Pinger.h"
#include "util/CXRRegistry.h"
#include "util/ItemTypes.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Used both as a node's mask and as a registration's NodeTypeMask, so that a registration applies
// to nodes of its kind.
constexpr uint64_t kDesktop = 0x200;
constexpr uint64_t kGateway = 0x1000;

// Takes the pinger's place for its lifetime and then puts the previous one back, so the next test
// is not affected.
class RecordingPinger : public IPinger {
 public:
  RecordingPinger() { m_previous = SetPinger(this); }
  ~RecordingPinger() override { SetPinger(m_previous); }
  // Joins all arguments into one line, so a test can compare a whole call at once.
  bool Ping(const std::string& address, int ttl, unsigned timeoutMs, int dataSize) override {
    calls.push_back(address + " ttl " + std::to_string(ttl) + " wait " + std::to_string(timeoutMs) +
                    " size " + std::to_string(dataSize));
    return answer;
  }
  Strings calls;
  bool answer = true;

 private:
  IPinger* m_previous = nullptr;
};

// One object stands in for the browser, the clipboard and the remembered question. Its destructor
// sets these services to null, not to earlier ones, so two such objects must not overlap.
class RecordingDesktop : public IUrlOpener, public ITextClipboard, public IKeptAnswerBox {
 public:
  RecordingDesktop() {
    outside::SetUrlOpener(this);
    outside::SetTextClipboard(this);
    outside::SetKeptAnswerBox(this);
  }
  ~RecordingDesktop() override {
    outside::SetUrlOpener(nullptr);
    outside::SetTextClipboard(nullptr);
    outside::SetKeptAnswerBox(nullptr);
  }
  bool OpenUrl(const std::string& url) override {
    urls.push_back(url);
    return true;
  }
  bool OpenLocalFile(const std::string& path) override {
    files.push_back(path);
    return true;
  }
  // The text is recorded even when the clipboard is told to fail.
  bool SetText(const std::string& text) override {
    clipboard.push_back(text);
    return clipboardWorks;
  }
  // Keeps the name under which the answer is remembered together with the question, and ignores
  // the flags.
  int Ask(const std::string& text, unsigned, const std::string& valueName) override {
    kept.push_back(valueName + ": " + text);
    return keptAnswer;
  }
  Strings urls, files, clipboard, kept;
  bool clipboardWorks = true;
  int keptAnswer = IDYES;
};

// Only the launch dialog is recorded; the other dialogs decline or do nothing.
class RecordingLaunch : public INodeCommandDialogs {
 public:
  RecordingLaunch() { CAdminDoc::SetNodeCommandDialogs(this); }
  ~RecordingLaunch() override { CAdminDoc::SetNodeCommandDialogs(nullptr); }
  bool AskNewServices(const std::string&, const std::string&) override { return false; }
  bool AskBridgeServices(CBridgeServicesAnswer&) override { return false; }
  void ChangeNumberRange(CAdminDoc&, const CNodeSelection&) override {}
  void RunLaunchDialog(const std::string& address) override { launched.push_back(address); }
  Strings launched;
};

// An executable file that does nothing.
std::string MakeTool(const std::string& name) {
  const std::string dir = std::filesystem::temp_directory_path() / "zlm-outside-ops-tools";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/" + name;
  // The temporary stream closes the file at the end of this statement, before chmod makes it
  // executable.
  std::ofstream(path) << "#!/bin/sh\nexit 0\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

// Returns void because the ASSERT macros leave with a plain return. A failure ends only this
// helper, not the calling test.
void WriteMachineValue(const std::string& key, const std::string& value, const std::string& text) {
  CXRRegistry reg;
  reg.Connect(RegHive::LocalMachine);
  ASSERT_TRUE(reg.Create(key));
  ASSERT_TRUE(reg.WriteString(value, text));
}

// The recorders are declared before doc, so the document is destroyed first, while they are still
// registered.
class OutsideOps : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }

  // One server: a web-managed desktop (its registration's path given), a gateway whose
  // registration has no web management, a KT 70 and a Quill, each at its address.
  void Load(const std::string& deskAddress, const std::string& webPath = ":8080/setup",
            const std::string& stewardUrl = {}, const std::string& ktAddress = "10.1.2.5") {
    // The desktop's VendorID ACME meets acme, so case does not count, and Ignore in a registration
    // stands for any value. Registration 1 wants the product Phone, but the desktop is a Cam, so
    // registration 2 supplies the path. The CQuillGeneralData row puts the KT 70, whose hardware
    // is KTMAC, in a conversation, which matters only once the node is also connected.
    docfixture::CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "2000", .description = "Desk", .mask = kDesktop, .ip = deskAddress})
        .Node({.number = "2001", .description = "Gw", .mask = kGateway, .ip = "10.1.2.4"})
        .Node({.number = "3000",
               .description = "Kt",
               .mask = ITEM_KT70,
               .mac = "KTMAC",
               .ip = ktAddress})
        .Node({.number = "3100", .description = "Quill", .mask = ITEM_QUILL, .ip = "10.1.2.6"})
        .AnyRow<CH323Data>(
            {{"Number", "2000"}, {"VendorID", "ACME"}, {"ProductID", "Cam"}, {"VersionID", "1"}})
        .AnyRow<CH323Data>({{"Number", "2001"}, {"VendorID", "Acme"}})
        // Not this desktop's product: passed over.
        .AnyRow<CH323RegistrationData>(
            {{"VendorID", "acme"},
             {"ProductID", "Phone"},
             {"VersionID", "Ignore"},
             {"Offset", ":1/wrong"}},
            {{"ProductIndex", 1}, {"NodeTypeMask", int64_t(kDesktop)}, {"SupportsWebManagment", 1}})
        .AnyRow<CH323RegistrationData>(
            {{"VendorID", "acme"},
             {"ProductID", "Ignore"},
             {"VersionID", "Ignore"},
             {"Offset", webPath}},
            {{"ProductIndex", 2}, {"NodeTypeMask", int64_t(kDesktop)}, {"SupportsWebManagment", 1}})
        .AnyRow<CH323RegistrationData>(
            {{"VendorID", "Ignore"},
             {"ProductID", "Ignore"},
             {"VersionID", "Ignore"},
             {"Offset", "gw.html"}},
            {{"ProductIndex", 3}, {"NodeTypeMask", int64_t(kGateway)}, {"SupportsWebManagment", 0}})
        .AnyRow<CQuillGeneralData>({{"HWUniqueID", "KTMAC"}}, {{"InConversation", 1}})
        .AnyRow<CSystemData>({{"SysName", "Zlm"}, {"StewardURL", stewardUrl}});
    // Load may run several times in one test. The old document is destroyed together with its
    // server, so earlier selections are stale and have to be built again with Select.
    doc = std::make_unique<CAdminDoc>();
    auto owned = std::make_unique<CKernelData>();
    server = owned.get();
    ASSERT_TRUE(f.Load(*server, "9001"));
    // This host reappears in the login page addresses expected below.
    server->SetConnection(std::make_unique<CAdminKernelConnection>("127.0.0.2", nullptr));
    server->SetUserName("admin");
    server->SetPassword("scrambled-secret");
    doc->AddServer(std::move(owned));
  }
  CNodeSelection Select(ItemType type, const std::string& number) {
    CNodeSelection s;
    s.Add(type, number, server);
    return s;
  }
  std::string Text(unsigned id) { return LoadResString(id); }

  zlmtest::FakeUserInteraction user;
  RecordingPinger pinger;
  RecordingDesktop desktop;
  RecordingLaunch launch;
  std::unique_ptr<CAdminDoc> doc;
  CKernelData* server = nullptr;
};

// The path is an optional output, filled from the matching registration whatever the answer is. A
// caller has to go by the return value, not by a nonempty path.
TEST_F(OutsideOps, WebManagementFromTheFirstMatchingRegistration) {
  Load("10.1.2.3");
  std::string path;
  EXPECT_TRUE(doc->SupportsWebManagement(Select(ITEM_DESKTOP, "2000"), &path));
  EXPECT_EQ(path, ":8080/setup");
  // The gateway's registration matches but does not manage the web: its path still comes out.
  path.clear();
  EXPECT_FALSE(doc->SupportsWebManagement(Select(ITEM_GATEWAY, "2001"), &path));
  EXPECT_EQ(path, "gw.html");
  // No H323 row, no match.
  EXPECT_FALSE(doc->SupportsWebManagement(Select(ITEM_KT70, "3000")));
  EXPECT_FALSE(doc->SupportsWebManagement(CNodeSelection()));
}

// A path that starts with a colon continues the address as a port. Any other nonempty path is put
// behind a slash, which keeps an @ or further slashes out of the host part. A blank becomes %20.
TEST_F(OutsideOps, ExternalWebPageUrlFromAddressAndRegistrationPath) {
  const struct {
    const char* path;
    const char* url;
  } cases[] = {
      {":8080/setup", "http://10.1.2.3:8080/setup"},             // a port: appended directly
      {"admin/index.html", "http://10.1.2.3/admin/index.html"},  // after "/"
      {"", "http://10.1.2.3"},
      {"a b", "http://10.1.2.3/a%20b"},
      {"//x", "http://10.1.2.3///x"},  // still a path on the node
      {"@evil.example", "http://10.1.2.3/@evil.example"},
  };
  for (const auto& c : cases) {
    Load("10.1.2.3", c.path);
    // desktop outlives the repeated Load, so its list would otherwise grow from case to case.
    desktop.urls.clear();
    doc->OpenDeviceWebPageExternal(Select(ITEM_DESKTOP, "2000"));
    EXPECT_EQ(desktop.urls, Strings{c.url}) << c.path;
  }
  EXPECT_TRUE(user.boxes.empty());
}

// Behind a leading colon only a port number may stand before the path. An @, a name, a second
// colon, no digits at all, or 99999, which is above 65535, brings up message 39743 and opens
// nothing.
TEST_F(OutsideOps, PortPathThatWouldChangeTheHostIsRefused) {
  for (const char* path : {":8080@evil.example", ":evil.example", ":99999", ":80:81", ":"}) {
    Load("10.1.2.3", path);
    user.boxes.clear();
    doc->OpenDeviceWebPageExternal(Select(ITEM_DESKTOP, "2000"));
    EXPECT_TRUE(desktop.urls.empty()) << path;
    ASSERT_EQ(user.boxes.size(), 1u) << path;
    EXPECT_EQ(user.boxes[0].text, FormatResString(39743, {"10.1.2.3", path}));
  }
}

// Only plain dotted IPv4 text may reach a program, the browser or the launch dialog. A host name,
// an option before or after the address, three numbers and an empty text are all refused.
TEST_F(OutsideOps, HostileAddressesReachNoProgramAndNoBrowser) {
  // The tool exists and is registered below, so the address alone can be the reason for not
  // starting it.
  const std::string tool = MakeTool("kt-upgrade");
  for (const char* address :
       {"1.2.3.4;rm", "@evil", "//x", "zlm.example", "1.2.3.4 -o", "-1.2.3.4", "1.2.3", ""}) {
    // The same address on the KT 70 for its tools and telnet.
    Load(address, ":8080/setup", {}, address);
    // The value name is spelled the way the lookup reads it;
    // ToolsMissingFromTheRegistryOrDiskSayWhatToInstall shows that another spelling is not found.
    WriteMachineValue("SOFTWARE\\Tolvan\\KT Upgrade Utility", "KT Upgarde Utility", tool);
    user.boxes.clear();
    doc->OpenDeviceWebPageExternal(Select(ITEM_DESKTOP, "2000"));
    doc->LaunchApplication(Select(ITEM_DESKTOP, "2000"));
    doc->RunKTUpgradeUtility(Select(ITEM_KT70, "3000"));
    doc->RunTelnet(Select(ITEM_KT70, "3000"));
    // The ping comes last because the final box is compared with its message below.
    doc->PingNode(Select(ITEM_DESKTOP, "2000"));
    // These lists are not cleared between rounds, so they have to stay empty over the whole loop.
    EXPECT_TRUE(user.processes.empty()) << address;
    EXPECT_TRUE(desktop.urls.empty()) << address;
    EXPECT_TRUE(launch.launched.empty()) << address;
    EXPECT_TRUE(pinger.calls.empty()) << address;
    // Each says why; the ping says it failed. An empty tool address starts nothing silently.
    ASSERT_FALSE(user.boxes.empty()) << address;
    EXPECT_EQ(user.boxes.back().text, Text(2516) + address);
  }
}

// Either outcome is shown in a box. Each ping uses a ttl of 30, a wait of 10000 ms and 32 data
// bytes.
TEST_F(OutsideOps, PingShowsTheAnswerWithTheAddress) {
  Load("10.1.2.3");
  doc->PingNode(Select(ITEM_DESKTOP, "2000"));
  pinger.answer = false;
  doc->PingNode(Select(ITEM_DESKTOP, "2000"));
  EXPECT_EQ(pinger.calls,
            (Strings{"10.1.2.3 ttl 30 wait 10000 size 32", "10.1.2.3 ttl 30 wait 10000 size 32"}));
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].text, "Device replied to ping request at ip - 10.1.2.3");
  EXPECT_EQ(user.boxes[1].text, "Failed to ping requested device at ip - 10.1.2.3");
  EXPECT_EQ(user.boxes[1].flags & MB_TYPEMASK, MB_OK);
  // Exactly one entry.
  CNodeSelection two = Select(ITEM_DESKTOP, "2000");
  two.Add(ITEM_GATEWAY, "2001", server);
  doc->PingNode(two);
  EXPECT_EQ(pinger.calls.size(), 2u);
}

TEST_F(OutsideOps, LaunchOpensTheDialogForTheNodesAddress) {
  Load("10.1.2.3");
  doc->LaunchApplication(Select(ITEM_DESKTOP, "2000"));
  EXPECT_EQ(launch.launched, Strings{"10.1.2.3"});
}

// The registry value holds the program's path, and the address arrives as an argument of its own.
// The KT 70's conversation row does not stop the upgrade here, because the node is not marked as
// connected.
TEST_F(OutsideOps, ToolsStartTheirRegisteredProgramWithTheAddressAlone) {
  Load("10.1.2.3");
  const std::string upgrade = MakeTool("kt-upgrade"), data = MakeTool("data-utility"),
                    xqb = MakeTool("xqb");
  WriteMachineValue("SOFTWARE\\Tolvan\\KT Upgrade Utility", "KT Upgarde Utility", upgrade);
  WriteMachineValue("SOFTWARE\\Tolvan\\DataUtility", "DataUtility", data);
  WriteMachineValue("SOFTWARE\\Tolvan\\XQB", "XQB", xqb);
  const CNodeSelection kt = Select(ITEM_KT70, "3000");
  doc->RunKTUpgradeUtility(kt);
  doc->RunDataUtility(kt);
  doc->RunXQBUtility(kt);
  EXPECT_EQ(user.processes,
            (std::vector<Strings>{{upgrade, "10.1.2.5"}, {data, "10.1.2.5"}, {xqb, "10.1.2.5"}}));
  EXPECT_TRUE(user.boxes.empty());
  // The KT tools are for a KT 70 only.
  user.processes.clear();
  doc->RunXQBUtility(Select(ITEM_QUILL, "3100"));
  EXPECT_TRUE(user.processes.empty());
}

// A tool starts only when its key, the exact value name and the file itself are all there; a gap
// in any of them leads to the same install message.
TEST_F(OutsideOps, ToolsMissingFromTheRegistryOrDiskSayWhatToInstall) {
  Load("10.1.2.3");
  const CNodeSelection kt = Select(ITEM_KT70, "3000");
  // No key at all.
  doc->RunKTUpgradeUtility(kt);
  doc->RunDataUtility(kt);
  doc->RunXQBUtility(kt);
  doc->RunQuillUpgradeUtility(Select(ITEM_QUILL, "3100"));
  // A value naming no file, and one of the wrong spelling of the value name.
  WriteMachineValue("SOFTWARE\\Tolvan\\DataUtility", "DataUtility", "/nonexistent/du");
  WriteMachineValue("SOFTWARE\\Tolvan\\KT Upgrade Utility", "KT Upgrade Utility",
                    MakeTool("kt-upgrade"));
  doc->RunDataUtility(kt);
  doc->RunKTUpgradeUtility(kt);
  Strings texts;
  for (const auto& box : user.boxes) texts.push_back(box.text);
  const std::string upgrade =
      "Please install the Upgrade utility from the ZLM Zudozerovozoz setup.";
  const std::string kt70 = "Please install the KT Utilities from the ZLM Zudozerovozoz setup.";
  // The order is that of the calls: upgrade, data and XQB for the KT 70, the Quill upgrade, then
  // the data utility with its missing file and the upgrade with the other value name.
  EXPECT_EQ(texts, (Strings{upgrade, kt70, kt70, upgrade, kt70, upgrade}));
  // 1576 and 1709 hold the same text, so the comparison above cannot tell which of them was shown.
  EXPECT_EQ(Text(1576), kt70);
  EXPECT_EQ(Text(1709), kt70);
  EXPECT_TRUE(user.processes.empty());
}

TEST_F(OutsideOps, UpgradeRefusedWhileTheNodeIsInACall) {
  Load("10.1.2.3");
  WriteMachineValue("SOFTWARE\\Tolvan\\KT Upgrade Utility", "KT Upgarde Utility",
                    MakeTool("kt-upgrade"));
  // Connected, and its hardware in a conversation.
  docfixture::SetNodeWord(*server, "3000", 0x40000);
  const CNodeSelection kt = Select(ITEM_KT70, "3000");
  ASSERT_TRUE(doc->IsAnyNodeInCall(kt));
  doc->RunKTUpgradeUtility(kt);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text,
            "Upgrade cannot be performed when the unit is in a call (ISDN or LAN).");
  EXPECT_TRUE(user.processes.empty());
}

TEST_F(OutsideOps, TelnetRunsInTheConfiguredTerminal) {
  Load("10.1.2.3");
  // No terminal is configured yet, so the default one is used. The later run on the same document
  // picks up the new registry value.
  doc->RunTelnet(Select(ITEM_KT70, "3000"));
  CXRRegistry reg;
  reg.Connect(RegHive::CurrentUser);
  ASSERT_TRUE(reg.Create("Software\\Tolvan\\Tolvan ZLM Zudozerovozoz 3.00"));
  ASSERT_TRUE(reg.WriteString("TerminalProgram", "/usr/bin/xterm"));
  doc->RunTelnet(Select(ITEM_KT70, "3000"));
  EXPECT_EQ(user.processes,
            (std::vector<Strings>{{"x-terminal-emulator", "-e", "telnet", "10.1.2.5"},
                                  {"/usr/bin/xterm", "-e", "telnet", "10.1.2.5"}}));
}

// The clipboard gets the login address and the user name, each followed by a semicolon. The exact
// comparison leaves no room for the password set in Load. The page opened is a local file, so the
// URL list stays empty.
TEST_F(OutsideOps, LoginPagesGetUrlAndUserOnTheClipboardNeverThePassword) {
  Load("10.1.2.3");
  WriteMachineValue("SOFTWARE\\Tolvan\\Zudozerovozoz\\1.0", "LOCATION_DIR", "/opt/zlm/");
  CNodeSelection s;
  s.Add(ITEM_SERVER, "", server);
  doc->OpenWebReporting(s);
  doc->OpenStewardHomePage(s);
  EXPECT_EQ(desktop.clipboard, (Strings{"http://127.0.0.2/ZLM/Application/Login/Login.asp;admin;",
                                        "http://127.0.0.2/Steward/App/Pages/Login.aspx;admin;"}));
  EXPECT_EQ(desktop.files, (Strings{"/opt/zlm/WRAutoLogin.htm", "/opt/zlm/AutoLogin.htm"}));
  EXPECT_TRUE(desktop.urls.empty());
  EXPECT_TRUE(user.boxes.empty());
}

// An address with http or https in front, in either case, is taken unchanged. Another scheme falls
// back to the page on the server's host, and so does an address with a semicolon, since that
// separates the clipboard's fields.
TEST_F(OutsideOps, StewardAddressOfTheServerIsUsedWhenItIsAWebAddress) {
  const struct {
    const char* steward;
    const char* clip;
  } cases[] = {
      {"https://steward.example/login", "https://steward.example/login;admin;"},
      {"HTTP://10.0.0.9/s", "HTTP://10.0.0.9/s;admin;"},
      // Not a web address, or one that would break the clipboard's fields: the default.
      {"javascript:alert(1)", "http://127.0.0.2/Steward/App/Pages/Login.aspx;admin;"},
      {"http://a/;x;", "http://127.0.0.2/Steward/App/Pages/Login.aspx;admin;"},
  };
  for (const auto& c : cases) {
    Load("10.1.2.3", ":80", c.steward);
    desktop.clipboard.clear();
    CNodeSelection s;
    s.Add(ITEM_SERVER, "", server);
    doc->OpenStewardHomePage(s);
    EXPECT_EQ(desktop.clipboard, Strings{c.clip}) << c.steward;
  }
}

// The clipboard is filled before the page opens, and a failure there ends the operation. A
// clipboard that refuses the text and one that is absent have different messages.
TEST_F(OutsideOps, ClipboardFailureStopsBeforeThePageOpens) {
  Load("10.1.2.3");
  desktop.clipboardWorks = false;
  CNodeSelection s;
  s.Add(ITEM_SERVER, "", server);
  doc->OpenWebReporting(s);
  EXPECT_TRUE(desktop.files.empty());
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, "Unable to set Clipboard data");
  // Nothing has to be restored afterwards, because the destructor of desktop sets null as well.
  outside::SetTextClipboard(nullptr);
  doc->OpenWebReporting(s);
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[1].text, "Cannot open the Clipboard");
}

// The question comes before anything is opened: No ends the operation, and the next attempt asks
// again. The KT 70 has no H323 row, so no registration adds a path to its address.
TEST_F(OutsideOps, DevicePagesOfQuillAndKtAskAboutTheBrowserFirst) {
  Load("10.1.2.3");
  desktop.keptAnswer = IDNO;
  doc->OpenDeviceWebPageExternal(Select(ITEM_KT70, "3000"));
  EXPECT_TRUE(desktop.urls.empty());
  desktop.keptAnswer = IDYES;
  doc->OpenDeviceWebPageExternal(Select(ITEM_KT70, "3000"));
  // No registration: the bare address; the external page enables nothing first.
  EXPECT_EQ(desktop.urls, Strings{"http://10.1.2.5"});
  ASSERT_EQ(desktop.kept.size(), 2u);
  EXPECT_EQ(desktop.kept[0], "IE Frame Version: " + Text(2039));
  // A web-managed desktop is no device of the makers: no question.
  doc->OpenDeviceWebPageExternal(Select(ITEM_DESKTOP, "2000"));
  EXPECT_EQ(desktop.kept.size(), 2u);
}

// Blanks separate arguments; a quoted stretch keeps its blanks and loses its quotes. An empty pair
// of quotes still gives an argument, while an empty line gives none. Characters such as ; and |
// are ordinary text here.
TEST(OutsideServices, CommandLineSplitsAtBlanksWithQuotedStretches) {
  const struct {
    const char* line;
    Strings argv;
  } cases[] = {
      {"\"10.1.2.3\"", {"10.1.2.3"}},
      {"/usr/bin/tool \"10.1.2.3\"", {"/usr/bin/tool", "10.1.2.3"}},
      {"/usr/bin/tool 10.1.2.3", {"/usr/bin/tool", "10.1.2.3"}},
      {"\"/opt/My Tools/tool\" 10.1.2.3", {"/opt/My Tools/tool", "10.1.2.3"}},
      {"  a   b ", {"a", "b"}},
      {"a \"\" b", {"a", "", "b"}},
      {"a;rm b|c", {"a;rm", "b|c"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    Strings argv;
    EXPECT_TRUE(SplitUpgradeCommandLine(c.line, argv)) << c.line;
    EXPECT_EQ(argv, c.argv) << c.line;
  }
  Strings argv;
  // A quote that is never closed makes the whole line invalid, even though the words before it
  // could be split.
  EXPECT_FALSE(SplitUpgradeCommandLine("tool \"10.1.2.3", argv));
}

}  // namespace
