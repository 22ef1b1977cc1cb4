// The console document against the stand-in server: login to a new server, every login
// reply code, the server commands, reconnection, status messages and remembered passwords,
// with the login dialog and the message boxes scripted.

#include "AdminDocFixture.h"

#include "CNodeSelection.h"
#include "util/StringTable.h"

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

// Lets an expected list stand inside EXPECT_EQ: the parentheses of the call keep its commas from
// splitting the macro arguments.
std::vector<int> Codes(std::initializer_list<int> codes) { return codes; }

// Tests script the dialog and box answers first, send a command, then pump messages until the
// state they wait for is reached. Replies of the server arrive while pumping, so nothing after the
// login command can be checked before that.
class AdminDocLogin : public AdminDocServerTest {
 protected:
  // Login to a new server through command 32787, up to the loaded table set.
  CKernelData* LoginNew(CAdminDoc& doc, const std::string& user = "admin",
                        const std::string& password = "admin", bool remember = false) {
    // The answer must be queued before the command, because the command opens the dialog itself
    // and returns after it.
    prompt.Answer(Login(user, password, remember));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    // No server means that the dialog was cancelled. Null is also returned when the login does not
    // complete in time, so callers assert the result before using it.
    if (doc.GetServerCount() == 0) return nullptr;
    // A new server is appended, which lets a test log in to a second one in the same document and
    // still get the right pointer.
    CKernelData* server = doc.GetServers().back();
    if (!PumpUntil([&] { return LoggedIn(server); })) return nullptr;
    return server;
  }
  static CNodeSelection ServerSelection(std::initializer_list<CKernelData*> servers) {
    CNodeSelection selection;
    for (CKernelData* server : servers) selection.Add(ITEM_SERVER, "", server);
    return selection;
  }
  // Waits until the connection of the server stopped and hint 4 came.
  bool Disconnected(CKernelData* server, HintView& view) {
    // Hint 4 must be the last one received. A test that expects further hints after the
    // disconnection cannot wait with this method. The check for an empty list protects back().
    return PumpUntil([&] {
      return !server->GetConnection()->IsRunning() && !view.hints.empty() &&
             view.hints.back().hint == HINT_SERVER_DISCONNECTED;
    });
  }
};

// Sets the reference order for a successful first login: 1, 3, 5, 6, 9, 7. Hint 5 marks the login
// reply. Other tests are easiest to read as variations of this list.
TEST_F(AdminDocLogin, NewServerGivesHintsInOrderAndLoadsTheTables) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LoginNew(doc);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(ViewOf().Codes(), Codes({1, 3, 5, 6, 9, 7}));
  // Views pick out the server by the object of the hint, so it has to be present in each of them.
  for (const auto& hint : ViewOf().hints) EXPECT_EQ(hint.object, server);
  EXPECT_GT(server->GetTable(kNodeBaseTableId)->GetRecordCount(), 12);
  EXPECT_EQ(server->GetSysName(), "ZLM Demo");
  EXPECT_EQ(server->GetUserName(), "admin");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_TRUE(user.boxes.empty());
  ASSERT_EQ(prompt.calls.size(), 1u);
  // A null server in the dialog call stands for a new login; when the dialog opens again for a
  // server already in the document, that server is passed.
  EXPECT_EQ(prompt.calls[0].server, nullptr);
  EXPECT_FALSE(prompt.calls[0].wrongPassword);
  // No proposal of a local server without its registry key.
  EXPECT_EQ(prompt.calls[0].address, "");
}

// Nothing is added before the dialog is accepted, so a cancelled one leaves no hint and no
// modified flag behind.
TEST_F(AdminDocLogin, CancelledNewServerLeavesTheDocumentAlone) {
  CAdminDoc& doc = NewDoc();
  prompt.Cancel();
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  EXPECT_EQ(doc.GetServerCount(), 0);
  EXPECT_TRUE(ViewOf().hints.empty());
  EXPECT_FALSE(doc.IsModified());
}

// Pairs a login reply code with the id of the string that the message box must show for it.
struct FailureCase {
  int code;
  unsigned textId;  // 0: none
};

class AdminDocLoginFailure : public AdminDocLogin,
                             public ::testing::WithParamInterface<FailureCase> {};

