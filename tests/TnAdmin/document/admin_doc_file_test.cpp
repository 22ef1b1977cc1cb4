// The console document without a server: the ".tna" top level, remembered passwords in the
// secret store, the filter combo, the clipboard selection, the grid layouts and the
// proposal of a server installed on this computer.

#include "AdminDocFixture.h"
#include "IDocumentUpdateTarget.h"

#include "CAdminDocVersion.h"
#include "CArchiveStream.h"
#include "filters/CViewFilterBase.h"
#include "IFilterCombo.h"
#include "RegistryStore.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

using namespace admindoc;

// A path that cannot be opened gives an empty vector, on which a negative Contains check would
// pass. The tests that look for an absent password therefore assert that OnSaveDocument succeeded
// before they read the file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An existing file is truncated. The stream closes at the end of the function, so the bytes are on
// disk before the caller opens the path with a document.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Builds the 22 bytes with which an archive introduces a new class: the tag FF FF, the schema with
// its low byte first, the name length 0x10 and the 16 characters of the name. Schema 257 is 0x0101
// and gives 01 01; 256 is 0x0100 and gives 00 01.
std::vector<uint8_t> VersionHeader(uint16_t schema) {
  std::vector<uint8_t> bytes = {0xFF, 0xFF, uint8_t(schema), uint8_t(schema >> 8), 0x10, 0x00};
  const std::string name = "CAdminDocVersion";
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}

// An empty text counts as found in any non-empty buffer, so a negative check needs a text with
// content.
bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The password store and the login prompt are static pointers of CAdminDoc, shared by all
// documents of the process. The fixture points the first at its own store and clears both after
// the test, because the objects behind them die with the test.
class AdminDocFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The filter names and message texts that the tests compare come from the string table, so it
    // has to be filled before a document is used.
    RegisterConsoleStrings();
    dir = zlmtest::MakeTempDir("tna");
    CAdminDoc::SetPasswordStore(&store);
  }
  void TearDown() override {
    CAdminDoc::SetPasswordStore(nullptr);
    CAdminDoc::SetLoginPrompt(nullptr);
  }
  // A stopped server of the document (never connected).
  CKernelData* AddServer(CAdminDoc& doc, const std::string& user, const std::string& password,
                         bool remember) {
    auto server = std::make_unique<CKernelData>();
    auto connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", nullptr);
    connection->SetPort(26999);
    server->SetConnection(std::move(connection));
    server->SetUserName(user);
    server->SetPassword(password);
    server->SetRememberPassword(remember);
    // Without this, opening a saved copy of the document would start a connection to a server that
    // does not exist.
    server->SetAutoConnect(0);
    // Taken before the move, which leaves the unique_ptr empty.
    CKernelData* raw = server.get();
    doc.AddServer(std::move(server));
    return raw;
  }
  std::string dir;
  FakePasswordStore store;
  zlmtest::FakeUserInteraction user;
};

