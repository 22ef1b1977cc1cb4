/*
 * Asks for a start number and a direction, then gives the selected nodes consecutive numbers on
 * their server. OnInitDialog limits what can be typed, and DoDataExchange copies the two inputs
 * into m_start and m_direction and, when saving, checks the range and then each number for a
 * conflict. accept runs that exchange first, because it builds the change set from the same two
 * members. The dialog ends as accepted only after the change set was sent with success.
 */
#include "CChangeNumberRangeDlg.h"

#include "CDialogBuilder.h"
#include "CFilterEdit.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "NumberRangeChange.h"
#include "data/CDatabaseMsg.h"
#include "trace/DebugTrace.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QAbstractButton>
#include <QLineEdit>

namespace {

constexpr unsigned kInvalidRangeString = 1143;
constexpr unsigned kBridgeSessionString = 1605;
constexpr unsigned kUpdateFailedString = 1029;

const DlgItem kItems[] = {
    {IDC_STATIC, DlgKind::Static, "&Start number:", 7, 9, 50, 8},
    {IDC_START_NUMBER, DlgKind::Edit, "", 60, 7, 80, 12, DS_BORDER | DS_AUTOHSCROLL},
    {IDC_STATIC, DlgKind::GroupBox, "Direction", 7, 25, 133, 40},
    {IDC_ASCENDING, DlgKind::Radio, "&Ascending", 15, 37, 110, 10, DS_GROUP},
    {IDC_DESCENDING, DlgKind::Radio, "&Descending", 15, 50, 110, 10},
    {IDOK, DlgKind::DefButton, "OK", 150, 7, 50, 14},
    {IDCANCEL, DlgKind::Button, "Cancel", 150, 24, 50, 14},
};
const DialogTemplate kTemplate = {
    IDD_CHANGE_NUMBER_RANGE, "Change Number Range", "MS Sans Serif", 8, 207, 72, kItems,
    std::size(kItems)};

}  // namespace

CChangeNumberRangeDlg::CChangeNumberRangeDlg(const CNodeSelection& selection, QWidget* parent)
    : CExchangeDialog(parent), m_selection(selection) {
  // An empty selection leaves m_server null: the exchange then skips the per-node check and accept
  // ends in reject.
  if (!selection.IsEmpty()) m_server = selection.GetServer(0);
  setProperty("helpId", kHelpId);
  Build(kTemplate);
}

void CChangeNumberRangeDlg::OnInitDialog() {
  char caption[64];
  std::snprintf(caption, sizeof caption, "Change Number Range (%d Nodes)", m_selection.GetCount());
  setWindowTitle(QString::fromUtf8(caption));
  m_edit = FindControl<QLineEdit>(this, IDC_START_NUMBER);
  m_filter = new CFilterEdit(this);
  m_filter->Attach(m_edit);
  m_filter->SetAllowedChars("0123456789*#");
  // Nine digits reach at most 999999999, below the signed 32-bit limit of 2147483647; a tenth
  // digit could exceed it.
  m_edit->setMaxLength(kMaxStartChars);
  m_ok = FindControl(this, IDOK);
  connect(m_edit, &QLineEdit::textChanged, this, &CChangeNumberRangeDlg::OnStartChanged);
  // With a single node there is no second number to place, so the direction has nothing to decide.
  if (m_selection.GetCount() == 1) {
    FindControl(this, IDC_ASCENDING)->setEnabled(false);
    FindControl(this, IDC_DESCENDING)->setEnabled(false);
  }
  CExchangeDialog::OnInitDialog();
  // textChanged fires only on a change, so an edit that starts out empty needs this call to get OK
  // disabled.
  OnStartChanged();
}

void CChangeNumberRangeDlg::OnStartChanged() { m_ok->setEnabled(!m_edit->text().isEmpty()); }

void CChangeNumberRangeDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_START_NUMBER, m_start);
  DDX_Radio(dx, IDC_ASCENDING, m_direction);
  // The checks below are for saving only; filling the controls must not raise messages.
  if (!dx.m_bSaveAndValidate) return;
  const int count = m_selection.GetCount();
  const CNumberRangeStart start = SplitStartNumber(m_start);
  const bool descending = m_direction == 1;
  // Both checks below concern the start number, so its edit is prepared once, ahead of either.
  dx.PrepareCtrl(IDC_START_NUMBER);
  if (IsRangeInvalid(start, count, descending))
    dx.Fail(QString::fromStdString(LoadResString(kInvalidRangeString)));
  if (m_server == nullptr) return;
  // Number i is checked together with the key of entry i. One refused number fails the whole
  // exchange, so nothing is built or sent for the others.
  for (int i = 0; i < count; ++i) {
    // The check shows its own message.
    if (!m_server->CheckAliasFreeByValue(MakeRangeNumber(start, i, descending),
                                         m_selection.GetKey(i), 1, true))
      dx.Fail(QString());
  }
}

void CChangeNumberRangeDlg::accept() {
  if (!UpdateData(true)) return;
  CDatabaseMsg changes;
  const CNumberRangeStart start = SplitStartNumber(m_start);
  const std::vector<std::string> numbers =
      MakeRangeNumbers(start, m_selection.GetCount(), m_direction == 1);
  // The null test must stay first, since the second operand dereferences m_server.
  if (m_server == nullptr || !BuildNumberRangeChangeSet(*m_server, m_selection, numbers, changes)) {
    // Nothing was renumbered: no caller may take this for a renumbering.
    reject();
    return;
  }
  // Any answer but Yes returns with the dialog still open and nothing sent.
  if (SelectionHasBridgeServiceInCall(m_selection) &&
      ShowMessageBox(LoadResString(kBridgeSessionString), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (!m_server->SendDBMessage(changes, DB_UPDATE, kUpdateFailedString)) {
    dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to change number range in server database\n");
    return;
  }
  QDialog::accept();
}