// The server stays in the document after a refused login, but stopped and without tables. Hint 5
// arrives for the reply and 4 for the disconnection; the load hints 6, 9 and 7 are missing.
TEST_P(AdminDocLoginFailure, LeavesTheServerDisconnectedWithItsText) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  ASSERT_EQ(zlm->Control("loginresult " + std::to_string(GetParam().code)), "OK");
  prompt.Answer(Login());
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  ASSERT_EQ(doc.GetServerCount(), 1);
  CKernelData* server = doc.GetServer(0);
  ASSERT_TRUE(Disconnected(server, ViewOf()));
  EXPECT_EQ(ViewOf().Codes(), Codes({1, 3, 5, 4}));
  EXPECT_EQ(server->GetLoginReplyCode(), GetParam().code);
  EXPECT_EQ(server->GetTables(), nullptr);
  EXPECT_FALSE(server->GetConnection()->IsConnected());
  EXPECT_TRUE(server->GetPassword().empty());  // not remembered
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(GetParam().textId));
  // The mask removes the icon bits, leaving the set of buttons to compare.
  EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_OK);
  // The socket is closed: the stand-in has no session left.
  EXPECT_TRUE(PumpUntil([&] { return zlm->Control("sessions") == "OK"; }));
}

// Codes 2 and 7 have texts of their own, while 0, 5 and 11 share text 1085. Codes 3, 9 and 10 are
// not in the list because they lead to a question or to a second dialog; tests below cover them.
INSTANTIATE_TEST_SUITE_P(Codes, AdminDocLoginFailure,
                         ::testing::Values(FailureCase{2, 1099}, FailureCase{7, 1098},
                                           FailureCase{0, 1085}, FailureCase{5, 1085},
                                           FailureCase{11, 1085}));

// The flag adds a message box to a login that otherwise runs as usual: the hints are the same six
// as without it.
TEST_F(AdminDocLogin, NewVersionFlagShowsItsMessageAndStillLogsIn) {
  // The flag is an option given when the server starts, so the running server of the fixture has
  // to be replaced by a new one before the login.
  zlm.reset();
  SetServerHandOverFactory(previousFactory);
  ZlmServerOptions options;
  options.newVersionFlag = true;
  StartServer(options);
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LoginNew(doc);
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(1525));
  EXPECT_EQ(ViewOf().Codes(), Codes({1, 3, 5, 6, 9, 7}));
}

// Two documents log in as the same user. The second gets reply 3, and the answer Yes sends a
// forced login, after which the first is disconnected with code 4. ViewOf(0) belongs to the first
// document and ViewOf(1) to the second.
TEST_F(AdminDocLogin, LoggedOnElsewhereYesForcesAndTheOtherConsoleIsTakenOver) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& first = NewDoc();
  CKernelData* a = LoginNew(first);
  ASSERT_NE(a, nullptr);
  CAdminDoc& second = NewDoc();
  // Queued before the login, since the question appears while messages are pumped and nobody could
  // answer it then.
  user.ScriptAnswers({IDYES});
  prompt.Answer(Login());
  second.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  CKernelData* b = second.GetServer(0);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(b); }));
  // The first console learns of the takeover through its own connection, so it needs a wait of its
  // own after the second login is complete.
  ASSERT_TRUE(Disconnected(a, ViewOf(0)));

  // Both documents report to the same fake: box 0 is the question of the second console, box 1 the
  // notice of the first.
  ASSERT_EQ(user.boxes.size(), 2u);
  const std::string ip = "127.0.0.2";
  // Compares the first 47 characters of the question and leaves the rest open.
  EXPECT_EQ(user.boxes[0].text.substr(0, 47), FormatResString(1553, {"admin", ip}).substr(0, 47));
  EXPECT_EQ(user.boxes[0].flags & MB_TYPEMASK, MB_YESNO);
  EXPECT_EQ(user.boxes[1].text.find("You have been disconnected from ZLM 127.0.0.2 because "
                                    "Administartor admin has logged on from another network "
                                    "location (IP Address 127.0.0."),
            0u)
      << user.boxes[1].text;
  EXPECT_EQ(a->GetLoginReplyCode(), 4) << user.boxes[1].text;
  // The forced login was a second reply: hints 5 twice before the load.
  EXPECT_EQ(ViewOf(1).Codes(), Codes({1, 3, 5, 5, 6, 9, 7}));
}