// Adds up the smallest file: 22 bytes of version header, two empty counts of two bytes each, and
// the filter id 1 as four bytes with the low byte first, which makes 30.
TEST_F(AdminDocFile, EmptyDocumentIsThirtyBytes) {
  CAdminDoc doc;
  const std::string path = dir + "/empty.tna";
  ASSERT_TRUE(doc.OnSaveDocument(path));
  std::vector<uint8_t> expected = VersionHeader(257);
  expected.insert(expected.end(), {0, 0, 0, 0, 1, 0, 0, 0});
  EXPECT_EQ(ReadFile(path), expected);
  ASSERT_EQ(expected.size(), 30u);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // The mask drops the file type bits of st_mode. What remains must be read and write for the
  // owner and nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The first document is gone before the file is opened again, so the password found in the second
// one can only come from the store. The store holds the scrambled text, not the plain word.
TEST_F(AdminDocFile, OneServerRoundTripsWithItsPasswordInTheStore) {
  const std::string scrambled = ScrambleText("secret");
  const std::string path = dir + "/one.tna";
  {
    CAdminDoc doc;
    CKernelData* server = AddServer(doc, "admin", scrambled, true);
    doc.StoreRememberedPassword(server);
    doc.SetCurrentFilterId(CVFSystemOutdated::kId);
    ASSERT_TRUE(doc.OnSaveDocument(path));
  }
  const std::string key = PasswordStoreKey("127.0.0.2", 26999, "admin");
  // Asserted before the lookup below, because operator[] on the map would insert an empty entry
  // for a missing key.
  ASSERT_EQ(store.secrets.count(key), 1u);
  EXPECT_EQ(store.secrets[key], scrambled);
  const std::vector<uint8_t> bytes = ReadFile(path);
  EXPECT_FALSE(Contains(bytes, scrambled));
  // The user name must be in the file. This also shows that the check above searched a file with
  // the server in it and not an empty one.
  EXPECT_TRUE(Contains(bytes, "admin"));

  CAdminDoc loaded;
  ASSERT_TRUE(loaded.OnOpenDocument(path));
  ASSERT_EQ(loaded.GetServerCount(), 1);
  CKernelData* server = loaded.GetServer(0);
  EXPECT_EQ(server->GetConnection()->GetServerAddress(), "127.0.0.2");
  EXPECT_EQ(server->GetConnection()->GetPort(), 26999);
  EXPECT_EQ(server->GetUserName(), "admin");
  EXPECT_EQ(server->GetPassword(), scrambled);
  EXPECT_TRUE(server->GetRememberPassword());
  EXPECT_FALSE(server->GetConnection()->IsRunning());  // auto-connect off
  EXPECT_EQ(loaded.GetCurrentFilterId(), CVFSystemOutdated::kId);
  EXPECT_TRUE(user.boxes.empty());
}

// StoreRememberedPassword works in both directions: with the remember flag set it writes the
// secret, with the flag cleared it erases the entry under the same key.
TEST_F(AdminDocFile, AForgottenPasswordLeavesTheStore) {
  CAdminDoc doc;
  CKernelData* server = AddServer(doc, "admin", ScrambleText("x"), true);
  doc.StoreRememberedPassword(server);
  ASSERT_EQ(store.secrets.size(), 1u);
  server->SetRememberPassword(false);
  doc.StoreRememberedPassword(server);
  EXPECT_TRUE(store.secrets.empty());
}

// A file written elsewhere with the password in it.
std::vector<uint8_t> FileWithPassword(const std::string& scrambled) {
  // The parts must follow the order in which the document reads them: version object, server
  // count, servers, a second count, filter id. The server is written directly and not by a
  // document, which is why its password field stays filled.
  CArchiveStream archive;
  CAdminDocVersion version;
  archive.WriteObject(&version);
  CKernelData server;
  auto connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", nullptr);
  connection->SetPort(26999);
  server.SetConnection(std::move(connection));
  server.SetUserName("admin");
  server.SetPassword(scrambled);
  server.SetRememberPassword(true);
  server.SetAutoConnect(0);
  archive.WriteCount(1);
  archive.WriteObject(&server);
  archive.WriteCount(0);
  archive << uint32_t(1);
  return archive.Data();
}

// Opening the file does the move: afterwards the password is in the server object and in the
// store, and the next save leaves the field empty.
TEST_F(AdminDocFile, FilledPasswordFieldMovesToTheStoreAndIsWrittenEmpty) {
  const std::string scrambled = ScrambleText("secret");
  const std::string in = dir + "/old.tna", out = dir + "/new.tna";
  WriteFile(in, FileWithPassword(scrambled));
  // Guards the premise. If the input did not hold the password, its absence from the output would
  // prove nothing.
  ASSERT_TRUE(Contains(ReadFile(in), scrambled));
  CAdminDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(in));
  EXPECT_EQ(doc.GetServer(0)->GetPassword(), scrambled);
  EXPECT_EQ(store.secrets[PasswordStoreKey("127.0.0.2", 26999, "admin")], scrambled);
  ASSERT_TRUE(doc.OnSaveDocument(out));
  EXPECT_FALSE(Contains(ReadFile(out), scrambled));
}

