// The document's operations on live nodes without a connection: what a hang-up would send and
// what it asks, the backup request's bytes, the call dialogs' parties, the connected and
// in-call answers, turning a device's web access on, the node-status tab and the endpoint
// software sheet.
#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "IConsoleViews.h"
#include "INodeStatusTabTarget.h"
#include "NodeCommandFixtures.h"
#include "NodeItemTypes.h"
#include "NodeOpsRequests.h"

#include "CView.h"

#include "messages/CDistributionStatusMsg.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace nodefix;
using Pairs = std::vector<nodeops::CallPair>;

// Masks are 64 bits wide and this kind lies in the upper half, so a 32-bit constant could not hold
// it.
constexpr uint64_t kQuillKind = 1ull << 32;
constexpr uint64_t kKT70Kind = 1ull << 16;
constexpr uint64_t kKT90Kind = 1ull << 13;

// The call dialogs and the modal sheet, recorded.
class CallDialogs : public FakeNodeDialogs {
 public:
  // One run of a call dialog. The keys are copied while the dialog runs, because the selection it
  // is given need not outlive the call.
  struct Run {
    bool isdn;
    std::vector<std::string> keys;
  };
  bool RunP2PCallDialog(CAdminDoc&, const CNodeSelection& s, std::string& tab) override {
    return Record(false, s, tab);
  }
  bool RunISDNCallDialog(CAdminDoc&, const CNodeSelection& s, std::string& tab) override {
    return Record(true, s, tab);
  }
  bool ShowPropertySheetModal(CAdminDoc&, const CNodeSelection& s, int category,
                              const std::string& pageClass, bool wizard) override {
    modal.push_back({category, s.GetCount(), pageClass, wizard});
    return true;
  }
  // Fills in the tab name even when ok is false. A cancelled dialog can thus leave a name behind,
  // which lets a test prove that the document looks at the result before the name.
  bool Record(bool isdn, const CNodeSelection& s, std::string& tab) {
    runs.push_back({isdn, s.Keys()});
    tab = watchTab;
    return ok;
  }
  // The selection is kept only as its count; the sheet test needs no more than that.
  struct Modal {
    int category;
    int count;
    std::string pageClass;
    bool wizard;
  };
  std::vector<Run> runs;
  std::vector<Modal> modal;
  bool ok = true;
  // Handed back as the tab to watch. Empty, the default, means the call is not to be watched, so
  // tests that leave it alone need no view host.
  std::string watchTab;
};

// The node-status window's frame and view as the document sees them.
class FakeFrame : public IDocFrame, public IConsoleFrame {
 public:
  // The kind is what tells one fake frame from another: the tests make a node-status frame and a
  // main frame from the same class.
  explicit FakeFrame(unsigned kind) : kind(kind) {}
  CView* GetActiveView() const override { return nullptr; }
  intptr_t WindowProc(unsigned, uintptr_t, intptr_t) override { return 0; }
  unsigned GetFrameKind() const override { return kind; }
  void ActivateFrame() override { ++activated; }
  void SetKernelData(CKernelData*) override {}
  void InitialUpdateFrame(bool) override {}
  bool SelectRecord(const std::string&) override { return false; }
  unsigned kind;
  int activated = 0;
};

// A view that can also be told to show a tab. It records the names in order instead of showing
// anything.
class FakeTabView : public CView, public INodeStatusTabTarget {
 public:
  // The frame is held by reference and must outlive the view, so a test declares its frames before
  // the view.
  explicit FakeTabView(FakeFrame& frame) : m_frame(frame) {}
  IDocFrame* GetParentFrame() const override { return &m_frame; }
  void ShowNodeStatusTab(const std::string& name) override { shown.push_back(name); }
  std::vector<std::string> shown;

 private:
  FakeFrame& m_frame;
};

// Offers no document templates and creates no frames, so no window can be opened through it. A
// test that expects a tab has to add the view itself and set active to its frame.
class FakeViewHost : public IConsoleViewHost {
 public:
  std::vector<CDocTemplate*> GetDocTemplates() const override { return {}; }
  IConsoleFrame* CreateNewFrame(CDocTemplate&, CAdminDoc&, int) override { return nullptr; }
  IConsoleFrame* GetActiveFrame() override { return active; }
  void PostMainWindowCommand(unsigned) override {}
  void RunSoftwareUpdateWizard(const std::string&, CKernelData*) override {}
  IConsoleFrame* active = nullptr;
};