// The question is the single box. Declining it ends the second connection with reply code 3 in
// place, and the first console stays logged in.
TEST_F(AdminDocLogin, LoggedOnElsewhereNoDisconnectsWithoutAnotherMessage) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& first = NewDoc();
  ASSERT_NE(LoginNew(first), nullptr);
  CAdminDoc& second = NewDoc();
  user.ScriptAnswers({IDNO});
  prompt.Answer(Login());
  second.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  CKernelData* b = second.GetServer(0);
  ASSERT_TRUE(Disconnected(b, ViewOf(1)));
  EXPECT_EQ(b->GetLoginReplyCode(), 3);
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(ViewOf(1).Codes(), Codes({1, 3, 5, 4}));
  EXPECT_TRUE(LoggedIn(first.GetServer(0)));
}

// Code 10 opens the dialog again instead of showing a box. The second call carries the server and
// the wrong password mark, and the login continues on the same server object.
TEST_F(AdminDocLogin, WrongPasswordOpensTheDialogAgain) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  ASSERT_EQ(zlm->Control("loginresult 10"), "OK");
  prompt.Answer(Login("admin", "typo", true));
  // Both answers are queued in advance, because the second dialog opens during the pumping below.
  prompt.Answer(Login("admin", "admin", true));
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  CKernelData* server = doc.GetServer(0);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  ASSERT_EQ(prompt.calls.size(), 2u);
  EXPECT_TRUE(prompt.calls[1].wrongPassword);
  EXPECT_EQ(prompt.calls[1].server, server);
  EXPECT_TRUE(user.boxes.empty());
}

// The password was accepted for remembering in the first dialog. After code 9 and a cancelled
// second dialog it must be gone from the server, and the connection ends as after any other
// refused login.
TEST_F(AdminDocLogin, CodeNineClearsARememberedPasswordAndCancelDisconnects) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  ASSERT_EQ(zlm->Control("loginresult 9"), "OK");
  prompt.Answer(Login("admin", "admin", true));
  prompt.Cancel();
  doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  CKernelData* server = doc.GetServer(0);
  ASSERT_TRUE(Disconnected(server, ViewOf()));
  EXPECT_TRUE(server->GetPassword().empty());
  ASSERT_EQ(prompt.calls.size(), 2u);
  EXPECT_TRUE(prompt.calls[1].wrongPassword);
  EXPECT_EQ(ViewOf().Codes(), Codes({1, 3, 5, 4}));
  EXPECT_TRUE(user.boxes.empty());
}

// A refresh loads the tables again over the existing connection, so the hints 3 and 5 of
// connecting and logging in do not appear.
TEST_F(AdminDocLogin, RefreshReloadsWithHintsEightThenSixNineSeven) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LoginNew(doc);
  ASSERT_NE(server, nullptr);
  ViewOf().hints.clear();
  const CNodeSelection selection = ServerSelection({server});
  ASSERT_TRUE(doc.CanRefreshServers(selection));
  doc.RefreshServers(selection);
  // Checked before any pumping: the pending state is set by the command itself, which is what
  // blocks a second refresh right away.
  EXPECT_TRUE(server->IsFirstLoadPending());
  EXPECT_FALSE(doc.CanRefreshServers(selection));  // a load is pending
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  EXPECT_EQ(ViewOf().Codes(), Codes({8, 6, 9, 7}));
  EXPECT_GT(server->GetTable(kNodeBaseTableId)->GetRecordCount(), 12);
  EXPECT_GE(user.waitCursorShown, 1);
  // Back at zero means that each wait cursor that was shown has been taken away again.
  EXPECT_EQ(user.waitDepth, 0);
}

// One selected server is logged in and the other was never connected; both are removed by the same
// command after a single question.
TEST_F(AdminDocLogin, RemoveAsksOnceAndAnnouncesEachServerBeforeItGoes) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* a = LoginNew(doc);
  ASSERT_NE(a, nullptr);
  auto idle = std::make_unique<CKernelData>();
  idle->SetConnection(std::make_unique<CAdminKernelConnection>("127.0.0.2", manager.get()));
  CKernelData* b = idle.get();
  doc.AddServer(std::move(idle));
  ViewOf().hints.clear();

  const CNodeSelection both = ServerSelection({a, b});
  user.ScriptAnswers({IDNO});
  // The return value is 1 for No as well as for Yes. The server count is what tells whether
  // anything was removed.
  EXPECT_EQ(doc.RemoveServers(both), 1);
  EXPECT_EQ(doc.GetServerCount(), 2);
  user.ScriptAnswers({IDYES});
  EXPECT_EQ(doc.RemoveServers(both), 1);
  EXPECT_EQ(doc.GetServerCount(), 0);
  ASSERT_EQ(user.boxes.size(), 2u);
  EXPECT_EQ(user.boxes[1].text, "Are you sure you want to remove 2 ZLM from your document?");
  ASSERT_EQ(ViewOf().hints.size(), 2u);
  EXPECT_EQ(ViewOf().hints[0].hint, HINT_SERVER_REMOVED);
  // After the removal the pointers a and b serve as values to compare and must not be
  // dereferenced.
  EXPECT_EQ(ViewOf().hints[0].object, a);
  // Recorded at the moment of the hint: the server is still in the document then, so a view can
  // read from it while it lets go.
  EXPECT_TRUE(ViewOf().hints[0].serverInDocument);
  EXPECT_EQ(ViewOf().hints[1].object, b);
  EXPECT_TRUE(ViewOf().hints[1].serverInDocument);
}