// With the store unavailable, opening must neither lose the password nor the remember flag, and
// saving must not fall back to writing the password into the file.
TEST_F(AdminDocFile, WithoutAStoreARememberedPasswordStaysInMemoryOnly) {
  store.available = false;
  const std::string scrambled = ScrambleText("secret");
  const std::string in = dir + "/old.tna", out = dir + "/new.tna";
  WriteFile(in, FileWithPassword(scrambled));
  CAdminDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(in));
  CKernelData* server = doc.GetServer(0);
  EXPECT_EQ(server->GetPassword(), scrambled);
  EXPECT_TRUE(server->GetRememberPassword());
  EXPECT_TRUE(store.secrets.empty());
  ASSERT_TRUE(doc.OnSaveDocument(out));
  EXPECT_FALSE(Contains(ReadFile(out), scrambled));
  // Still remembered while the document is open.
  EXPECT_EQ(server->GetPassword(), scrambled);
}

// A file of schema 256 ends after the two counts, here four zero bytes. The reader must not expect
// a filter id there, and the filter set by the constructor stays in force.
TEST_F(AdminDocFile, VersionTwoFiftySixKeepsTheConstructedFilter) {
  std::vector<uint8_t> bytes = VersionHeader(256);
  bytes.insert(bytes.end(), {0, 0, 0, 0});
  const std::string path = dir + "/v256.tna";
  WriteFile(path, bytes);
  CAdminDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(path));
  EXPECT_EQ(doc.GetCurrentFilterId(), CVFEntireSystem::kId);
  EXPECT_EQ(doc.GetServerCount(), 0);
}

// 255 and 258 are the neighbours of the accepted schemas 256 and 257. The bytes after the header
// are those of a valid empty document, so the schema alone can cause the refusal.
TEST_F(AdminDocFile, OtherVersionsShowInvalidFileVersion) {
  for (uint16_t schema : {uint16_t(255), uint16_t(258)}) {
    // The box list belongs to the fixture and outlives each pass of the loop; uncleared, the
    // second pass would count two boxes.
    user.boxes.clear();
    std::vector<uint8_t> bytes = VersionHeader(schema);
    bytes.insert(bytes.end(), {0, 0, 0, 0, 1, 0, 0, 0});
    const std::string path = dir + "/bad.tna";
    WriteFile(path, bytes);
    CAdminDoc doc;
    EXPECT_FALSE(doc.OnOpenDocument(path));
    ASSERT_EQ(user.boxes.size(), 1u) << schema;
    EXPECT_EQ(user.boxes[0].text, "Invalid file version");
  }
}

// ---------------------------------------------------------------------------------------

class FakeCombo : public IFilterCombo {
 public:
  bool IsInMainTreeFrame() const override { return inMainFrame; }
  int GetCount() const override { return int(entries.size()); }
  // Clearing the entries also drops the selection, since an old index would point into an empty
  // list.
  void ResetContent() override {
    entries.clear();
    selected = -1;
  }
  int AddString(const std::string& text, uint32_t data) override {
    entries.push_back({text, data});
    return int(entries.size()) - 1;
  }
  int GetCurSel() const override { return selected; }
  // Sets the index without telling the document; a test calls OnFilterComboChange itself to play
  // the notification.
  void SetCurSel(int index) override { selected = index; }
  // The index must lie between 0 and GetCount() - 1. The value -1 for "no selection" is not a
  // valid argument here.
  uint32_t GetItemData(int index) const override { return entries[size_t(index)].second; }
  std::string GetLBText(int index) const override { return entries[size_t(index)].first; }
  bool GetDroppedState() const override { return dropped; }
  // Records every switch in order, so a test can see that redrawing was turned off first and on
  // again afterwards.
  void SetRedraw(bool on) override { redraws.push_back(on); }

  bool inMainFrame = true;
  bool dropped = false;
  int selected = -1;
  std::vector<std::pair<std::string, uint32_t>> entries;
  std::vector<bool> redraws;
};

