/*
 * Builds the dialog from a static control table, fills it from the selection and the stored
 * settings, and turns an accepted form into one remote call request. The members hold the form's
 * data: DoDataExchange moves it between them and the controls, checking it on the way back. On OK,
 * accept runs that exchange first, then works from the members to resolve both parties, ask about
 * doubtful cases and send. The watch tab, settings and histories are written only after a
 * successful send, so a refused or failed call leaves none of them behind.
 */
#include "CInitiateP2PCallDlg.h"

#include "CDataExchange.h"
#include "CDialogBuilder.h"
#include "DialogHelpers.h"
#include "CIPMaskCheck.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "IComboHistory.h"
#include "PageSettings.h"
#include "ResourceStrings.h"

#include "link/CAdminKernelConnection.h"
#include "messages/CRemoteCallInitiation.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cstdio>
#include <vector>

namespace {

// String resource ids for the messages below. kRedirectedId is filled with three texts through
// Printf, kNotWatchableId with two through FormatResString, and kStepsId with the step size, so
// the placeholders in the resources must match those calls.
constexpr unsigned kCallNameRequiredId = 1572;
constexpr unsigned kInitiatorRequiredId = 1573;
constexpr unsigned kPartyRequiredId = 1574;
constexpr unsigned kNotDialableId = 1575;
constexpr unsigned kNotWatchableId = 1578;
constexpr unsigned kSendFailedId = 1580;
constexpr unsigned kSamePartiesId = 1581;
constexpr unsigned kRedirectedId = 1604;
constexpr unsigned kStepsId = 1028;
constexpr unsigned kStringSizeId = 62229;  // "Please enter no more than %1 characters."
// The kind of the node whose Number prefixes external numbers.
constexpr uint64_t kExternalPrefixKind = 0x10000000;

// Built once on first use and not changed afterwards, which Template relies on because it keeps a
// raw pointer to the elements.
const std::vector<DlgItem>& Items() {
  static const std::vector<DlgItem> items = [] {
    std::vector<DlgItem> all = {
        {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Call &Name:"},
        {.id = IDC_P2P_CALL_NAME,
         .kind = DlgKind::Edit,
         .cx = 150,
         .style = DS_SAMEROW | DS_AUTOHSCROLL,
         .limitMax = CInitiateP2PCallDlg::kMaxCallNameBytes},
        {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Party #&1:"},
        {.id = IDC_P2P_PARTY1,
         .kind = DlgKind::ComboDropDown,
         .cx = 150,
         .style = DS_SAMEROW | DS_VSCROLL | DS_AUTOHSCROLL},
        {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Party #&2:"},
        {.id = IDC_P2P_PARTY2,
         .kind = DlgKind::ComboDropDown,
         .cx = 150,
         .style = DS_SAMEROW | DS_VSCROLL | DS_AUTOHSCROLL},
        {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Initiating Entity:"},
        {.id = IDC_P2P_INITIATOR,
         .kind = DlgKind::ComboDropDown,
         .cx = 150,
         .style = DS_SAMEROW | DS_VSCROLL | DS_AUTOHSCROLL},
        {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Call &Bandwidth:"},
        {.id = IDC_P2P_BANDWIDTH,
         .kind = DlgKind::FilterEdit,
         .cx = 40,
         .style = DS_SAMEROW,
         .limitMax = 4,
         .allowedChars = "0123456789"},
        {.id = IDC_P2P_SPIN,
         .kind = DlgKind::Spin,
         .style = DS_SAMEROW,
         .limitMin = CInitiateP2PCallDlg::kMinBandwidth,
         .limitMax = CInitiateP2PCallDlg::kMaxBandwidth},
        {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Kbps.", .style = DS_SAMEROW},
        {.id = IDC_P2P_ENCRYPTED, .kind = DlgKind::CheckBox, .caption = "Encrypted call"},
    };
    // The call-status controls come from the base class's own list and are placed between the
    // encryption box and the buttons.
    for (const DlgItem& item : CP2PCall2NSV::GroupItems()) all.push_back(item);
    all.push_back({.id = IDOK,
                   .kind = DlgKind::DefButton,
                   .caption = "Initiate &Call",
                   .style = DS_AFTERGROUP});
    all.push_back(
        {.id = IDCANCEL, .kind = DlgKind::Button, .caption = "Cance&l", .style = DS_SAMEROW});
    all.push_back(
        {.id = IDC_P2P_HELP, .kind = DlgKind::Button, .caption = "&Help", .style = DS_SAMEROW});
    return all;
  }();
  return items;
}

// The template points into the static vector of Items and copies its count. Both live until the
// program ends, so the pointer stays valid for each dialog built from it.
const DialogTemplate& Template() {
  static const DialogTemplate tpl = {.id = IDD_INITIATE_P2P_CALL,
                                     .caption = "Initiate Point to Point Call",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 260,
                                     .items = Items().data(),
                                     .count = Items().size(),
                                     .form = DlgForm::Layout};
  return tpl;
}

// The format comes from the string resource, so it may hold at most three %s and no other
// conversion. Arguments left over are ignored, and a result longer than 1023 bytes is cut.
std::string Printf(unsigned id, const char* a, const char* b = "", const char* c = "") {
  char text[1024];
  std::snprintf(text, sizeof text, LoadResString(id).c_str(), a, b, c);
  return text;
}

// The fields hold bytes: a longer text would be cut by the message or the row.
void CheckBytes(CDataExchange& dx, const std::string& text, int maxBytes) {
  // An edit's maximum length counts characters, this check counts bytes. Twenty characters of two
  // bytes each pass a limit of 32 in the edit but take 40 bytes and are refused here.
  if (dx.m_bSaveAndValidate && int(text.size()) > maxBytes)
    dx.Fail(ResStringArg(kStringSizeId, QString::number(maxBytes)));
}

// The default sender. A server without a connection gives -1, the value SendCall takes as a failed
// send.
int SendNoWait(CKernelData& server, uint8_t* message) {
  CAdminKernelConnection* connection = server.GetConnection();
  return connection ? connection->SendNoWait(message) : -1;
}

}  // namespace

// An empty selection hands the base a null server. The party check, Destination and accept each
// return early on that, so nothing is sent.
CInitiateP2PCallDlg::CInitiateP2PCallDlg(const CNodeSelection& selection, QWidget* parent)
    : CExchangeDialog(parent),
      CP2PCall2NSV(selection.IsEmpty() ? nullptr : selection.GetServer(0)),
      m_send(SendNoWait) {
  // With one entry selected, party 2 stays empty and has to be typed; entries after the second are
  // ignored. The initiator is copied from party 1, so it must be set after it.
  if (selection.GetCount() > 0) m_party1 = selection.GetKey(0);
  if (selection.GetCount() > 1) m_party2 = selection.GetKey(1);
  m_initiator = m_party1;
  m_callName = callstatus::TabNameNow();
  setProperty("helpId", kHelpId);
  Build(Template());
}

// Called from accept once the call is sent. Without installed page settings the two values here
// are skipped.
void CInitiateP2PCallDlg::SaveSettings() {
  CP2PCall2NSV::SaveSettings();
  if (IPageSettings* settings = GetPageSettings()) {
    settings->SetIntProperty(GetSettingsSection() + "Bandwidth", m_bandwidth);
    settings->SetIntProperty(GetSettingsSection() + "Encryption", m_encrypted != 0 ? 1 : 0);
  }
}

void CInitiateP2PCallDlg::LoadSettings() {
  CP2PCall2NSV::LoadSettings();
  IPageSettings* settings = GetPageSettings();
  if (settings == nullptr) return;
  // The locals start from the current members, and m_bandwidth changes only if the stored value
  // passes the test. A stored 512 is taken; a stored 100 is dropped because 100 % 64 is 36, and
  // 384 stays.
  int bandwidth = m_bandwidth, encrypted = m_encrypted;
  settings->GetIntProperty(GetSettingsSection() + "Bandwidth", bandwidth, bandwidth);
  settings->GetIntProperty(GetSettingsSection() + "Encryption", encrypted, encrypted);
  // A stored value out of the spin's range or off its steps starts from the default.
  if (bandwidth >= kMinBandwidth && bandwidth <= kMaxBandwidth && bandwidth % kBandwidthStep == 0)
    m_bandwidth = bandwidth;
  m_encrypted = encrypted != 0 ? 1 : 0;
}

// The settings are loaded first because the spin takes its start value from m_bandwidth. The
// initiator list is filled last, from what the party boxes hold after the base class's
// initialisation.
void CInitiateP2PCallDlg::OnInitDialog() {
  LoadSettings();
  m_callNameEdit = FindControl<QLineEdit>(this, IDC_P2P_CALL_NAME);
  m_party1Combo = FindControl<QComboBox>(this, IDC_P2P_PARTY1);
  m_party2Combo = FindControl<QComboBox>(this, IDC_P2P_PARTY2);
  m_initiatorCombo = FindControl<QComboBox>(this, IDC_P2P_INITIATOR);
  m_bandwidthEdit = FindControl<QLineEdit>(this, IDC_P2P_BANDWIDTH);
  m_spin = FindControl<QSpinBox>(this, IDC_P2P_SPIN);

  IComboHistory* history = IComboHistory::Installed();
  // The counter moves only for boxes with a history, so the parties use the keys ending in Part1
  // and Part2. The initiator box has none, as its list is rebuilt from the parties.
  int part = 1;
  for (QComboBox* combo : {m_party1Combo, m_party2Combo, m_initiatorCombo}) {
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->lineEdit()->setMaxLength(kMaxPartyBytes);
    if (combo != m_initiatorCombo && history != nullptr)
      history->Attach(combo, "Initiate P2P Call Part" + std::to_string(part++), kHistoryEntries);
  }
  m_callNameEdit->setMaxLength(kMaxCallNameBytes);

  // The spin moves by 64 between 64 and 4096; the edit takes digits only.
  m_spin->setRange(kMinBandwidth, kMaxBandwidth);
  m_spin->setSingleStep(kBandwidthStep);
  // The range has to be set before the value, because QSpinBox clamps to it: within its default of
  // 0 to 99, 384 would become 99. The signals are connected afterwards, so this start value does
  // not run OnSpinChanged.
  m_spin->setValue(m_bandwidth);
  ShowArrowsOnly(m_spin);
  connect(m_spin, &QSpinBox::valueChanged, this, &CInitiateP2PCallDlg::OnSpinChanged);
  connect(m_bandwidthEdit, &QLineEdit::textChanged, this, &CInitiateP2PCallDlg::OnBandwidthEdited);

  InitCallStatus(this, m_callName, false, m_callNameEdit);
  for (QComboBox* combo : {m_party1Combo, m_party2Combo})
    connect(combo, &QComboBox::editTextChanged, this, [this] { RefillInitiators(); });
  if (auto* help = FindControl<QAbstractButton>(this, IDC_P2P_HELP))
    connect(help, &QAbstractButton::clicked, this, [this] {
      // F1 in a dialog asks help for its help id.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
      // sendEvent delivers before it returns and takes no ownership, so an event on the stack is
      // enough.
      QCoreApplication::sendEvent(this, &press);
    });
  CExchangeDialog::OnInitDialog();
  RefillInitiators();
}

// Runs on each change of a party's text. The typed initiator is saved first because clearing the
// box and adding the first item both alter its edit text; it is put back at the end even if it
// matches neither party. Equal parties are listed once, empty ones not at all.
void CInitiateP2PCallDlg::RefillInitiators() {
  // The initiating entity is one of the parties as they are typed now.
  const QString text = m_initiatorCombo->currentText();
  const QSignalBlocker block(m_initiatorCombo);
  m_initiatorCombo->clear();
  for (QComboBox* party : {m_party1Combo, m_party2Combo})
    if (!party->currentText().isEmpty() && m_initiatorCombo->findText(party->currentText()) < 0)
      m_initiatorCombo->addItem(party->currentText());
  m_initiatorCombo->setEditText(text);
}

// Copies the spin's value to the edit, which is the control the data exchange reads. Blocking the
// edit's signals keeps the change from coming back through OnBandwidthEdited, and leaving an equal
// text alone keeps the cursor where it is.
void CInitiateP2PCallDlg::OnSpinChanged(int value) {
  if (m_bandwidthEdit->text() == QString::number(value)) return;
  const QSignalBlocker block(m_bandwidthEdit);
  m_bandwidthEdit->setText(QString::number(value));
}

// Follows typing without disturbing it. On the way to "384", the texts "3" and "38" are below 64
// and leave the spin alone; "384" moves it. A value off the steps, such as 100, is passed on too
// and is refused only on OK.
void CInitiateP2PCallDlg::OnBandwidthEdited(const QString& text) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < kMinBandwidth || value > kMaxBandwidth) return;
  // Without the block, typing "0128" would set the spin to 128, and OnSpinChanged would rewrite
  // the text as "128" under the user's hands.
  const QSignalBlocker block(m_spin);
  m_spin->setValue(value);
}

// Runs in both directions, but the checks apply only when the form is saved.
void CInitiateP2PCallDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_P2P_CALL_NAME, m_callName);
  CheckBytes(dx, m_callName, kMaxCallNameBytes);
  if (dx.m_bSaveAndValidate && m_callName.empty())
    dx.Fail(QString::fromStdString(LoadResString(kCallNameRequiredId)));

  for (const auto& [id, party] :
       {std::pair{IDC_P2P_PARTY1, &m_party1}, {IDC_P2P_PARTY2, &m_party2}}) {
    DDX_Text(dx, id, *party);
    // Filling the form must stop here, since the party check queries the server and can open
    // message boxes.
    if (!dx.m_bSaveAndValidate) continue;
    // The check shows its own message.
    if (!CheckPartyValidity(*party)) dx.Fail(QString());
    CheckBytes(dx, *party, kMaxPartyBytes);
  }

  DDX_Text(dx, IDC_P2P_INITIATOR, m_initiator);
  CheckBytes(dx, m_initiator, kMaxPartyBytes);
  if (dx.m_bSaveAndValidate && m_initiator.empty())
    dx.Fail(QString::fromStdString(LoadResString(kInitiatorRequiredId)));

  DDX_Text(dx, IDC_P2P_BANDWIDTH, m_bandwidth);
  DDV_MinMaxInt(dx, m_bandwidth, kMinBandwidth, kMaxBandwidth);
  // The range alone is not enough: 400 lies within 64 to 4096, but 400 % 64 is 16, so it fails,
  // while 384 passes.
  if (dx.m_bSaveAndValidate && m_bandwidth % kBandwidthStep != 0)
    dx.Fail(ResStringPrintf(kStepsId, kBandwidthStep));

  DDX_Check(dx, IDC_P2P_ENCRYPTED, m_encrypted);
  ExchangeCallStatus(dx);
}

// Goes from cheap to costly: empty text, missing server, dialability, redirection, and last the
// lookup that may ask the user. A false result means the user has been told or has declined,
// except without a server, where it is silent.
bool CInitiateP2PCallDlg::CheckPartyValidity(const std::string& party) {
  if (party.empty()) {
    ShowMessageBox(LoadResString(kPartyRequiredId), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (m_server == nullptr) return false;
  std::string real, revised;
  m_server->ResolveNumber(party, real, &revised);
  dbg_PrintModule(TRC_RCI, DBG_TRACE3,
                  "CheckPartyValidity - Real node for party %s is %s (revised address is %s)\n",
                  party.c_str(), real.c_str(), revised.c_str());
  // Either way is enough: the revised address is a callable node, or the text as typed is a valid
  // address. A party unknown to the server can therefore still be called by address.
  const bool dialable = (!revised.empty() && m_server->IsCallableNode(revised, true)) ||
                        CIPMaskCheck::IsValidAddress(party, false);
  if (!dialable) {
    ShowMessageBox(LoadResString(kNotDialableId), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // A dialable address that names no node has no destination to compare, so it is accepted here.
  if (real.empty()) return true;
  std::string destination;
  m_server->GetDestForCallInitiation(party, destination, false);
  // The call would end at another node than the one named, so the user has to agree. If the
  // destination has no record, the description is left empty and the destination itself stands in
  // for the number.
  if (!destination.empty() && destination != real) {
    const uint8_t* row = m_server->FindRecord(destination, kNodeBaseTableId);
    const CBaseData* nodes = m_server->GetTable(kNodeBaseTableId);
    const std::string description = row ? CKernelData::RowText(nodes, row, "Description") : "";
    const std::string number = row ? CKernelData::RowText(nodes, row, "Number") : destination;
    if (ShowMessageBox(Printf(kRedirectedId, party.c_str(), description.c_str(), number.c_str()),
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
      return false;
  }
  // Asks itself when the call would fail.
  std::string marked;
  // The destination text is not used, only the answer. This comes last so that no question is
  // asked about a party already refused.
  return m_server->GetDestForCallInitiation(party, marked, true);
}

void CInitiateP2PCallDlg::Destination(const std::string& party, std::string& node,
                                      std::string& destination) {
  // Clearing both results first means that a missing server or an unresolved party yields empty
  // strings, which accept reads as "no node".
  node.clear();
  destination.clear();
  if (m_server == nullptr) return;
  m_server->ResolveNumber(party, node);
  // The prefix of external numbers is the way out, not the party: two external numbers are
  // not the same party, and an external party's call cannot be watched on a node.
  if (const uint8_t* row = m_server->FindRecord(node, kNodeBaseTableId))
    if (uint64_t(CKernelData::RowInt(m_server->GetTable(kNodeBaseTableId), row, "NodeTypeMask")) ==
        kExternalPrefixKind)
      node.clear();
  // The false argument keeps this lookup from asking the user again after the party check. A node
  // cleared above leaves the destination empty as well.
  if (!node.empty()) m_server->GetDestForCallInitiation(party, destination, false);
}

// Each early return leaves the dialog open with the user's entries in place.
void CInitiateP2PCallDlg::accept() {
  if (!UpdateData(true)) return;
  if (m_server == nullptr) return;

  std::string real1, real2, dest1, dest2;
  // The party check returns only yes or no, so both parties are resolved again here.
  Destination(m_party1, real1, dest1);
  Destination(m_party2, real2, dest2);
  // Two addresses that name no node are not the same party for that.
  const bool same = m_party1 == m_party2 || (!real1.empty() && real1 == real2) ||
                    (!dest1.empty() && dest1 == dest2);
  // Different texts can still mean one party: if "101" and "102" both lead to destination 101,
  // dest1 equals dest2 and the user is asked. Answering yes lets the call go ahead.
  if (same && ShowMessageBox(LoadResString(kSamePartiesId), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;

  std::string node1, node2;
  if (IsShowChecked()) {
    const bool watch1 = !dest1.empty() && m_server->IsCallableNode(dest1, false);
    const bool watch2 = !dest2.empty() && m_server->IsCallableNode(dest2, false);
    if (watch1) node1 = dest1;
    if (watch2) node2 = dest2;
    // The message names whichever party cannot be watched. If only party 2 cannot, first is party
    // 2 and second stays empty; if neither can, first is party 1 and second adds party 2.
    // Answering yes sends the call and watches what is left.
    if (!watch1 || !watch2) {
      const std::string first = watch1 ? m_party2 : m_party1;
      const std::string second = !watch1 && !watch2 ? " and Party " + m_party2 : std::string();
      if (ShowMessageBox(FormatResString(kNotWatchableId, {first, second}),
                         MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    }
  }

  if (!SendCall()) {
    ShowMessageBox(LoadResString(kSendFailedId), MB_OK | MB_ICONEXCLAMATION);
    return;
  }

  // The flag ends up set only if at least one party can be watched and the tab was added. WatchTab
  // depends on it and returns an empty name otherwise.
  if (!IsShowChecked() || (node1.empty() && node2.empty()))
    SetShowFlag(false);
  else
    SetShowFlag(AddCallStatusTab(node1, node2));
  SaveSettings();
  if (IComboHistory* history = IComboHistory::Installed()) {
    history->AddToHistory(m_party1Combo, m_party1);
    history->AddToHistory(m_party2Combo, m_party2);
  }
  QDialog::accept();
}

// Needs a server, which accept has checked before calling.
bool CInitiateP2PCallDlg::SendCall() {
  CRemoteCallInitiation request;
  RemoteCallDescription call;
  call.callName = m_callName;
  call.nodeA = m_party1;
  call.nodeB = m_party2;
  // The form's kbps are multiplied by 1000, so 384 is sent as 384000; the maximum of 4096 gives
  // 4096000, well within an int.
  call.bandwidth = m_bandwidth * 1000;
  call.initiator = m_initiator;
  // The administrator's call is set up whatever the bandwidth groups allow.
  call.ignoreBandwidthLimits = true;
  call.conferenceDescription = m_callName;
  request.AddCall(call);
  request.SetEncryption(m_encrypted != 0);
  request.SessionId = m_server->GetSessionCode();
  const uint8_t* built = request.BuildMessage(true, true);
  if (built == nullptr) return false;
  // The built message is const, but the sender takes a writable pointer, so it gets a copy that
  // lives until the send returns.
  std::vector<uint8_t> message(built, built + request.GetMessageLength());
  // An empty sender counts as a failure, as does -1; testing it first avoids the exception an
  // empty std::function throws when called.
  return m_send && m_send(*m_server, message.data()) != -1;
}