TEST_F(AdminDocLogin, RemoveOneNamesTheServer) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* a = LoginNew(doc);
  ASSERT_NE(a, nullptr);
  user.ScriptAnswers({IDYES});
  doc.RemoveServers(ServerSelection({a}));
  ASSERT_EQ(user.boxes.size(), 1u);
  // The first "ZLM" belongs to the sentence and the second to the name of the system, "ZLM Demo",
  // followed by its address. With two servers the text gives a count instead.
  EXPECT_EQ(user.boxes[0].text,
            "Are you sure you want to remove ZLM ZLM Demo (127.0.0.2) from your document?");
  // A queued message of the removed server's connection is never dispatched.
  PumpFor(200ms);
  EXPECT_EQ(doc.GetServerCount(), 0);
}

// Connect and disconnect exclude each other: at each stage one of the two commands is available
// for the selection. Disconnecting drops the tables but keeps a remembered password, which the new
// connection uses without a dialog.
TEST_F(AdminDocLogin, DisconnectAndConnectAgain) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LoginNew(doc, "admin", "admin", true);
  ASSERT_NE(server, nullptr);
  // The remembered password went to the store under the server's address, port and user.
  EXPECT_EQ(store.secrets[PasswordStoreKey("127.0.0.2", zlm->Port(), "admin")],
            server->GetPassword());
  const CNodeSelection selection = ServerSelection({server});
  EXPECT_FALSE(doc.CanConnectServers(selection));
  ASSERT_TRUE(doc.CanDisconnectServers(selection));
  ViewOf().hints.clear();
  doc.DisconnectServers(selection);
  EXPECT_FALSE(server->GetConnection()->IsRunning());
  EXPECT_EQ(server->GetTables(), nullptr);
  // The disconnection takes effect inside the command, so its hint can be checked without pumping.
  EXPECT_EQ(ViewOf().Codes(), Codes({4}));
  EXPECT_FALSE(server->GetPassword().empty());  // remembered
  EXPECT_FALSE(doc.CanDisconnectServers(selection));
  ASSERT_TRUE(doc.CanConnectServers(selection));
  doc.ConnectServers(selection);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  // The leading 4 is still the one from the disconnection, as the list was not cleared. Connecting
  // by command gives hint 3 twice, where the first login gave it once.
  EXPECT_EQ(ViewOf().Codes(), Codes({4, 3, 3, 5, 6, 9, 7}));
  EXPECT_EQ(prompt.calls.size(), 1u);  // the remembered password logged in
}

// After a lost connection the document connects again by itself. The remembered password answers
// for the user, and the dialog count stays at the one call of the first login.
TEST_F(AdminDocLogin, DroppedConnectionLogsInAgainWithARememberedPassword) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LoginNew(doc, "admin", "admin", true);
  ASSERT_NE(server, nullptr);
  ViewOf().hints.clear();
  // The reply is compared by its first two characters, so text after the OK does not matter.
  ASSERT_EQ(zlm->Control("drop all").substr(0, 2), "OK");
  // The server still counts as logged in until the loss is noticed, so waiting for LoggedIn alone
  // could end at once. The six hints 4, 3, 5, 6, 9, 7 prove that the whole cycle has run.
  ASSERT_TRUE(PumpUntil([&] { return ViewOf().hints.size() >= 6 && LoggedIn(server); }));
  EXPECT_EQ(ViewOf().Codes(), Codes({4, 3, 5, 6, 9, 7}));
  EXPECT_EQ(prompt.calls.size(), 1u);
}