// Administrator 9001, desktops 2000 and 2001, gateway 7100, the desktop template, a Quill
// (4000) with its general and user rows, a KT 90 (4100) and a KT 70 (4200) with its
// properties row.
docfixture::CServerFixture LiveServer() {
  docfixture::CServerFixture f;
  f.Admin("9001", 3).Node(NF("9001", "admin", 0x1));
  f.System("2000");
  f.Node(NF("DeskTop", "Template", kDesktop));
  f.Node(NF("2000", "Desk 0", kDesktop, "", "10.0.0.20"));
  f.Node(NF("2001", "Desk 1", kDesktop, "", "10.0.0.21"));
  f.Node(NF("7100", "Gateway", kGateway, "", "10.0.1.10"));
  f.Node(NF("4000", "Quill", kQuillKind, "", "10.0.4.0", "Q-1"));
  f.Node(NF("4100", "KT 90", kKT90Kind, "", "10.0.4.1", "K-90"));
  f.Node(NF("4200", "KT 70", kKT70Kind, "", "10.0.4.2", "K-70"));
  // The general row is found by hardware id, so Q-1 must match the value given to node 4000 above;
  // the user and properties rows go by node number. All three flags start at 0, which the tests on
  // calls and web access take as their starting point.
  f.AnyRow<CQuillGeneralData>({{"HWUniqueID", "Q-1"}}, {{"InConversation", 0}});
  f.AnyRow<CQuillUserData>({{"Number", "4000"}}, {{"EnableRemoteAccess", 0}});
  f.AnyRow<CKTPropertiesData>({{"Number", "4200"}}, {{"EnableWebServer", 0}});
  return f;
}

class NodeOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    auto owned = std::make_unique<CKernelData>();
    // The plain pointer is taken before the move, as owned is empty afterwards. The document holds
    // the server from then on, and the tests reach it through this pointer.
    server = owned.get();
    ASSERT_TRUE(fix.Load(*server, "9001"));
    doc.AddServer(std::move(owned));
  }
  // Builds a selection in the order given. Each item type is looked up from the node's row, so
  // this suits numbers the server holds; tests on missing nodes or on calls add their entries by
  // hand.
  CNodeSelection Select(std::initializer_list<const char*> numbers) {
    CNodeSelection s;
    for (const char* n : numbers) s.Add(NodeItemTypeByNumber(server, n), n, server);
    return s;
  }
  int32_t Uid(const char* number) { return fix.UniqueIdOf(number); }
  // Writes the flag straight into the server's live table. Row 0 is the right one because the
  // fixture adds a single Quill general row, that of node 4000; a second Quill would need a search
  // here.
  void SetInConversation(bool on) {
    CBaseData* general = server->GetTable(39);
    general->SetCursor(0);
    general->SetInt64("InConversation", on ? 1 : 0);
  }

  docfixture::CServerFixture fix = LiveServer();
  RecordingDoc doc;
  CKernelData* server = nullptr;
  zlmtest::FakeUserInteraction user;
  CallDialogs dialogs;
};

