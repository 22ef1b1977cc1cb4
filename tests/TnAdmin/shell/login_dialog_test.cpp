// The login dialog on the offscreen platform, driven by control id: checks in order with
// their texts, the port filter and range, the user length, the history, titles, focus,
// address and port locked for a connected server, the password length rule.

#include "CAdminDoc.h"
#include "CKernelLoginDlg.h"
#include "FakeUserInteraction.h"
#include "LoopbackPeer.h"
#include "QtTestHelpers.h"
#include "ShellTestSupport.h"

#include "RegistryStore.h"
#include "link/CAdminKernelConnection.h"
#include "scrambler/PlainString.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <thread>

namespace {

using shelltest::ShellTest;

// Each test opens dialogs on one document, fills the controls and calls accept() itself, so no
// modal loop is needed. The result, the visibility and the collected message boxes then tell how
// the checks went.
class LoginDialog : public ShellTest {
 protected:
  // Returns the dialog created and visible but not executed. The caller owns it, and by default it
  // is a login to a new server without a previous failure.
  std::unique_ptr<CKernelLoginDlg> Open(bool wrong = false, CKernelData* server = nullptr,
                                        CAdminKernelConnection* connection = nullptr) {
    auto dialog = std::make_unique<CKernelLoginDlg>(wrong, &doc, server, nullptr, connection);
    dialog->Create();
    dialog->show();
    return dialog;
  }
  // Sets the texts directly instead of by key events, so values that typing would stop, such as a
  // user name of 64 bytes, still reach the checks in accept().
  static void Fill(CKernelLoginDlg& d, const QString& address, const QString& port,
                   const QString& user, const QString& password) {
    FindControl<QComboBox>(&d, IDC_LOGIN_ADDRESS)->setEditText(address);
    FindControl<QLineEdit>(&d, IDC_LOGIN_PORT)->setText(port);
    FindControl<QLineEdit>(&d, IDC_LOGIN_USER)->setText(user);
    FindControl<QLineEdit>(&d, IDC_LOGIN_PASSWORD)->setText(password);
  }
  // The document takes ownership; the returned pointer is good only as long as the document keeps
  // the server. The user name is set so that a login to this server lacks only the password.
  CKernelData* AddServer(const std::string& address) {
    auto server = std::make_unique<CKernelData>();
    server->SetConnection(std::make_unique<CAdminKernelConnection>(address, nullptr));
    server->SetUserName("admin");
    CKernelData* raw = server.get();
    doc.AddServer(std::move(server));
    return raw;
  }
  // Reads exactly as many entries as "List Count" claims. A missing section gives an empty list,
  // while a counted entry without a value comes back as an empty string, so a gap fails the
  // comparison instead of vanishing.
  std::vector<std::string> ProfileHistory() {
    CRegistryKey key;
    std::vector<std::string> out;
    if (!key.Open(RegHive::CurrentUser,
                  app->GetProfileKey() + "\\" + CKernelLoginDlg::kHistorySection))
      return out;
    uint32_t count = 0;
    key.ReadDword("List Count", count);
    for (uint32_t i = 0; i < count; ++i) {
      std::string text;
      key.ReadString("Address " + std::to_string(i), text);
      out.push_back(text);
    }
    return out;
  }

  zlmtest::FakeUserInteraction user;
  CAdminDoc doc;
};

// One row of input with the single message it must bring. A row may be wrong in later fields too,
// which is what shows the order of the checks.
struct CheckCase {
  const char* name;
  const char* address;
  const char* port;
  const char* user;
  const char* password;
  std::string text;  // the box; empty: accepted
  int focus;
};

TEST_F(LoginDialog, ChecksRunInOrderWithTheirTexts) {
  // The second row needs a server that already has this address.
  AddServer("10.9.8.7");
  // The row for another server's address also has port 0 and neither user nor password, yet only
  // the address message may appear. The rows without user and without password use ports 65535 and
  // 1, so both ends of the range are shown to be accepted.
  const CheckCase cases[] = {
      {"no address", "", "26505", "", "", "Please type a valid IP network address",
       IDC_LOGIN_ADDRESS},
      {"address of another server", "10.9.8.7", "0", "", "",
       "You already have a connection to this ZLM.\nPlease type a different network address.",
       IDC_LOGIN_ADDRESS},
      {"port 0", "127.0.0.2", "0", "", "", "Please enter a positive integer between 1 and 65535.",
       IDC_LOGIN_PORT},
      {"port 65536", "127.0.0.2", "65536", "", "",
       "Please enter a positive integer between 1 and 65535.", IDC_LOGIN_PORT},
      {"no user", "127.0.0.2", "65535", "", "", "Please type a user name.", IDC_LOGIN_USER},
      {"no password", "127.0.0.2", "1", "admin", "", "Please type a password.", IDC_LOGIN_PASSWORD},
      {"all good", "127.0.0.2", "26505", "admin", "admin", "", 0},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    user.boxes.clear();
    auto dialog = Open();
    Fill(*dialog, c.address, c.port, c.user, c.password);
    dialog->accept();
    if (c.text.empty()) {
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
      EXPECT_TRUE(user.boxes.empty());
      continue;
    }
    // A failed check keeps the dialog open with the focus in the field to correct.
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, c.text);
    EXPECT_EQ(dialog->focusWidget(), FindControl<QWidget>(dialog.get(), c.focus));
  }
}