// The same loss without a remembered password brings up the dialog for the existing server. It is
// not marked as a wrong password, because no password was refused.
TEST_F(AdminDocLogin, DroppedConnectionAsksWithoutARememberedPassword) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LoginNew(doc);
  ASSERT_NE(server, nullptr);
  ViewOf().hints.clear();
  prompt.Answer(Login());
  ASSERT_EQ(zlm->Control("drop all").substr(0, 2), "OK");
  ASSERT_TRUE(PumpUntil([&] { return ViewOf().hints.size() >= 6 && LoggedIn(server); }));
  ASSERT_EQ(prompt.calls.size(), 2u);
  EXPECT_FALSE(prompt.calls[1].wrongPassword);
  EXPECT_EQ(prompt.calls[1].server, server);
}

// Follows one status change to a node and its mirror, then a multicast one that stays with the
// node, then a conversation status with a hint code of its own.
TEST_F(AdminDocLogin, StatusMessagesGiveTheirHints) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LoginNew(doc);
  ASSERT_NE(server, nullptr);
  CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  const uint8_t* target = server->FindRecord("2001", kNodeBaseTableId);
  ASSERT_NE(target, nullptr);
  // Read from the loaded table and not written as a constant, since the link from 2000 to its
  // mirror 2001 is made with this value.
  const int64_t uid = CKernelData::RowInt(nodes, target, "UniqueID");

  // 2000's mirror is the node whose UniqueID is its BWGroup.
  ViewOf().hints.clear();
  ASSERT_EQ(zlm->Control("update NodeBase 2000 BWGroup=" + std::to_string(uid)), "OK");
  ASSERT_TRUE(PumpUntil([&] { return ViewOf().hints.size() >= 2; }));
  ASSERT_NE(server->GetMirrorNode("2000"), nullptr);

  ViewOf().hints.clear();
  ASSERT_EQ(zlm->Control("push24 2000 0x400 0x1 0x400 5"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return ViewOf().hints.size() >= 2; }));
  // One push gives two hints, one for 2000 and one for its mirror 2001; the two lines below find
  // the bit set in both node words.
  EXPECT_EQ(ViewOf().Codes(), Codes({10, 10}));
  EXPECT_EQ(server->NodeStatusAt("2000").GetNodeWord() & 0x1, 0x1u);
  EXPECT_EQ(server->NodeStatusAt("2001").GetNodeWord() & 0x1, 0x1u);

  // A multicast master is applied to its node only.
  ViewOf().hints.clear();
  ASSERT_EQ(zlm->Control("push24 2000 0x400 0x8001 0x400 6"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return !ViewOf().hints.empty(); }));
  // The first hint ends the wait above. Pumping on gives a second one time to arrive, so that the
  // single 10 in the list means something.
  PumpFor(100ms);
  EXPECT_EQ(ViewOf().Codes(), Codes({10}));

  ViewOf().hints.clear();
  ASSERT_EQ(zlm->Control("push76 2002 conversations 1 F_CONV_BANDWIDTH=384"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return !ViewOf().hints.empty(); }));
  EXPECT_EQ(ViewOf().Codes(), Codes({12}));
  EXPECT_EQ(server->GetLastStatusNode(), "2002");
  EXPECT_NE(server->FindNodeStatus("2002"), nullptr);
}

// Being logged in is not enough: the viewer account does not make the document a candidate, the
// admin account does. Disconnecting then stops the admin connection and leaves the viewer's
// running.
TEST_F(AdminDocLogin, IdleDisconnectionTakesOnlyChangeLevelServers) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* viewer = LoginNew(doc, "viewer", "viewer");
  ASSERT_NE(viewer, nullptr);
  EXPECT_FALSE(doc.HasIdleDisconnectableServer());
  CKernelData* admin = LoginNew(doc, "admin", "admin");
  ASSERT_NE(admin, nullptr);
  EXPECT_TRUE(doc.HasIdleDisconnectableServer());
  doc.DisconnectIdleServers();
  EXPECT_FALSE(admin->GetConnection()->IsRunning());
  EXPECT_TRUE(viewer->GetConnection()->IsRunning());
  EXPECT_FALSE(doc.HasIdleDisconnectableServer());
}

}  // namespace