// The second argument of OnFilterComboChange tells whether the user made the change. Item data
// carry the filter id, which is the index plus one: index 2 selects filter 3, "Systems Logged In".
TEST_F(AdminDocFile, FilterComboIsFilledAndChangesTheFilter) {
  CAdminDoc doc;
  HintView view;
  doc.AddView(&view);
  FakeCombo combo;
  // The combo starts empty, so this call fills it and selects the current filter. Filling is no
  // change of the document, and the modified flag stays clear.
  EXPECT_TRUE(doc.OnFilterComboChange(combo, false));
  ASSERT_EQ(combo.entries.size(), 6u);
  const char* names[] = {"Entire System",
                         "Systems In Call",
                         "Systems Logged In",
                         "Systems Not Logged In",
                         "Systems with an outdated version",
                         "Systems without Bandwidth group"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(combo.entries[i].first, names[i]);
    EXPECT_EQ(combo.entries[i].second, i + 1);
  }
  EXPECT_EQ(combo.selected, 0);
  EXPECT_EQ(combo.redraws, (std::vector<bool>{false, true}));
  EXPECT_FALSE(doc.IsModified());

  // The same filter again: nothing happens.
  EXPECT_TRUE(doc.OnFilterComboChange(combo, true));
  EXPECT_TRUE(view.hints.empty());

  // Dropped down: nothing yet.
  combo.selected = 2;
  combo.dropped = true;
  doc.OnFilterComboChange(combo, true);
  EXPECT_EQ(doc.GetCurrentFilterId(), 1u);
  combo.dropped = false;
  doc.OnFilterComboChange(combo, true);
  EXPECT_EQ(doc.GetCurrentFilterId(), 3u);
  EXPECT_TRUE(doc.IsModified());
  // The refresh goes out once and without a server object, because a filter concerns the whole
  // document.
  ASSERT_EQ(view.Codes(), (std::vector<int>{HINT_REFRESH_ALL}));
  EXPECT_EQ(view.hints[0].object, nullptr);
  EXPECT_STREQ(doc.GetViewFilterInfo(), "Systems Logged In");

  // A change that the user did not make puts the combo back on the current filter.
  combo.selected = 5;
  doc.OnFilterComboChange(combo, false);
  EXPECT_EQ(combo.selected, 2);
  EXPECT_EQ(doc.GetCurrentFilterId(), 3u);

  // Outside the main tree's frame the combo is emptied.
  combo.inMainFrame = false;
  EXPECT_FALSE(doc.OnFilterComboChange(combo, false));
  EXPECT_TRUE(combo.entries.empty());
}

// Covers the plain selection word, the format name that differs from document to document, and the
// pruning of copied nodes whose server or record cannot be found.
TEST_F(AdminDocFile, ClipboardWordAndPrunedSelection) {
  CAdminDoc doc;
  EXPECT_EQ(doc.GetClipboardSelection(), 0u);
  doc.SetClipboardSelection(0x1234);
  EXPECT_EQ(doc.GetClipboardSelection(), 0x1234u);
  // rfind with position 0 is a test for the prefix; the rest of the name is left open.
  EXPECT_EQ(doc.GetClipboardFormatName().rfind("XR_TNADMIN_DOC", 0), 0u);
  CAdminDoc other;
  other.RegisterClipboardFormat();
  EXPECT_NE(other.GetClipboardFormatName(), doc.GetClipboardFormatName());

  CKernelData* server = AddServer(doc, "admin", "", false);
  CKernelData gone;
  auto selection = std::make_unique<CNodeSelection>();
  selection->Add(ITEM_DESKTOP, "2000", server);
  // This server was never added to the document, while the one above belongs to it but has no
  // tables in which "2000" could be found. Both entries go, and the emptied selection is dropped
  // as a whole.
  selection->Add(ITEM_DESKTOP, "2001", &gone);
  doc.SetClipboardNodes(std::move(selection));
  doc.PruneClipboardSelection();  // no tables: nothing stays
  EXPECT_EQ(doc.GetClipboardNodes(), nullptr);
}

