/*
 * Asks for address, port, user and password of a server and hands back the password in scrambled
 * form. PromptLogin runs the whole course: construct, Create, run modally, then copy the members
 * into the result. The constructor takes starting values from the connection and the server,
 * OnInitDialog prepares the controls, and DoDataExchange moves the values both ways and validates
 * them on the way back. The plain password lives only within that exchange and is never stored in
 * a member.
 */
#include "CKernelLoginDlg.h"

#include "CAdminDoc.h"
#include "CDialogBuilder.h"
#include "CHelpService.h"
#include "CKernelData.h"
#include "CTnAdminApp.h"
#include "ModalDialogTracker.h"
#include "scrambler/Scrambler.h"

#include "link/CAdminKernelConnection.h"
#include "scrambler/ScrambleCipher.h"
#include "scrambler/ScrambledString.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QValidator>

namespace {

constexpr unsigned IDS_INVALID_ADDRESS = 25500;
constexpr unsigned IDS_ALREADY_CONNECTED = 1005;
constexpr unsigned IDS_TYPE_USER = 1006;
constexpr unsigned IDS_TYPE_PASSWORD = 1007;
constexpr unsigned IDS_LOGIN_TO = 1017;
constexpr unsigned IDS_WRONG_LOGIN = 1026;
constexpr unsigned IDS_PASSWORD_TOO_LONG = 25502;

const DlgItem kLoginItems[] = {
    {IDC_STATIC, DlgKind::Static, "Network &Address:", 7, 9, 68, 8},
    {IDC_LOGIN_ADDRESS, DlgKind::ComboDropDown, "", 76, 7, 106, 12, DS_AUTOHSCROLL | DS_VSCROLL},
    {IDC_STATIC, DlgKind::Static, "Po&rt:", 7, 27, 68, 8},
    {IDC_LOGIN_PORT, DlgKind::Edit, "", 76, 25, 40, 12, DS_BORDER},
    {IDC_STATIC, DlgKind::Static, "&User:", 7, 45, 68, 8},
    {IDC_LOGIN_USER, DlgKind::Edit, "", 76, 43, 106, 12, DS_BORDER | DS_AUTOHSCROLL},
    {IDC_STATIC, DlgKind::Static, "&Password :", 7, 63, 68, 8},
    {IDC_LOGIN_PASSWORD, DlgKind::Edit, "", 76, 61, 106, 12, DS_BORDER | DS_PASSWORD},
    {IDC_LOGIN_SAVE, DlgKind::CheckBox, "&Save", 72, 77, 60, 10, DS_HIDDEN | DS_DISABLED},
    {IDOK, DlgKind::DefButton, "&Login", 192, 7, 50, 14},
    {IDCANCEL, DlgKind::Button, "&Cancel", 192, 25, 50, 14},
    {IDC_LOGIN_HELP, DlgKind::Button, "&Help", 192, 43, 50, 14},
};

const DialogTemplate kLoginTemplate = {IDD_KERNEL_LOGIN,
                                       "Login To New ZLM",
                                       "MS Sans Serif",
                                       8,
                                       250,
                                       94,
                                       kLoginItems,
                                       sizeof kLoginItems / sizeof kLoginItems[0]};

// The letter of a cipher with 8-byte blocks: its scrambled texts are the shortest.
char ShortBlockLetter() {
  // Takes the first letter in the range with such a block. Padding explains the gain: 17 bytes
  // fill 24 in 8-byte blocks but 32 in 16-byte blocks.
  for (char letter = ScrambleCipher::kFirstLetter; letter <= ScrambleCipher::kLastLetter; ++letter)
    if (ScrambleCipher::BlockLength(letter) == 8) return letter;
  // Reached if no letter has 8-byte blocks; the caller checks the length again, so a result that
  // is too long is still refused.
  return ScrambleCipher::kFirstLetter;
}

// The request's login name field holds 32 bytes: a name is limited by its UTF-8 bytes, not
// by its characters, so a name of accented letters is never cut on the wire.
class CUtf8LengthValidator : public QValidator {
 public:
  CUtf8LengthValidator(int maxBytes, QObject* parent) : QValidator(parent), m_maxBytes(maxBytes) {}
  State validate(QString& input, int&) const override {
    // With a limit of 32, sixteen "é" take 32 bytes and pass, while a seventeenth makes 34 and is
    // Invalid. The edit rejects Invalid input, so the previous text stays.
    return input.toUtf8().size() <= m_maxBytes ? Acceptable : Invalid;
  }