namespace {

using namespace admindoc;

class AdminDocReopen : public AdminDocServerTest {};

// Goes from a saved document to a second console that logs in without a dialog: the file supplies
// the server, the store supplies the password.
TEST_F(AdminDocReopen, ASavedDocumentConnectsAndLogsInWithTheStoredPassword) {
  zlmtest::FakeUserInteraction user;
  const std::string path = zlmtest::MakeTempDir("reopen") + "/servers.tna";
  {
    CAdminDoc& doc = NewDoc();
    prompt.Answer(Login("admin", "admin", true));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    ASSERT_TRUE(PumpUntil([&] { return LoggedIn(doc.GetServer(0)); }));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    // The document is held by reference and does not end with this block, so its connection has to
    // be closed explicitly.
    doc.DeleteContents();  // the first console goes away
  }
  // Until the stand-in saw it go, the next login would be refused as logged on elsewhere.
  ASSERT_TRUE(
      PumpUntil([&] { return zlm->Control("sessions").find("admin@") == std::string::npos; }));
  CAdminDoc& reopened = NewDoc();
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  ASSERT_EQ(reopened.GetServerCount(), 1);
  CKernelData* server = reopened.GetServer(0);
  EXPECT_TRUE(server->GetConnection()->IsRunning());  // auto-connect
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  // Hint 1 is missing from the usual list, because the server comes from the file and is not added
  // as a new one.
  EXPECT_EQ(ViewOf(1).Codes(), (std::vector<int>{3, 5, 6, 9, 7}));
  EXPECT_EQ(prompt.calls.size(), 1u);  // only the first login asked
  // Opening, connecting and loading do not count as changes, so closing this document would not
  // ask to save.
  EXPECT_FALSE(reopened.IsModified());
}

// A password the server called wrong, with the dialog that followed cancelled, leaves the
// secret store: the next start asks instead of trying it again.
TEST_F(AdminDocReopen, ARefusedPasswordIsNotTriedAgainAtTheNextStart) {
  zlmtest::FakeUserInteraction user;
  const std::string path = zlmtest::MakeTempDir("reopen") + "/servers.tna";
  const std::string key = PasswordStoreKey("127.0.0.2", zlm->Port(), "admin");
  {
    CAdminDoc& doc = NewDoc();
    ASSERT_EQ(zlm->Control("loginresult 10"), "OK");
    prompt.Answer(Login("admin", "typo", true));
    prompt.Cancel();
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    CKernelData* server = doc.GetServer(0);
    // Waits for both the second dialog and the end of the connection. The password and the store
    // are checked after that, when the cancelled dialog has had its effect.
    ASSERT_TRUE(PumpUntil(
        [&] { return prompt.calls.size() == 2 && !server->GetConnection()->IsRunning(); }));
    EXPECT_TRUE(prompt.calls[1].wrongPassword);
    EXPECT_TRUE(server->GetPassword().empty());
    // Remembering was ticked for "typo", but the refused password must not be left in the store
    // under this server's key.
    EXPECT_EQ(store.secrets.count(key), 0u);
    ASSERT_TRUE(doc.OnSaveDocument(path));
    doc.DeleteContents();
  }
  CAdminDoc& reopened = NewDoc();
  // Queued before the file is opened, since the server connects from there and will ask for a
  // password.
  prompt.Answer(Login("admin", "admin", true));
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  CKernelData* server = reopened.GetServer(0);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  ASSERT_EQ(prompt.calls.size(), 3u);
  EXPECT_EQ(prompt.calls[2].server, server);
  EXPECT_FALSE(prompt.calls[2].wrongPassword);  // asked, not refused first
}

// The password was marked as remembered, but without a store there is nowhere to keep it between
// documents. The second document therefore opens the dialog for the server it read from the file.
TEST_F(AdminDocReopen, WithoutAStoredPasswordTheDialogAsks) {
  zlmtest::FakeUserInteraction user;
  store.available = false;
  const std::string path = zlmtest::MakeTempDir("reopen") + "/servers.tna";
  {
    CAdminDoc& doc = NewDoc();
    prompt.Answer(Login("admin", "admin", true));
    doc.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
    ASSERT_TRUE(PumpUntil([&] { return LoggedIn(doc.GetServer(0)); }));
    ASSERT_TRUE(doc.OnSaveDocument(path));
    doc.DeleteContents();
  }
  // Waits until the session of the first console is gone; otherwise the login below would meet the
  // reply for a user logged on elsewhere.
  ASSERT_TRUE(
      PumpUntil([&] { return zlm->Control("sessions").find("admin@") == std::string::npos; }));
  CAdminDoc& reopened = NewDoc();
  prompt.Answer(Login("admin", "admin", false));
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  CKernelData* server = reopened.GetServer(0);
  ASSERT_TRUE(PumpUntil([&] { return LoggedIn(server); }));
  // One dialog for each document: the first for the new server, the second for the server from the
  // file.
  ASSERT_EQ(prompt.calls.size(), 2u);
  EXPECT_EQ(prompt.calls[1].server, server);
}

}  // namespace
