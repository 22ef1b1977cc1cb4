/*
 * Lets the user place an ISDN call from one of up to two selected endpoints and sends it as a node
 * command to the server. The constructor takes the endpoints from the selection, OnInitDialog
 * wires the controls, and FillNumbers proposes the other endpoint's numbers. On OK, accept has
 * DoDataExchange check the input, sends the command, and only then saves the settings and the
 * number histories. The Bonding and Restricted boxes change which rows show and which bandwidths
 * are valid. The initiator, number and bandwidth members are shared by these steps, so a handler
 * updates them before calling the next one.
 */
#include "CInitiateISDNCallDlg.h"

#include "CAdminDoc.h"
#include "CDataExchange.h"
#include "CDialogBuilder.h"
#include "CISDNNodeSet.h"
#include "CKernelData.h"
#include "CNodeStatus.h"
#include "DialogHelpers.h"
#include "IComboHistory.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CNodeCommand.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {

using D = CInitiateISDNCallDlg;

constexpr unsigned kInvalidNumberString = 2105;
constexpr unsigned kNoCallNameString = 1572;
constexpr unsigned kNoInitiatorString = 1573;
constexpr unsigned kSendFailedString = 1580;
constexpr unsigned kNotLoggedOnString = 1677;
constexpr unsigned kBusyString = 1678;
constexpr unsigned kStepString = 1028;
constexpr int16_t kNodeBaseTable = 76;
// A number containing anything else, such as a space or "+", fails validation.
constexpr const char* kISDNAlphabet = "0123456789^:_-*,";
// The box number is appended, so each of the six boxes has a history of its own.
constexpr const char* kHistorySection = "Initiate ISDN Call";
constexpr int kHistoryEntries = 5;
// Both ranges span two to six steps: 2 * 64 = 128 and 6 * 64 = 384 unrestricted, 2 * 56 = 112 and
// 6 * 56 = 336 restricted. OnRestricted relies on this match when it converts a value.
constexpr int kUnrestrictedMinimum = 128;
constexpr int kUnrestrictedMaximum = 384;
constexpr int kRestrictedMinimum = 112;
constexpr int kRestrictedMaximum = 336;

// The order matters beyond layout: OnBonding shows and hides runs of these rows by naming the
// first control and the one after the last. A row moved or inserted here may join another run.
const DlgItem kOwnItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Call &Name:"},
    {.id = D::IDC_CALL_NAME,
     .kind = DlgKind::Edit,
     .cx = 160,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = D::kCallNameChars},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Initiating Endpoint:"},
    {.id = D::IDC_INITIATOR,
     .kind = DlgKind::ComboDropList,
     .cx = 160,
     .style = DS_SAMEROW | DS_VSCROLL},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Phone Number:"},
    {.id = D::IDC_LABEL1, .kind = DlgKind::Static, .caption = "#&1"},
    {.id = D::IDC_NUMBER1, .kind = DlgKind::ComboDropDown, .cx = 160, .style = DS_SAMEROW},
    {.id = D::IDC_LABEL1 + 1, .kind = DlgKind::Static, .caption = "#&2"},
    {.id = D::IDC_NUMBER1 + 1, .kind = DlgKind::ComboDropDown, .cx = 160, .style = DS_SAMEROW},
    {.id = D::IDC_LABEL1 + 2, .kind = DlgKind::Static, .caption = "#&3"},
    {.id = D::IDC_NUMBER1 + 2, .kind = DlgKind::ComboDropDown, .cx = 160, .style = DS_SAMEROW},
    {.id = D::IDC_LABEL1 + 3, .kind = DlgKind::Static, .caption = "#&4"},
    {.id = D::IDC_NUMBER1 + 3, .kind = DlgKind::ComboDropDown, .cx = 160, .style = DS_SAMEROW},
    {.id = D::IDC_LABEL1 + 4, .kind = DlgKind::Static, .caption = "#&5"},
    {.id = D::IDC_NUMBER1 + 4, .kind = DlgKind::ComboDropDown, .cx = 160, .style = DS_SAMEROW},
    {.id = D::IDC_LABEL1 + 5, .kind = DlgKind::Static, .caption = "#&6"},
    {.id = D::IDC_NUMBER1 + 5, .kind = DlgKind::ComboDropDown, .cx = 160, .style = DS_SAMEROW},
    {.id = D::IDC_BONDING, .kind = DlgKind::CheckBox, .caption = "&Bonding"},
    {.id = D::IDC_RESTRICTED,
     .kind = DlgKind::CheckBox,
     .caption = "&Restricted",
     .style = DS_SAMEROW},
    {.id = D::IDC_LOOPBACK, .kind = DlgKind::Button, .caption = "Loo&pback", .style = DS_SAMEROW},
    // The bandwidth row takes the place of the boxes a bonded call does not use.
    {.id = D::IDC_BANDWIDTH_LABEL,
     .kind = DlgKind::Static,
     .caption = "Band&width (kbps):",
     .style = DS_HIDDEN},
    {.id = D::IDC_BANDWIDTH,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL | DS_HIDDEN,
     .limitMax = 4,
     .allowedChars = "0123456789"},
    {.id = D::IDC_BANDWIDTH_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW | DS_HIDDEN},
};
const DlgItem kButtons[] = {
    {.id = IDOK, .kind = DlgKind::DefButton, .caption = "Initiate &Call", .style = DS_AFTERGROUP},
    {.id = IDCANCEL, .kind = DlgKind::Button, .caption = "Cance&l", .style = DS_SAMEROW},
    {.id = D::IDC_HELP, .kind = DlgKind::Button, .caption = "&Help", .style = DS_SAMEROW},
};