 private:
  int m_maxBytes;
};

}  // namespace

// An existing server brings its own connection, and newConnection counts only when server is null.
// Either may be missing, so m_connection can be null and is checked before each use.
CKernelLoginDlg::CKernelLoginDlg(bool wrongPassword, CAdminDoc* document, CKernelData* server,
                                 QWidget* parent, CAdminKernelConnection* newConnection)
    : CExchangeDialog(parent),
      m_wrongPassword(wrongPassword),
      m_document(document),
      m_server(server),
      m_connection(server ? server->GetConnection() : newConnection),
      m_addressCombo(this),
      m_portEdit(this) {
  setObjectName(QStringLiteral("dlg_%1").arg(IDD_KERNEL_LOGIN));
  if (m_connection) {
    m_address = m_connection->GetServerAddress();
    m_port = m_connection->GetPort();
  }
  if (server) {
    m_userName = server->GetUserName();
    m_save = server->GetRememberPassword() ? 1 : 0;
  }
  m_addressCombo.SetMaxHistory(5);
}

void CKernelLoginDlg::Create() { Build(kLoginTemplate); }

void CKernelLoginDlg::OnInitDialog() {
  if (auto* help = FindControl<QAbstractButton>(this, IDC_LOGIN_HELP))
    connect(help, &QAbstractButton::clicked, this, [] {
      // PageFor subtracts the same base again, so the page opened is the one named after this
      // dialog's number.
      if (CTnAdminApp* app = CTnAdminApp::Instance())
        app->WinHelp(CHelpService::kContextBase + IDD_KERNEL_LOGIN, CHelpService::HELP_CONTEXT);
    });
  if (auto* user = FindControl<QLineEdit>(this, IDC_LOGIN_USER)) {
    // The maximum length counts characters and the validator counts bytes; for plain ASCII both
    // limits are the same.
    user->setMaxLength(kMaxUserName);
    user->setValidator(new CUtf8LengthValidator(kMaxUserName, user));
  }
  m_portEdit.Attach(FindControl<QLineEdit>(this, IDC_LOGIN_PORT));
  m_portEdit.SetAllowedChars("0123456789");
  // Attached ahead of the base class call because DoDataExchange writes the address through
  // m_addressCombo.
  m_addressCombo.Attach(FindControl<QComboBox>(this, IDC_LOGIN_ADDRESS), true, kHistorySection);
  CExchangeDialog::OnInitDialog();
  m_addressCombo.SetText(m_address);

  if (auto* save = FindControl<QCheckBox>(this, IDC_LOGIN_SAVE)) {
    save->setVisible(false);
    save->setEnabled(false);
  }
  // A rejected login takes precedence over the server's address in the title; with neither, the
  // template's caption stays.
  if (m_wrongPassword)
    setWindowTitle(QString::fromStdString(LoadResString(IDS_WRONG_LOGIN)));
  else if (m_server && m_connection)
    setWindowTitle(
        QString::fromStdString(FormatResString(IDS_LOGIN_TO, {m_connection->GetServerAddress()})));

  // While connected, the address and port cannot be changed. The disabled combo also makes
  // DoDataExchange skip the address checks, so m_address keeps the connection's value.
  if (m_server && m_connection && m_connection->IsConnected()) {
    if (auto* combo = FindControl<QComboBox>(this, IDC_LOGIN_ADDRESS)) combo->setEnabled(false);
    if (auto* port = FindControl<QLineEdit>(this, IDC_LOGIN_PORT)) port->setEnabled(false);
  }

  // Goes straight to the password when it is all that is left to type: after a wrong password, or
  // when address and user are both known.
  m_focusPassword = m_wrongPassword || (!m_address.empty() && !m_userName.empty());
  QWidget* first = m_focusPassword ? FindControl<QWidget>(this, IDC_LOGIN_PASSWORD)
                                   : FindControl<QWidget>(this, IDC_LOGIN_ADDRESS);
  if (first) {
    setFocusProxy(first);
    first->setFocus();
  }
}