// A pair is a node's unique id and a call id, with -1 for all. So {id, -1} ends every call of one
// node and {-1, -1} every call on the server, which is why a server entry replaces all the other
// pairs instead of joining them.
TEST_F(NodeOperations, HangUpPairsByEntryKind) {
  CKernelData other;
  const struct {
    const char* name;
    // A call entry's key is the node number, a tab and the call id: "2001\t42" is call 42 of node
    // 2001. The last case breaks this form in four ways: no tab, nothing after it, a trailing
    // letter, and a number beyond the 32-bit range. Reading any of them as -1 would end all the
    // node's calls.
    std::vector<std::pair<ItemType, std::string>> entries;  // on the fixture's server
    Pairs expected;
  } cases[] = {
      {"nodes end all their calls",
       {{ITEM_DESKTOP, "2000"}, {ITEM_QUILL, "4000"}},
       {{Uid("2000"), -1}, {Uid("4000"), -1}}},
      {"a call entry ends that call",
       {{ITEM_CALL, "2001\t42"}, {ITEM_DESKTOP, "2000"}},
       {{Uid("2001"), 42}, {Uid("2000"), -1}}},
      {"a server among nodes: every call, once",
       {{ITEM_DESKTOP, "2000"}, {ITEM_SERVER, ""}, {ITEM_CALL, "2001\t7"}, {ITEM_SERVER, ""}},
       {{-1, -1}}},
      {"nodes the server does not hold give nothing",
       {{ITEM_DESKTOP, "9999"}, {ITEM_CALL, "9999\t3"}},
       {}},
      {"a call whose id cannot be read is not taken for all the node's calls",
       {{ITEM_CALL, "2001"},
        {ITEM_CALL, "2001\t"},
        {ITEM_CALL, "2001\t4x"},
        {ITEM_CALL, "2001\t99999999999"}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CNodeSelection s;
    for (const auto& [type, key] : c.entries) s.Add(type, key, server);
    EXPECT_EQ(nodeops::HangUpPairs(s), c.expected);
  }
  // One request goes to one server: entries of another are left out, its server entry too.
  CNodeSelection mixed;
  // The fixture's server comes first here and the request is for it. Had the other server's entry
  // counted, the answer would be {-1, -1} and would end every call.
  mixed.Add(ITEM_DESKTOP, "2000", server);
  mixed.Add(ITEM_SERVER, "", &other);
  mixed.Add(ITEM_DESKTOP, "2001", &other);
  EXPECT_EQ(nodeops::HangUpPairs(mixed), (Pairs{{Uid("2000"), -1}}));
}

TEST_F(NodeOperations, HangUpAsksWithHelpAndNoEndsIt) {
  CNodeSelection withServer = Select({"2000"});
  withServer.Add(ITEM_SERVER, "", server);
  // One answer for each of the two questions below.
  user.ScriptAnswers({IDNO, IDNO});
  doc.HangUpCalls(Select({"2000", "2001"}), true);
  doc.HangUpCalls(withServer, true);
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[0].text, "Are you sure you want to hang-up calls for the selection?");
  EXPECT_EQ(user.boxes[1].text, "Are you sure you want to hang-up all system calls?");
  for (const auto& box : user.boxes) {
    // The mask keeps only the button bits, so an icon or default-button flag does not disturb the
    // comparison.
    EXPECT_EQ(box.flags & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(box.helpId, 128u);
  }
  // Without the confirmation nothing is asked (the server has no link here, nothing is sent).
  doc.HangUpCalls(withServer, false);
  EXPECT_EQ(user.boxes.size(), 2u);
}

TEST_F(NodeOperations, BackupRequestIsTheBareHeader) {
  // Multi-byte fields go lowest byte first, so code 0x01020304 starts with 0x04. The fields add up
  // to 1 + 4 + 4 + 4 + 4 + 12 + 1 = 30 bytes, the same 30 that Length states, so Length counts the
  // whole message including itself. The second argument, 8, lands in MoreInfo.
  const std::array<uint8_t, 30> expected = {
      18,                                              // database message
      0x04, 0x03, 0x02, 0x01,                          // session code
      30,   0,    0,    0,                             // Length: the header alone
      0,    0,    0,    0,                             // uncompressed size
      8,    0,    0,    0,                             // MoreInfo
      0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0,  // remote id, old and new call id
      0};                                              // AckNumber
  EXPECT_EQ(nodeops::BackupRequest(0x01020304, 8), expected);
  // A negative code is sent as its bits: -1 puts 0xFF in the first code byte.
  EXPECT_EQ(nodeops::BackupRequest(-1, 8)[1], 0xFF);
}

TEST_F(NodeOperations, CallDialogsGetTheUnfitEntriesWithoutKeys) {
  // 7100 is a gateway and cannot be a party, but its entry stays with an empty key, so the dialog
  // still sees two parties.
  CNodeSelection s = Select({"2000", "7100"});
  doc.InitiateP2PCall(s);
  CNodeSelection odd;
  odd.Add(ITEM_DESKTOP, "DeskTop", server);  // the template
  odd.Add(ITEM_DESKTOP, "9999", server);     // no such node
  doc.InitiateP2PCall(odd);
  ASSERT_EQ(dialogs.runs.size(), 2u);
  EXPECT_FALSE(dialogs.runs[0].isdn);
  EXPECT_EQ(dialogs.runs[0].keys, (std::vector<std::string>{"2000", ""}));
  EXPECT_EQ(dialogs.runs[1].keys, (std::vector<std::string>{"", ""}));
  // The caller's selection keeps its keys.
  EXPECT_EQ(s.GetKey(1), "7100");

  // More than two parties: the command does not apply.
  doc.InitiateP2PCall(Select({"2000", "2001", "4000"}));
  EXPECT_EQ(dialogs.runs.size(), 2u);

  // ISDN between a connected Quill and a KT 90.
  const CNodeSelection isdn = Select({"4000", "4100"});
  doc.InitiateISDNCall(isdn);
  EXPECT_EQ(dialogs.runs.size(), 2u) << "not connected: not offered";
  // Both parties need the connect state before the ISDN command applies; the same selection was
  // turned down just above without it.
  docfixture::SetNodeWord(*server, "4000", TEL_DATA_CONNECT_STATE);
  docfixture::SetNodeWord(*server, "4100", TEL_DATA_CONNECT_STATE);
  doc.InitiateISDNCall(isdn);
  ASSERT_EQ(dialogs.runs.size(), 3u);
  EXPECT_TRUE(dialogs.runs[2].isdn);
  EXPECT_EQ(dialogs.runs[2].keys, (std::vector<std::string>{"4000", "4100"}));
}

TEST_F(NodeOperations, AnOkCallWithAWatchTabShowsThatTab) {
  FakeViewHost host;
  // The host is set for the whole class and is a local of this test, so it has to be taken back at
  // the end. The checks in between are EXPECT and not ASSERT: an early return would skip that
  // clean-up and leave the pointer dangling.
  CAdminDoc::SetViewHost(&host);
  FakeFrame statusFrame(IDR_FRAME_NODE_STATUS), mainFrame(IDR_FRAME_MAIN_VIEW);
  FakeTabView window(statusFrame);
  doc.AddView(&window);
  host.active = &statusFrame;

  // The tab has a name although the dialog is cancelled, so only the dialog's result can keep the
  // tab from being shown.
  dialogs.watchTab = "Call 1";
  dialogs.ok = false;
  doc.InitiateP2PCall(Select({"2000", "2001"}));  // cancelled
  dialogs.ok = true;
  dialogs.watchTab.clear();
  doc.InitiateP2PCall(Select({"2000", "2001"}));  // not to be watched
  EXPECT_TRUE(window.shown.empty());
  EXPECT_EQ(statusFrame.activated, 0);
  dialogs.watchTab = "Call 1";
  doc.InitiateP2PCall(Select({"2000", "2001"}));
  EXPECT_EQ(window.shown, (std::vector<std::string>{"Call 1"}));
  EXPECT_EQ(statusFrame.activated, 1) << "the open window comes to the front";

  // Another window active: nothing is told to show a tab.
  host.active = &mainFrame;
  // Called directly, without a dialog. The status view is still attached to the document, so it is
  // the active frame's kind that decides.
  doc.OpenNodeStatusView("Other");
  EXPECT_EQ(window.shown.size(), 1u);

  // The document belongs to the fixture and outlives this view, so the view must be detached
  // before it goes out of scope.
  doc.RemoveView(&window);
  CAdminDoc::SetViewHost(nullptr);
}

// The two answers combine differently: AreNodesConnected needs every entry connected,
// IsAnyNodeInCall needs one connected entry in a call. With 2000 offline and 4100 connected they
// are therefore false and true. An empty selection gives true and false, as no entry fails the
// first and none meets the second.
TEST_F(NodeOperations, ConnectedAndInCallByNodeStatus) {
  const struct {
    const char* name;
    std::vector<const char*> connected;  // of 2000, 4000, 4100
    bool quillTalking;
    std::vector<const char*> selection;
    bool allConnected;
    bool inCall;
  } cases[] = {
      {"nobody connected", {}, true, {"4000", "4100"}, false, false},
      {"a connected KT 90 counts as in a call", {"4100"}, false, {"4100"}, true, true},
      {"a Quill by its conversation flag", {"4000"}, true, {"4000"}, true, true},
      {"a Quill not talking", {"4000"}, false, {"4000"}, true, false},
      {"a talking Quill that is not connected is skipped",
       {"2000"},
       true,
       {"2000", "4000"},
       false,
       false},
      {"one of two connected", {"4100"}, false, {"2000", "4100"}, false, true},
      {"a desktop has no conversation flag", {"2000"}, false, {"2000"}, true, false},
      {"empty selection", {}, false, {}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The server lives through all the cases, so a status left by one would count as connected in
    // the next.
    for (const char* n : {"2000", "4000", "4100"}) server->RemoveNodeStatus(n);
    for (const char* n : c.connected) docfixture::SetNodeWord(*server, n, TEL_DATA_CONNECT_STATE);
    // Set in each case, also to false, for the same reason. The flag can be on while 4000 is
    // offline, and then it must not count.
    SetInConversation(c.quillTalking);
    CNodeSelection s;
    for (const char* n : c.selection) s.Add(NodeItemTypeByNumber(server, n), n, server);
    EXPECT_EQ(doc.AreNodesConnected(s), c.allConnected);
    EXPECT_EQ(doc.IsAnyNodeInCall(s), c.inCall);
  }
  // A node the server keeps no status for is not connected.
  EXPECT_FALSE(doc.AreNodesConnected(Select({"2001"})));
}

// The call answers whether the caller may go on. True means that access was on already, that the
// node is not connected, or that the update was sent; false means that the user cancelled, the
// send failed or there is no row to change.
TEST_F(NodeOperations, WebAccessIsTurnedOnOnlyWhenNeededAndAgreed) {
  const CNodeSelection quill = Select({"4000"});
  const CNodeSelection kt70 = Select({"4200"});
  // Not connected: nothing to ask or send.
  EXPECT_TRUE(doc.EnableQuillRemoteAccess(quill, 1185, 0));
  EXPECT_TRUE(doc.EnableKTWebServer(kt70, 1185, 0));
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_TRUE(doc.sent.empty());

  docfixture::SetNodeWord(*server, "4000", TEL_DATA_CONNECT_STATE);
  docfixture::SetNodeWord(*server, "4200", TEL_DATA_CONNECT_STATE);
  // 2000 is connected for the last part of the test, where a connected node without a Quill row is
  // needed.
  docfixture::SetNodeWord(*server, "2000", TEL_DATA_CONNECT_STATE);
  // Cancel: false, nothing sent.
  user.ScriptAnswers({IDCANCEL});
  EXPECT_FALSE(doc.EnableQuillRemoteAccess(quill, 1186, 0));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1186));
  EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_OKCANCEL);
  EXPECT_TRUE(doc.sent.empty());

  // OK: the row goes back with the field set; the answer is the send's.
  const struct {
    const char* name;
    bool (CAdminDoc::*enable)(const CNodeSelection&, unsigned, int);
    const CNodeSelection* selection;
    int16_t table;
    const char* field;
    bool sendResult;
  } cases[] = {
      {"Quill", &CAdminDoc::EnableQuillRemoteAccess, &quill, 42, "EnableRemoteAccess", true},
      {"KT 70", &CAdminDoc::EnableKTWebServer, &kt70, 57, "EnableWebServer", true},
      {"KT 70, refused", &CAdminDoc::EnableKTWebServer, &kt70, 57, "EnableWebServer", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doc.sent.clear();
    // Sets what the recorded send answers, which the call must pass on unchanged.
    doc.results = {c.sendResult};
    user.ScriptAnswers({IDOK});
    EXPECT_EQ((doc.*c.enable)(*c.selection, 1185, 0), c.sendResult);
    // ASSERT, because the checks below index the sent message.
    ASSERT_EQ(doc.sent.size(), 1u);
    EXPECT_EQ(doc.sent[0].action, DB_UPDATE);
    EXPECT_EQ(doc.sent[0].msgId, 1029u);
    EXPECT_EQ(doc.sent[0].Texts(c.table, "Number"),
              (std::vector<std::string>{c.selection->GetKey(0)}));
    EXPECT_EQ(doc.sent[0].Int(c.table, 0, c.field), 1);
  }

  // Already on: true without a question.
  CBaseData* users = server->GetTable(42);
  users->SetCursor(0);
  users->SetInt64("EnableRemoteAccess", 1);
  // Boxes from the earlier steps are still in the list, so the checks below compare with this
  // count and not with zero.
  const size_t boxes = user.boxes.size();
  doc.sent.clear();
  EXPECT_TRUE(doc.EnableQuillRemoteAccess(quill, 1185, 0));
  // A connected node without its row: false.
  EXPECT_FALSE(doc.EnableQuillRemoteAccess(Select({"2000"}), 1185, 0));
  // An empty selection gives false, unlike a node that is present but not connected.
  EXPECT_FALSE(doc.EnableKTWebServer(CNodeSelection(), 1185, 0));
  EXPECT_EQ(user.boxes.size(), boxes);
  EXPECT_TRUE(doc.sent.empty());
}

TEST_F(NodeOperations, EndpointSoftwareIsTheSheetOfTheUpdatePages) {
  doc.UpdateEndpointSoftware(Select({"4000", "4200"}));
  // Must open nothing: the two calls leave one recorded sheet, the one with two nodes.
  doc.UpdateEndpointSoftware(CNodeSelection());
  ASSERT_EQ(dialogs.modal.size(), 1u);
  EXPECT_EQ(dialogs.modal[0].category, 10);
  EXPECT_EQ(dialogs.modal[0].count, 2);
  // No page is named and the wizard form is off, so the category alone says which pages the sheet
  // has.
  EXPECT_EQ(dialogs.modal[0].pageClass, "");
  EXPECT_FALSE(dialogs.modal[0].wizard);
}

}  // namespace