// The group shared with the point-to-point dialog goes before the buttons.
const std::vector<DlgItem>& Items() {
  // Built once and kept for the whole program, so the pointer passed to Build remains valid for
  // every dialog.
  static const std::vector<DlgItem> items = [] {
    std::vector<DlgItem> all(std::begin(kOwnItems), std::end(kOwnItems));
    for (const DlgItem& item : CP2PCall2NSV::GroupItems(D::IDC_STATUS_GROUP)) all.push_back(item);
    all.insert(all.end(), std::begin(kButtons), std::end(kButtons));
    return all;
  }();
  return items;
}

// The current local time in the locale's own format, used as the proposed call name so that the
// field does not start empty.
std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128] = {};
  std::strftime(text, sizeof text, "%c", &local);
  return text;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Busy: a call as an endpoint, or connected with a PBX call or as an open multicast master.
bool IsBusy(const CNodeStatus& status) {
  const uint32_t word = status.GetNodeWord();
  if (!status.GetEndpointCalls().empty()) return true;
  // Endpoint calls count whatever the connect bit says; the other two cases need it. A connected
  // node with both multicast bits set and no PBX call is not busy, since its multicast has ended.
  if ((word & TEL_NODE_CONNECT_STATE) == 0) return false;
  return !status.GetPBXCalls().empty() ||
         ((word & TEL_MULTICAST_MASTER) != 0 && (word & TEL_MULTICAST_END) == 0);
}

}  // namespace

CInitiateISDNCallDlg::CInitiateISDNCallDlg(CAdminDoc& document, const CNodeSelection& selection,
                                           QWidget* parent)
    : CExchangeDialog(parent),
      CP2PCall2NSV(selection.IsEmpty() ? nullptr : selection.GetServer(0)),
      m_document(document),
      m_selection(selection) {
  // The first selected endpoint starts as the initiator. With a single one m_second stays empty,
  // which the other methods take as "no second endpoint"; selected nodes beyond the second are not
  // used.
  if (!selection.IsEmpty()) {
    m_initiator = selection.GetKey(0);
    if (selection.GetCount() >= 2) m_second = selection.GetKey(1);
  }
  m_callName = LocalTimeText();
  setProperty("helpId", int(kHelpId));
  const std::vector<DlgItem>& items = Items();
  Build({.id = IDD,
         .caption = "Initiate ISDN Call",
         .items = items.data(),
         .count = items.size(),
         .form = DlgForm::Layout});
}