TEST_F(LoginDialog, OnlyTheScrambledPasswordLeavesTheDialog) {
  auto dialog = Open();
  Fill(*dialog, "127.0.0.2", "26000", "admin", "s3cret");
  dialog->accept();
  ASSERT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->m_address, "127.0.0.2");
  EXPECT_EQ(dialog->m_port, 26000u);
  EXPECT_EQ(dialog->m_userName, "admin");
  // Accepting also empties the password field, so the text cannot be read from the control
  // afterwards.
  EXPECT_TRUE(FindControl<QLineEdit>(dialog.get(), IDC_LOGIN_PASSWORD)->text().isEmpty());
  EXPECT_EQ(dialog->m_scrambledPassword.find("s3cret"), std::string::npos);
  // Unscrambling gives the typed text back, so the scrambled form is complete and not merely
  // different.
  PlainString plain;
  plain.AssignScrambled(dialog->m_scrambledPassword.c_str());
  EXPECT_EQ(plain.Text(), "s3cret");
}

TEST_F(LoginDialog, PasswordLengthGetsTheSameAnswerEveryTime) {
  for (int round = 0; round < 6; ++round) {
    // 39 characters pass and 40 do not. The rounds repeat the pair because a limit that hung on a
    // varying scrambled length would show as a round with the other answer.
    for (int length : {39, 40}) {
      user.boxes.clear();
      auto dialog = Open();
      Fill(*dialog, "127.0.0.2", "26505", "admin", QString(length, QChar('p')));
      dialog->accept();
      if (length == 39) {
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << round;
        EXPECT_LE(dialog->m_scrambledPassword.size(), 128u);
      } else {
        ASSERT_EQ(user.boxes.size(), 1u) << round;
        EXPECT_EQ(user.boxes[0].text, "The password is too long. Please type a shorter password.");
        EXPECT_TRUE(dialog->m_scrambledPassword.empty());
      }
    }
  }
}

// A pasted password of many thousand characters overflows the scrambler's lengths: refused
// with the length message, never passed on empty.
TEST_F(LoginDialog, HugePastedPasswordIsRefused) {
  // 32767 is the default maximum length of a QLineEdit, so it is the longest text a paste can
  // leave in an unrestricted field.
  for (int length : {129, 16000, 32767}) {
    SCOPED_TRACE(length);
    user.boxes.clear();
    auto dialog = Open();
    Fill(*dialog, "127.0.0.2", "26505", "admin", "");
    auto* password = FindControl<QLineEdit>(dialog.get(), IDC_LOGIN_PASSWORD);
    QApplication::clipboard()->setText(QString(length, QChar('p')));
    password->setFocus();
    password->paste();
    // Makes sure the field did not cut the paste; otherwise a shorter password than intended would
    // be checked.
    ASSERT_EQ(password->text().size(), length);
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, "The password is too long. Please type a shorter password.");
    EXPECT_TRUE(dialog->m_scrambledPassword.empty());
    // A refusal empties the field as well, so the user starts again from nothing.
    EXPECT_TRUE(password->text().isEmpty());
  }
}