// Layouts are addressed by index and names may repeat. An index out of range gives -1 or null on
// lookup and is ignored by rename, remove and move.
TEST_F(AdminDocFile, GridLayoutList) {
  CAdminDoc doc;
  EXPECT_EQ(doc.AddGridLayout(std::make_unique<CGridLayout>("A")), 0);
  EXPECT_EQ(doc.AddGridLayout(std::make_unique<CGridLayout>("B")), 1);
  EXPECT_EQ(doc.AddGridLayout(std::make_unique<CGridLayout>("A")), 2);
  EXPECT_EQ(doc.FindGridLayoutIndex("A"), 2);  // the later one
  EXPECT_EQ(doc.FindGridLayoutIndex("C"), -1);
  EXPECT_EQ(doc.GetGridLayout(3), nullptr);
  EXPECT_EQ(doc.GetGridLayout(-1), nullptr);
  doc.RenameGridLayout(7, "x");
  doc.RemoveGridLayout(7);
  doc.MoveGridLayout(0, 9);
  // Neither the three additions nor the ignored calls with the indexes 7 and 9 mark the document
  // as modified.
  EXPECT_FALSE(doc.IsModified());
  // Turns A, B, A into B, A, A. Renaming index 2 then gives B, A, C, and removing index 0 leaves
  // A, C.
  doc.MoveGridLayout(0, 1);
  std::vector<std::string> names;
  doc.GetGridLayoutNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "A", "A"}));
  doc.RenameGridLayout(2, "C");
  doc.RemoveGridLayout(0);
  // Emptied first, so the comparison holds whether the call appends to the vector or replaces its
  // contents.
  names.clear();
  doc.GetGridLayoutNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));
  EXPECT_TRUE(doc.IsModified());

  // Layouts are stored in the file.
  const std::string path = dir + "/layouts.tna";
  ASSERT_TRUE(doc.OnSaveDocument(path));
  CAdminDoc loaded;
  ASSERT_TRUE(loaded.OnOpenDocument(path));
  EXPECT_EQ(loaded.GetGridLayoutCount(), 2);
  EXPECT_EQ(loaded.FindGridLayoutIndex("C"), 1);
}

// A lookup for a server without the layout takes it from another server of the document. The copy
// is kept in the asking server's own map, so the lookup changes that server. A null server or a
// name that no server has gives null.
TEST_F(AdminDocFile, GridLayoutOfAServerIsCopiedFromAnother) {
  CAdminDoc doc;
  CKernelData* a = AddServer(doc, "a", "", false);
  CKernelData* b = AddServer(doc, "b", "", false);
  auto model = std::make_unique<CGridLayout>("Calls");
  model->Settings() = {1, 2, 3};
  b->GridLayouts()["Calls"] = std::move(model);
  EXPECT_EQ(doc.FindGridLayout(nullptr, "Calls"), nullptr);
  auto* copy = dynamic_cast<CGridLayout*>(doc.FindGridLayout(a, "Calls"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Settings(), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(a->GridLayouts().count("Calls"), 1u);
  EXPECT_EQ(doc.FindGridLayout(a, "None"), nullptr);

  // A model of the grid kit's own class is copied as that class.
  b->GridLayouts()["Plain"] = std::make_unique<CGXGridParam>();
  CObject* plain = doc.FindGridLayout(a, "Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->GetRuntimeClass(), &CGXGridParam::classInfo);
  // The map of each server owns its layouts through unique_ptr, so the copy must be a separate
  // object.
  EXPECT_NE(plain, b->GridLayouts()["Plain"].get());
}

TEST_F(AdminDocFile, ALocalServerIsProposedOnlyForTheFirstServer) {
  CRegistryKey key;
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "SOFTWARE\\Tolvan_1\\ZLM\\1.0"));
  // Declared before the document, so it is still alive when the document is destroyed.
  ScriptedLoginPrompt prompt;
  CAdminDoc::SetLoginPrompt(&prompt);
  CAdminDoc doc;
  prompt.Cancel();
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(prompt.calls.size(), 1u);
  // The registry key is there and the document is still empty: the dialog opens with the address
  // of this computer.
  EXPECT_EQ(prompt.calls[0].address, "127.0.0.1");
  AddServer(doc, "admin", "", false);
  prompt.Cancel();
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(prompt.calls.size(), 2u);
  EXPECT_EQ(prompt.calls[1].address, "");
  EXPECT_EQ(doc.GetServerCount(), 1);
  RegDeleteKeyTree(RegHive::LocalMachine, "SOFTWARE\\Tolvan_1");
}

}  // namespace