CInitiateISDNCallDlg::~CInitiateISDNCallDlg() = default;

// Null when the combo box is missing or not editable, so callers test the result. The const_cast
// is there because FindControl is given a non-const dialog.
QLineEdit* CInitiateISDNCallDlg::NumberEdit(int box) const {
  auto* combo = FindControl<QComboBox>(const_cast<D*>(this), IDC_NUMBER1 + box);
  return combo ? combo->lineEdit() : nullptr;
}

bool CInitiateISDNCallDlg::Bonded() const {
  auto* box = FindControl<QCheckBox>(const_cast<D*>(this), IDC_BONDING);
  return box && box->isChecked();
}

bool CInitiateISDNCallDlg::Restricted() const {
  auto* box = FindControl<QCheckBox>(const_cast<D*>(this), IDC_RESTRICTED);
  return box && box->isChecked();
}

void CInitiateISDNCallDlg::OnInitDialog() {
  // Comes first because the controls below are set up from member values.
  LoadSettings();

  // The bandwidth: an edit of digits stepped by its spin, 64 kbps a step.
  auto* edit = FindControl<QLineEdit>(this, IDC_BANDWIDTH);
  auto* spin = FindControl<QSpinBox>(this, IDC_BANDWIDTH_SPIN);
  m_spin = SpinControl(spin, edit);
  // The unscaled increments 1, 2 and 4 are kept apart in m_baseSpin, so that OnRestricted can
  // scale them again for another step size. At 64 they stand for 64, 128 and 256 kbps.
  m_baseSpin.SetAccel({{0, 1}, {2, 2}, {5, 4}});
  ScaleSpinSteps(m_spin, 64, &m_baseSpin);
  if (spin) {
    // The range must precede the value: a new QSpinBox ends at 99 and would cut a bandwidth of 384
    // down to that. The signal is connected afterwards, so this setup does not write to the edit.
    spin->setRange(int(m_minimum), int(m_maximum));
    spin->setSingleStep(64);
    spin->setValue(int(m_bandwidth));
    ShowArrowsOnly(spin);
    connect(spin, &QSpinBox::valueChanged, this,
            [edit](int value) { edit->setText(QString::number(value)); });
  }
  if (edit && spin)
    connect(edit, &QLineEdit::textChanged, this, [spin](const QString& text) {
      bool ok = false;
      const int value = text.toInt(&ok);
      // A half-typed value such as "1" is below the minimum and leaves the spin box where it was.
      if (ok && value >= spin->minimum() && value <= spin->maximum()) {
        // Without the blocker the spin box would write its value back into the edit while the user
        // types, turning "0128" into "128" and moving the cursor.
        const QSignalBlocker block(spin);
        spin->setValue(value);
      }
    });

  // The endpoints: the first selected initiates unless the user picks the other.
  auto* initiator = FindControl<QComboBox>(this, IDC_INITIATOR);
  initiator->addItem(Q(m_initiator));
  initiator->setCurrentIndex(0);
  if (!m_second.empty())
    initiator->addItem(Q(m_second));
  else
    initiator->setEnabled(false);
  // Connected after the list is filled, so adding the entries does not trigger OnInitiatorChanged.
  connect(initiator, &QComboBox::currentIndexChanged, this, &D::OnInitiatorChanged);

  for (int box = 0; box < kNumberBoxes; ++box) {
    auto* combo = FindControl<QComboBox>(this, IDC_NUMBER1 + box);
    // The history is optional; without an installed one the boxes work as plain editable lists.
    if (IComboHistory* history = IComboHistory::Installed())
      history->Attach(combo, kHistorySection + std::to_string(box + 1), kHistoryEntries);
    // A number field holds 31 characters: the edit takes no more, so none is cut unseen.
    if (QLineEdit* line = combo->lineEdit()) {
      line->setMaxLength(kNumberChars);
      connect(line, &QLineEdit::textChanged, this, &D::UpdateOkState);
    }
    connect(combo, &QComboBox::currentIndexChanged, this, &D::UpdateOkState);
  }
  connect(FindControl<QAbstractButton>(this, IDC_HELP), &QAbstractButton::clicked, this, [this] {
    // The main window answers F1 in a dialog with the dialog's help id.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // sendEvent returns once the event is handled and does not take ownership, which is why it may
    // live on the stack. postEvent would need one from the heap.
    QApplication::sendEvent(this, &press);
  });
  connect(FindControl<QAbstractButton>(this, IDC_LOOPBACK), &QAbstractButton::clicked, this,
          &D::OnLoopback);
  connect(FindControl<QAbstractButton>(this, IDC_BONDING), &QAbstractButton::toggled, this,
          &D::OnBonding);
  connect(FindControl<QAbstractButton>(this, IDC_RESTRICTED), &QAbstractButton::toggled, this,
          &D::OnRestricted);

  CExchangeDialog::OnInitDialog();  // the fields into the controls
  // Runs after the histories are attached and the fields loaded, so the numbers looked up for the
  // other endpoint are what the boxes end up showing.
  FillNumbers();
  UpdateOkState();

  InitCallStatus(this, m_callName, true, FindControl<QLineEdit>(this, IDC_CALL_NAME));
  adjustSize();
}