// The login name field holds 32 bytes: the edit counts UTF-8 bytes, and a longer name given
// to the dialog is refused, never cut on the wire.
TEST_F(LoginDialog, UserNameIsLimitedByItsBytes) {
  // One character but two bytes in UTF-8, so 16 of them fill the 32 bytes exactly.
  const QString e = QString::fromUtf8("\xc3\xa9");
  {
    auto dialog = Open();
    auto* name = FindControl<QLineEdit>(dialog.get(), IDC_LOGIN_USER);
    name->setFocus();
    // Of 40 key presses only the first 16 may take effect.
    for (int i = 0; i < 40; ++i)
      QTest::sendKeyEvent(QTest::Click, name, Qt::Key_Eacute, e, Qt::NoModifier);
    EXPECT_EQ(name->text(), QString(16, e[0]));
    QTest::keyClick(name, Qt::Key_A);
    EXPECT_EQ(name->text(), QString(16, e[0]));
    // Removing one character frees two bytes, so of "abc" the a and b fit and the c is refused: 15
    // * 2 + 2 = 32.
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, QStringLiteral("abc"));
    EXPECT_EQ(name->text(), QString(15, e[0]) + "ab");
  }
  {
    auto dialog = Open();
    auto* name = FindControl<QLineEdit>(dialog.get(), IDC_LOGIN_USER);
    name->clear();
    // 32 characters are 64 bytes here, so a limit that counted characters would let the paste
    // through.
    QApplication::clipboard()->setText(QString(32, e[0]));
    name->setFocus();
    name->paste();
    EXPECT_LE(name->text().toUtf8().size(), 32);
  }
  // 16 characters make 32 bytes and pass; 32 make 64 and are refused with the message for a
  // missing user name.
  for (int count : {16, 32}) {
    SCOPED_TRACE(count);
    user.boxes.clear();
    auto dialog = Open();
    Fill(*dialog, "127.0.0.2", "26505", QString(count, e[0]), "admin");
    dialog->accept();
    if (count == 16) {
      EXPECT_EQ(dialog->result(), QDialog::Accepted);
      EXPECT_EQ(dialog->m_userName, QString(16, e[0]).toStdString());
      continue;
    }
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, "Please type a user name.");
    EXPECT_EQ(dialog->focusWidget(), FindControl<QWidget>(dialog.get(), IDC_LOGIN_USER));
  }
}

TEST_F(LoginDialog, PortTakesDigitsOnlyAndUserAtMost32) {
  auto dialog = Open();
  auto* port = FindControl<QLineEdit>(dialog.get(), IDC_LOGIN_PORT);
  port->clear();
  port->setFocus();
  // The letter is dropped with a single warning beep while the digits around it stay.
  QTest::keyClicks(port, "12a3");
  EXPECT_EQ(port->text(), "123");
  ASSERT_EQ(user.beeps.size(), 1u);
  EXPECT_EQ(user.beeps[0], MB_ICONWARNING);
  // Backspace is no digit either, but has to get past the filter.
  QTest::keyClick(port, Qt::Key_Backspace);
  EXPECT_EQ(port->text(), "12");
  auto* name = FindControl<QLineEdit>(dialog.get(), IDC_LOGIN_USER);
  QTest::keyClicks(name, QString(40, QChar('u')));
  EXPECT_EQ(name->text().size(), 32);
  auto* save = FindControl<QCheckBox>(dialog.get(), IDC_LOGIN_SAVE);
  ASSERT_NE(save, nullptr);
  // The save box exists in the dialog, yet is neither shown nor usable here.
  EXPECT_FALSE(save->isVisible());
  EXPECT_FALSE(save->isEnabled());
}