namespace {

using namespace admindoc;

// Writes its name and the hint to a log that it shares with the other receivers, so a test sees
// the order between receivers and not just what each one got. The log must outlive it.
struct Recorder : IDocumentUpdateTarget {
  Recorder(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  void OnDocumentUpdate(int hint, CKernelData*) override {
    log.push_back(name + ":" + std::to_string(hint));
  }
  std::vector<std::string>& log;
  std::string name;
};

struct LoggingView : CView {
  explicit LoggingView(std::vector<std::string>& log) : log(log) {}
  void OnUpdate(CView*, int hint, CObject*) override {
    log.push_back("view:" + std::to_string(hint));
  }
  // A value other than 0 refuses the close.
  intptr_t OnQueryCloseView() override { return refuse ? 1 : 0; }
  IDocFrame* GetParentFrame() const override { return frame; }
  std::vector<std::string>& log;
  bool refuse = false;
  IDocFrame* frame = nullptr;
};

struct Frame : IDocFrame {
  CView* GetActiveView() const override { return active; }
  bool IsMainWindow() const override { return main; }
  intptr_t WindowProc(unsigned, uintptr_t, intptr_t) override { return 0; }
  CView* active = nullptr;
  bool main = false;
};

// Fixes the order of delivery: property sheet, views, then the frames attached to the servers in
// document order. The frame of the second server is told as well, although the change belongs to
// the first.
TEST(AdminDocViews, HintsGoToTheSheetTheViewsAndEachServersFrames) {
  std::vector<std::string> log;
  CAdminDoc doc;
  Recorder sheet(log, "sheet"), frameA(log, "frameA"), frameB(log, "frameB");
  LoggingView view(log);
  doc.AddView(&view);
  doc.SetPropertySheet(&sheet);
  auto a = std::make_unique<CKernelData>();
  auto b = std::make_unique<CKernelData>();
  a->AttachView(&frameA);
  b->AttachView(&frameB);
  // Kept because a is empty after the move into the document.
  CKernelData* first = a.get();
  doc.AddServer(std::move(a));
  doc.AddServer(std::move(b));
  doc.NotifyAllViews(nullptr, HINT_SERVER_DATA_CHANGED, first);
  EXPECT_EQ(log, (std::vector<std::string>{"sheet:9", "view:9", "frameA:9", "frameB:9"}));
  log.clear();
  doc.OnServerDataChanged(first, true);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(log.size(), 4u);
  // The sheet is declared after the document and destroyed before it, so the document must let go
  // of the pointer here.
  doc.SetPropertySheet(nullptr);
}

// Closing the main window asks the views in other frames too, so the refusal of a view in the
// child frame blocks both.
TEST(AdminDocViews, AViewThatRefusesKeepsItsFrameAndTheMainWindowOpen) {
  std::vector<std::string> log;
  CAdminDoc doc;
  Frame child, main;
  main.main = true;
  LoggingView view(log);
  view.frame = &child;
  doc.AddView(&view);
  view.refuse = true;
  EXPECT_FALSE(doc.CanCloseFrame(&child));
  EXPECT_FALSE(doc.CanCloseFrame(&main));
  view.refuse = false;
  EXPECT_TRUE(doc.CanCloseFrame(&main));
  CAdminDoc::SetAppClosing(true);
  doc.SetModifiedFlag();
  // While the application is closing, a modified document agrees to go without asking. The flag is
  // static and has to be reset below, or it would carry over into later tests.
  EXPECT_TRUE(doc.SaveModified());
  CAdminDoc::SetAppClosing(false);
}

}  // namespace