// Loading ends at the early return; everything below it runs only when saving. The password is
// never loaded into its edit, so it has to be typed for each login.
void CKernelLoginDlg::DoDataExchange(CDataExchange& dx) {
  // The user cannot reach the hidden box, so the server's remember setting passes through here to
  // the result.
  DDX_Check(dx, IDC_LOGIN_SAVE, m_save);
  auto* combo = FindControl<QComboBox>(this, IDC_LOGIN_ADDRESS);
  if (!dx.m_bSaveAndValidate) {
    m_addressCombo.SetText(m_address);
    DDX_Text(dx, IDC_LOGIN_PORT, m_port);
    DDX_Text(dx, IDC_LOGIN_USER, m_userName);
    return;
  }

  if (combo && combo->isEnabled()) {
    dx.PrepareCtrl(IDC_LOGIN_ADDRESS);
    if (!m_addressCombo.GetText(m_address))
      dx.Fail(QString::fromStdString(LoadResString(IDS_INVALID_ADDRESS)));
    // Another entry with this address is refused, but finding m_server itself is fine: that is a
    // repeated login to the same server. Without a document there is nothing to compare.
    CKernelData* other = m_document ? m_document->FindServerByAddress(m_address) : nullptr;
    if (other && other != m_server)
      dx.Fail(QString::fromStdString(LoadResString(IDS_ALREADY_CONNECTED)));
  }

  DDX_Text(dx, IDC_LOGIN_PORT, m_port);
  DDV_MinMaxUInt(dx, m_port, 1, 65535);

  DDX_Text(dx, IDC_LOGIN_USER, m_userName);
  // A name given to the dialog (from a document) is not limited by the edit: refused, never
  // cut.
  if (m_userName.empty() || m_userName.size() > size_t(kMaxUserName))
    dx.Fail(QString::fromStdString(LoadResString(IDS_TYPE_USER)));

  auto* edit = FindControl<QLineEdit>(this, IDC_LOGIN_PASSWORD);
  dx.PrepareCtrl(IDC_LOGIN_PASSWORD);
  std::string password = edit ? edit->text().toStdString() : std::string();
  if (password.empty()) dx.Fail(QString::fromStdString(LoadResString(IDS_TYPE_PASSWORD)));

  ScrambledString scrambled;
  // A scrambled text is longer than its password: a longer password cannot fit, and one of
  // many thousand bytes would overflow the scrambler's lengths.
  if (password.size() <= kMaxScrambled) {
    scrambled.AssignPlain(password, 'T');
    // The random letter may pick a 16-byte block: the same password must get the same
    // answer, so a long result is tried again with the shortest blocks before it is refused.
    if (scrambled.length() > kMaxScrambled) scrambled.AssignPlain(password, ShortBlockLetter());
  }
  // Done before the result is judged, so the plain copy and the edit are cleared for a refused
  // password too, and the user has to type it again.
  WipeSecret(password);
  if (edit) edit->clear();
  // An empty result is a scrambler failure, never a short password.
  if (scrambled.empty() || scrambled.length() > kMaxScrambled) {
    // Drops what an earlier exchange may have left, so a refused password cannot leave an older
    // one in its place.
    m_scrambledPassword.clear();
    dx.Fail(QString::fromStdString(LoadResString(IDS_PASSWORD_TOO_LONG)));
  }
  // Reached with a text of 1 to kMaxScrambled characters; this is the form that PromptLogin passes
  // on.
  m_scrambledPassword = scrambled.Text();
}

// The history is updated after the base class call, since m_address gets its new value in the
// exchange.
void CKernelLoginDlg::accept() {
  CExchangeDialog::accept();
  m_addressCombo.AddToHistory(m_address);
}

// On cancel it returns false and leaves result untouched, so the caller must look at the return
// value before using it.
bool CKernelLoginPrompt::PromptLogin(CAdminDoc& document, CKernelData* server,
                                     CAdminKernelConnection* connection, bool wrongPassword,
                                     CLoginPromptResult& result) {
  CKernelLoginDlg dialog(wrongPassword, &document, server, CModalDialogTracker::SafeOwner(),
                         connection);
  // The controls have to exist before the dialog runs, as the constructor sets only members.
  dialog.Create();
  if (CModalDialogTracker::RunModal(dialog) != QDialog::Accepted) return false;
  result.address = dialog.m_address;
  result.port = dialog.m_port;
  result.userName = dialog.m_userName;
  result.scrambledPassword = dialog.m_scrambledPassword;
  result.remember = dialog.m_save != 0;
  return true;
}