// Runs in both directions: on load it fills the name and bandwidth, on save it also reads and
// checks the numbers and the initiator. The checks go from top to bottom, and the first failure
// decides the message.
void CInitiateISDNCallDlg::DoDataExchange(CDataExchange& dx) {
  // Load only: the number boxes belong to their histories and FillNumbers.
  if (dx.m_bSaveAndValidate) {
    bool any = false;
    // All six boxes are read, whether or not the call is bonded. An empty one passes the character
    // check, so gaps between numbers are allowed as long as one box is filled.
    for (int box = 0; box < kNumberBoxes; ++box) {
      DDX_Text(dx, IDC_NUMBER1 + box, m_numbers[size_t(box)]);
      const std::string& number = m_numbers[size_t(box)];
      DDV_MaxChars(dx, Q(number), 32);
      if (number.find_first_not_of(kISDNAlphabet) != std::string::npos)
        dx.Fail(Q(LoadResString(kInvalidNumberString)));
      any = any || !number.empty();
    }
    if (!any) {
      // No single box is at fault when all are empty, so the first is named as the control the
      // failure belongs to.
      dx.PrepareCtrl(IDC_NUMBER1);
      dx.Fail(QString());
    }
  }
  DDX_Text(dx, IDC_CALL_NAME, m_callName);
  if (dx.m_bSaveAndValidate) {
    DDV_MaxChars(dx, Q(m_callName), 64);
    if (m_callName.empty()) dx.Fail(Q(LoadResString(kNoCallNameString)));
    DDX_Text(dx, IDC_INITIATOR, m_initiator);
    DDV_MaxChars(dx, Q(m_initiator), 32);
    if (m_initiator.empty()) dx.Fail(Q(LoadResString(kNoInitiatorString)));
    // The status is looked up at the moment of OK, since the endpoint may have logged off or taken
    // a call while the dialog was open. The busy test dereferences the pointer, so it depends on
    // Fail leaving this function when the status is null.
    const CNodeStatus* status = m_server ? m_server->FindNodeStatus(m_initiator) : nullptr;
    if (status == nullptr || (status->GetNodeWord() & TEL_DATA_CONNECT_STATE) == 0)
      dx.Fail(Q(FormatResString(kNotLoggedOnString, {m_initiator})));
    if (IsBusy(*status)) dx.Fail(Q(FormatResString(kBusyString, {m_initiator})));
  }
  DDX_Text(dx, IDC_BANDWIDTH, m_bandwidth);
  if (dx.m_bSaveAndValidate) {
    DDV_MinMaxUInt(dx, m_bandwidth, m_minimum, m_maximum);
    // Steps are counted from the minimum, not from zero. With a minimum of 128 and a step of 64,
    // 192 leaves 0 and passes, while 200 leaves 72 % 64 = 8 and fails. The range check has to come
    // first, because the unsigned subtraction would wrap for a smaller value.
    if ((m_bandwidth - m_minimum) % unsigned(Step()) != 0) {
      char text[256];
      // The resource text is the format itself, so it must contain just one integer conversion.
      std::snprintf(text, sizeof text, LoadResString(kStepString).c_str(), Step());
      dx.Fail(QString::fromUtf8(text));
    }
  }
  ExchangeCallStatus(dx);
}