TEST_F(LoginDialog, HistoryGrowsOnLoginEvenWhenALaterCheckFails) {
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.2", "10.0.0.3"}) {
    auto dialog = Open();
    Fill(*dialog, address, "26505", "", "");  // the user check fails
    dialog->accept();
    EXPECT_TRUE(dialog->isVisible());
  }
  EXPECT_EQ(ProfileHistory(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
  // An empty address adds nothing.
  auto empty = Open();
  Fill(*empty, "", "26505", "", "");
  empty->accept();
  EXPECT_EQ(ProfileHistory().size(), 3u);

  for (const char* address : {"10.0.0.4", "10.0.0.5", "10.0.0.6"}) {
    auto dialog = Open();
    Fill(*dialog, address, "26505", "admin", "admin");
    dialog->accept();
  }
  EXPECT_EQ(ProfileHistory(),
            (std::vector<std::string>{"10.0.0.2", "10.0.0.3", "10.0.0.4", "10.0.0.5", "10.0.0.6"}));
  // A newly opened dialog offers the stored addresses in the same order, but selects none.
  auto dialog = Open();
  auto* combo = FindControl<QComboBox>(dialog.get(), IDC_LOGIN_ADDRESS);
  ASSERT_EQ(combo->count(), 5);
  EXPECT_EQ(combo->itemText(0), "10.0.0.2");
  EXPECT_TRUE(combo->currentText().isEmpty());
}

TEST_F(LoginDialog, TitlesAndFocus) {
  auto fresh = Open();
  EXPECT_EQ(fresh->windowTitle(), "Login To New ZLM");
  EXPECT_EQ(fresh->focusWidget(), FindControl<QWidget>(fresh.get(), IDC_LOGIN_ADDRESS));
  EXPECT_FALSE(fresh->SetFocusToPassword());

  CKernelData* server = AddServer("127.0.0.2");
  auto known = Open(false, server);
  EXPECT_EQ(known->windowTitle(), "Login To 127.0.0.2");
  EXPECT_EQ(FindControl<QComboBox>(known.get(), IDC_LOGIN_ADDRESS)->currentText(), "127.0.0.2");
  EXPECT_EQ(FindControl<QLineEdit>(known.get(), IDC_LOGIN_USER)->text(), "admin");
  // Address and user name are already known, so the focus goes straight to the password.
  EXPECT_EQ(known->focusWidget(), FindControl<QWidget>(known.get(), IDC_LOGIN_PASSWORD));
  // Its own address is accepted.
  Fill(*known, "127.0.0.2", "26505", "admin", "admin");
  known->accept();
  EXPECT_EQ(known->result(), QDialog::Accepted);

  server->SetUserName("");
  auto noUser = Open(false, server);
  // Without a stored user name the dialog starts at the address again, although the server is
  // known.
  EXPECT_EQ(noUser->focusWidget(), FindControl<QWidget>(noUser.get(), IDC_LOGIN_ADDRESS));

  // After a wrong login the title reports the failure instead of naming the server, and the
  // password gets the focus even though the user name is still empty from the step above.
  auto wrong = Open(true, server);
  EXPECT_EQ(wrong->windowTitle(), "Wrong Login User/Password");
  EXPECT_EQ(wrong->focusWidget(), FindControl<QWidget>(wrong.get(), IDC_LOGIN_PASSWORD));
  EXPECT_TRUE(wrong->SetFocusToPassword());
}

TEST_F(LoginDialog, ConnectedServerLocksAddressAndPortAndSkipsTheAddressCheck) {
  zlmtest::LoopbackPeer peer;
  CKernelData* server = AddServer("127.0.0.2");
  server->GetConnection()->SetPort(peer.Port());
  // On an unconnected login this duplicate would bring the message about an existing connection;
  // acceptance below shows that the check is skipped.
  AddServer("127.0.0.2");  // another server with the same address
  ASSERT_TRUE(server->GetConnection()->Connect(nullptr, nullptr, EServerHandOver::kNone));
  ASSERT_TRUE(peer.Accept());
  // Connect returns before the connection is up, so its state is polled, for about five seconds at
  // most (1000 waits of 5 ms).
  for (int i = 0; i < 1000 && !server->GetConnection()->IsConnected(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(server->GetConnection()->IsConnected());

  auto dialog = Open(false, server);
  EXPECT_FALSE(FindControl<QWidget>(dialog.get(), IDC_LOGIN_ADDRESS)->isEnabled());
  EXPECT_FALSE(FindControl<QWidget>(dialog.get(), IDC_LOGIN_PORT)->isEnabled());
  // Only the password is entered; address, port and user name come from the server.
  FindControl<QLineEdit>(dialog.get(), IDC_LOGIN_PASSWORD)->setText("admin");
  dialog->accept();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_TRUE(user.boxes.empty());
  // Ends the connection while the peer still exists: the peer is a local and goes before the
  // document that owns the server.
  server->GetConnection()->Stop();
}

TEST_F(LoginDialog, PromptShowsTheProposedLocalServer) {
  CRegistryKey key;
  // With this machine key present the prompt is expected to propose 127.0.0.1.
  ASSERT_TRUE(key.Create(RegHive::LocalMachine, "SOFTWARE\\Tolvan_1\\ZLM\\1.0"));
  CKernelLoginPrompt prompt;
  CAdminDoc::SetLoginPrompt(&prompt);
  QString shown, title;
  // Has to be set up before the command below, which does not return until the dialog is closed.
  // The handler copies the texts it needs and then cancels.
  shelltest::WhenShown<CKernelLoginDlg>([&](CKernelLoginDlg& d) {
    shown = FindControl<QComboBox>(&d, IDC_LOGIN_ADDRESS)->currentText();
    title = d.windowTitle();
    zlmtest::SaveScreenshot(&d, "login_dialog");
    shelltest::Click(d, IDCANCEL);
  });
  CAdminDoc fresh;
  fresh.OnCmdMsg(ID_LOGIN_TO_NEW_SERVER);
  // The prompt is a local registered for the whole class, so it is taken out before it goes out of
  // scope.
  CAdminDoc::SetLoginPrompt(nullptr);
  // Removes the machine key, so that later tests do not see a proposed server.
  RegDeleteKeyTree(RegHive::LocalMachine, "SOFTWARE\\Tolvan_1");
  EXPECT_EQ(shown, "127.0.0.1");
  EXPECT_EQ(title, "Login To New ZLM");
  // A cancelled login leaves no server behind in the document.
  EXPECT_EQ(fresh.GetServerCount(), 0);
}

}  // namespace