void CInitiateISDNCallDlg::accept() {
  // A failed check keeps the dialog open with the user's input; nothing has been sent or saved
  // yet.
  if (!UpdateData(true)) return;
  std::array<std::string, kNumberBoxes> numbers = m_numbers;
  // The dialog works in kbps and the command in bits per second: 384 becomes 384000.
  CISDNRCICommand command(m_callName, int32_t(m_bandwidth * 1000),
                          Bonded() ? kISDNCallBonded : kISDNCallSingle, Restricted(), numbers);
  // The server addresses the node by the UniqueID of its base record, not by its name. If the
  // record is gone the dialog closes after the message, whereas a failed send below leaves it open
  // for another try.
  const uint8_t* row = m_server ? m_server->FindRecord(m_initiator, kNodeBaseTable) : nullptr;
  if (row == nullptr) {
    ShowMessageBox(LoadResString(kSendFailedString), MB_OK | MB_ICONEXCLAMATION);
    reject();
    return;
  }
  const int32_t uniqueId =
      int32_t(CKernelData::RowInt(m_server->GetTable(kNodeBaseTable), row, "UniqueID"));
  if (!m_document.SendNodeCommand(m_server, uniqueId, command)) {
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "ISDN call command for %s not sent\n",
                    m_initiator.c_str());
    ShowMessageBox(LoadResString(kSendFailedString), MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The two selected nodes are watched whichever of them initiates.
  SetShowFlag(IsShowChecked() && AddCallStatusTab(m_selection.GetKey(0), m_second));
  // Follows SetShowFlag, whose value is false when the tab was not wanted or could not be added.
  // Settings and histories are reached only after a successful send, so input that failed does not
  // enter them.
  SaveSettings();
  if (IComboHistory* history = IComboHistory::Installed())
    for (int box = 0; box < kNumberBoxes; ++box)
      if (!m_numbers[size_t(box)].empty())
        history->AddToHistory(FindControl<QComboBox>(this, IDC_NUMBER1 + box),
                              m_numbers[size_t(box)]);
  QDialog::accept();
}

void CInitiateISDNCallDlg::FillNumbers() {
  std::vector<std::string> members = {m_initiator};
  // The endpoint that is not initiating. With A and B selected, initiator A gives B, and initiator
  // B equals m_second and so gives A.
  const std::string other = m_initiator == m_second ? m_selection.GetKey(0) : m_second;
  if (!m_second.empty()) members.push_back(other);
  CISDNNodeSet set(m_server, members);
  std::vector<std::string> numbers;
  // The numbers to dial are those of the called side. Without a second endpoint, or when none are
  // found, the boxes keep their text; a shorter list overwrites only the first boxes.
  if (!m_second.empty() && set.GetISDNNumbers(other, numbers))
    for (int box = 0; box < kNumberBoxes && box < int(numbers.size()); ++box)
      if (QLineEdit* line = NumberEdit(box)) line->setText(Q(numbers[size_t(box)]));
  const int lines = std::min(set.GetMinimumLines(), kNumberBoxes);
  // With 2 lines the first two boxes are enabled and the other four disabled. Disabling does not
  // clear a box, so its text still counts in UpdateOkState.
  for (int box = 0; box < kNumberBoxes; ++box)
    if (QWidget* combo = FindControl(this, IDC_NUMBER1 + box)) combo->setEnabled(box < lines);
}

void CInitiateISDNCallDlg::OnInitiatorChanged() {
  auto* initiator = FindControl<QComboBox>(this, IDC_INITIATOR);
  // Stored before FillNumbers, which reads the member to work out the other endpoint.
  m_initiator = initiator->currentText().toStdString();
  FillNumbers();
  UpdateOkState();
}

void CInitiateISDNCallDlg::OnLoopback() {
  CISDNNodeSet set(m_server, m_initiator);
  std::vector<std::string> own;
  // Six numbers are required because the loop reads indexes 1, 3 and 5. With fewer, the boxes stay
  // as they are.
  if (set.GetISDNNumbers(m_initiator, own) && own.size() >= size_t(kNumberBoxes)) {
    // The endpoint calls itself: its second, fourth and sixth numbers.
    for (int box = 0; box < 3; ++box)
      if (QLineEdit* line = NumberEdit(box)) line->setText(Q(own[size_t(2 * box + 1)]));
    // Clears what an earlier fill left, so that no number of another endpoint is dialled along
    // with the loopback ones.
    for (int box = 3; box < kNumberBoxes; ++box)
      if (QLineEdit* line = NumberEdit(box)) line->clear();
  }
  UpdateOkState();
}

void CInitiateISDNCallDlg::OnBonding() {
  // The four calls below treat the second id as the end, not as part of the run. That is why the
  // first number box and the Bonding box itself stay visible, and why the bandwidth label belongs
  // to the last call alone.
  const bool bonded = Bonded();
  // One box for the bundle; its label and Loopback go, the bandwidth row comes.
  CDialogBuilder::ShowControls(this, IDC_LABEL1, IDC_NUMBER1, !bonded);
  CDialogBuilder::ShowControls(this, IDC_LABEL1 + 1, IDC_BONDING, !bonded);
  CDialogBuilder::ShowControls(this, IDC_LOOPBACK, IDC_BANDWIDTH_LABEL, !bonded);
  CDialogBuilder::ShowControls(this, IDC_BANDWIDTH_LABEL, IDC_STATUS_GROUP, bonded);
  adjustSize();
  // The set of boxes that count for OK has just changed from six to one or back.
  UpdateOkState();
}

void CInitiateISDNCallDlg::OnRestricted() {
  auto* edit = FindControl<QLineEdit>(this, IDC_BANDWIDTH);
  // Read before the range changes, while the value still belongs to the old step size.
  const long v = GetSpinBuddyInt(m_spin);
  long converted = v;
  if (Restricted()) {
    m_minimum = kRestrictedMinimum;
    m_maximum = kRestrictedMaximum;
    // Each full 64 loses 8: 384 holds six, so it becomes 384 - 48 = 336. The other branch adds 8
    // for each full 56 and turns 336 back into 384.
    converted = v - (v / 64) * 8;
  } else {
    m_minimum = kUnrestrictedMinimum;
    m_maximum = kUnrestrictedMaximum;
    converted = v + (v / 56) * 8;
  }
  const int step = Step();
  ScaleSpinSteps(m_spin, step, &m_baseSpin);
  if (QSpinBox* spin = m_spin.Spin()) {
    // A new range may clamp the spin box's value, and its signal would then overwrite the edit
    // with that unconverted number.
    const QSignalBlocker block(spin);
    spin->setRange(int(m_minimum), int(m_maximum));
    spin->setSingleStep(step);
  }
  // Comes last, because the edit's textChanged handler passes the value on to the spin box and
  // ignores it when out of range: 112 would be refused against the old minimum of 128.
  if (edit) edit->setText(QString::number(converted));
}

void CInitiateISDNCallDlg::UpdateOkState() {
  int total = 0;
  // A bonded call shows only the first box, so text left in the hidden ones must not enable OK.
  // Any character counts here; whether it is a valid number is settled in DoDataExchange.
  const int used = Bonded() ? 1 : kNumberBoxes;
  for (int box = 0; box < used; ++box)
    if (QLineEdit* line = NumberEdit(box)) total += int(line->text().size());
  if (QWidget* ok = FindControl(this, IDOK)) ok->setEnabled(total > 0);
}
