/*
 * Edits how calls to the selected nodes are forwarded: three numbers with their check boxes, the
 * ring time and the number manipulation group. FillFromNodeRecords merges the selected rows into
 * one set of values, showing "N/A" where nodes differ. User edits set a dirty bit for their field;
 * when saving, DoDataExchange checks the dirty numbers and ring time, and OnOK puts the values on
 * one change row per selected node. OnOK relies on that exchange having run, since only there is
 * the typed ring time converted into m_ringTime.
 */
#include "CCallRedirectionPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeFields.h"
#include "ChangeRows.h"
#include "ComboItems.h"
#include "MultiValues.h"

#include "CDataExchange.h"
#include "ComboItemData.h"
#include "data/CBaseData.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <cstring>

namespace {

constexpr int16_t kNumberManipulationGroupsTableId = 78;
// Stands for "the selected nodes differ". It is shown in the controls, and OnOK leaves the stored
// value alone wherever a control still holds it, so the display and the comparisons must use this
// same constant.
constexpr const char* kMixed = "N/A";
// Offered first in every number combo; ValidateUnconditionalForward accepts it without the
// dialable test or the loop walk.
constexpr const char* kAnyNumber = "*";
// A bit of NodeTypeMask. One selected node having it hides all but the unconditional controls,
// while the special help id needs the merged mask to equal it exactly: 0x10 gives kShortDialHelp,
// 0x30 hides the controls but keeps kDefaultHelp.
constexpr uint32_t kShortDialLow = 0x10;
constexpr int kShortDialHelp = 131;
constexpr int kDefaultHelp = 16;
// String resource with one argument, the path built by FormatForwardLoopPath.
constexpr unsigned kLoopId = 1020;
// Numbers the loop text shows between the selected ones and the repeated one.
constexpr size_t kShownLoopSteps = 3;

using Page = CCallRedirectionPage;

// The check boxes need their third state to show flags that differ between the selected nodes;
// OnOK skips a box left in it.
const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Unconditional Forward"},
    {.id = Page::IDC_UNCONDITIONAL_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "When this extension is called, &dial this number:"},
    {.id = Page::IDC_UNCONDITIONAL, .kind = DlgKind::ComboDropDown, .cx = 180},
    {.id = Page::IDC_BUSY_GROUP, .kind = DlgKind::GroupBox, .caption = "Busy"},
    {.id = Page::IDC_BUSY_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "When this extension is b&usy, dial this number:"},
    {.id = Page::IDC_BUSY, .kind = DlgKind::ComboDropDown, .cx = 180},
    {.id = Page::IDC_NO_ANSWER_GROUP, .kind = DlgKind::GroupBox, .caption = "No Answer"},
    {.id = Page::IDC_NO_ANSWER_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "When this extension is not ans&wering, dial this number:"},
    {.id = Page::IDC_NO_ANSWER, .kind = DlgKind::ComboDropDown, .cx = 180},
    {.id = Page::IDC_RING_LABEL,
     .kind = DlgKind::Static,
     .caption = "&Time extension can ring without being answered: "},
    {.id = Page::IDC_RING_TIME,
     .kind = DlgKind::FilterEdit,
     .cx = 30,
     .style = DS_SAMEROW | DS_BORDER,
     .allowedChars = "0123456789"},
    {.id = Page::IDC_SECONDS_LABEL,
     .kind = DlgKind::Static,
     .caption = "seconds",
     .style = DS_SAMEROW},
    {.id = Page::IDC_GROUP_BOX, .kind = DlgKind::GroupBox, .caption = "Number Manipulation Group"},
    {.id = Page::IDC_GROUP_LABEL,
     .kind = DlgKind::Static,
     .caption = "Use the following number manipulation group:"},
    {.id = Page::IDC_GROUP, .kind = DlgKind::ComboDropList, .cx = 180},
};

std::string TextOf(QWidget* control) {
  return CItemPropertyPage::ControlText(control).toStdString();
}

}  // namespace

const DialogTemplate& CCallRedirectionPage::Template() {
  // Static because the returned reference must outlive the call. The item count comes from kItems
  // itself, so a new item needs no second edit here.
  static const DialogTemplate tpl = {.id = 657,
                                     .caption = "Call Control",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 200,
                                     .items = kItems,
                                     .count = sizeof kItems / sizeof kItems[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

CCallRedirectionPage::CCallRedirectionPage() : CBaseCallRedirectionPage(Template()) {}

QComboBox* CCallRedirectionPage::Combo(int id) { return Control<QComboBox>(id); }
QCheckBox* CCallRedirectionPage::Box(int id) { return Control<QCheckBox>(id); }

// Wires the controls, then lets the base class finish. The signals chosen (textEdited, activated,
// clicked) are sent by Qt for user actions only, so values set by the code raise no dirty bit;
// textChanged or currentIndexChanged would also fire while the page is being filled.
void CCallRedirectionPage::OnInitDialog() {
  struct NumberCombo {
    int id;
    void (CCallRedirectionPage::*changed)(bool);
  };
  const NumberCombo numbers[] = {
      {IDC_NO_ANSWER, &CCallRedirectionPage::OnNoAnswerNumberChanged},
      {IDC_UNCONDITIONAL, &CCallRedirectionPage::OnUnconditionalNumberChanged},
      {IDC_BUSY, &CCallRedirectionPage::OnBusyNumberChanged}};
  for (const NumberCombo& number : numbers) {
    QComboBox* combo = Combo(number.id);
    if (combo == nullptr) continue;
    // A typed number is a value, never a new item; a long node list must not size the box.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    // lineEdit() is null for a combo that isn't editable; such a combo would report picks only.
    if (QLineEdit* edit = combo->lineEdit()) {
      // Typing stops at the field's length; a picked item keeps its whole text (a length
      // limit on the edit would empty it), and only its number part is stored.
      connect(edit, &QLineEdit::textEdited, this, [this, number, edit](const QString& text) {
        if (text.size() > kNumberLength) {
          // setText moves the cursor to the end, so its position is read first and limited to the
          // shortened text. The setText doesn't call this handler again, because textEdited isn't
          // sent for it.
          const int cursor = std::min(edit->cursorPosition(), int(kNumberLength));
          edit->setText(text.left(kNumberLength));
          edit->setCursorPosition(cursor);
        }
        (this->*number.changed)(false);
      });
    }
    connect(combo, &QComboBox::activated, this, [this, number] { (this->*number.changed)(true); });
  }
  if (QComboBox* group = Combo(IDC_GROUP))
    connect(group, &QComboBox::activated, this, [this] { OnGroupChanged(); });
  if (auto* ring = Control<QLineEdit>(IDC_RING_TIME))
    connect(ring, &QLineEdit::textEdited, this, [this] { OnRingTimeChanged(); });
  if (QCheckBox* box = Box(IDC_NO_ANSWER_CHECK))
    connect(box, &QCheckBox::clicked, this, [this] { OnNoAnswerCheck(); });
  if (QCheckBox* box = Box(IDC_UNCONDITIONAL_CHECK))
    connect(box, &QCheckBox::clicked, this, [this] { OnUnconditionalCheck(); });
  if (QCheckBox* box = Box(IDC_BUSY_CHECK))
    connect(box, &QCheckBox::clicked, this, [this] { OnBusyCheck(); });
  CBaseCallRedirectionPage::OnInitDialog();
}

// Gives 0 for unchecked, 1 for checked and 2 for indeterminate. A missing box counts as unchecked.
// OnOK stores 0 and 1 as they are, so these values must stay equal to the field's.
int CCallRedirectionPage::BoxState(int id) {
  QCheckBox* box = Box(id);
  if (box == nullptr) return 0;
  switch (box->checkState()) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

int CCallRedirectionPage::ItemCount() const {
  return m_sheet ? m_sheet->m_selection.GetCount() : 0;
}

// Rebuilds the page from the selected rows, which may be none. The order matters: combos are
// emptied before anything is added, m_group is merged before its combo looks for it, the boxes are
// set before UpdateControls reads them, and the texts go out last through UpdateData, after the
// combo indexes were reset.
void CCallRedirectionPage::FillFromNodeRecords(const std::vector<const uint8_t*>& rows) {
  CKernelData* server = GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  CFilling filling(*this);
  QComboBox* numberCombos[] = {Combo(IDC_NO_ANSWER), Combo(IDC_UNCONDITIONAL), Combo(IDC_BUSY)};

  // 1. Start empty; every number combo offers "*" and the callable nodes.
  for (QComboBox* combo : numberCombos) {
    if (combo == nullptr) continue;
    // Painting stays off until step 4 turns it on again, so a return added in between would leave
    // the combos frozen.
    combo->setUpdatesEnabled(false);
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QString::fromLatin1(kAnyNumber));
  }
  if (QComboBox* group = Combo(IDC_GROUP)) {
    const QSignalBlocker block(group);
    group->clear();
  }
  // Negative means no ring time is known: the edit stays empty and OnOK writes none.
  m_ringTime = -1;
  bool ringDiffers = false;
  m_noAnswer.clear();
  m_busy.clear();
  m_unconditional.clear();
  m_group = kMultiNone;
  FillForwardCombos({numberCombos[0], numberCombos[1], numberCombos[2]});

  // 2. Merge the rows: the first gives the values, a later one that differs marks them.
  uint64_t kinds = 0;
  int noAnswerBox = 0, busyBox = 0, unconditionalBox = 0;
  bool noAnswerDiffers = false, busyDiffers = false, unconditionalDiffers = false;
  for (size_t i = 0; i < rows.size() && nodes; ++i) {
    const uint8_t* row = rows[i];
    kinds |= uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
    // The cast restores the sign of a 16-bit column: 65535 becomes -1, which the edit then shows
    // as empty instead of as a number.
    const int ring = int(int16_t(CKernelData::RowInt(nodes, row, "NoAnswerTimeout")));
    const std::string noAnswer = CKernelData::RowText(nodes, row, "ForwardOnNoAnswerNumber");
    const std::string busy = CKernelData::RowText(nodes, row, "ForwardOnBusyNumber");
    const std::string followOn = CKernelData::RowText(nodes, row, "FollowOnNumber");
    const int fona = CKernelData::RowInt(nodes, row, "FONAEnabled") ? 1 : 0;
    const int fob = CKernelData::RowInt(nodes, row, "FOBEnabled") ? 1 : 0;
    const int fon = CKernelData::RowInt(nodes, row, "FONEnabled") ? 1 : 0;
    MergeMultiValue(m_group,
                    int(int16_t(CKernelData::RowInt(nodes, row, "NumberManipulationRuleTable"))));
    if (i == 0) {
      m_ringTime = ring;
      m_noAnswer = noAnswer;
      m_busy = busy;
      m_unconditional = followOn;
      noAnswerBox = fona;
      busyBox = fob;
      unconditionalBox = fon;
      continue;
    }
    // Differences are only noted here, and the members keep the first row's values until the loop
    // ends. Marking a member at once would make later rows compare with the marker.
    ringDiffers = ringDiffers || ring != m_ringTime;
    noAnswerDiffers = noAnswerDiffers || noAnswer != m_noAnswer;
    busyDiffers = busyDiffers || busy != m_busy;
    unconditionalDiffers = unconditionalDiffers || followOn != m_unconditional;
    // The boxes can be marked at once, since the mixed marker equals neither flag value and so
    // sticks: flags 1, 0, 1 give mixed at the second row, and the third row's 1 differs from the
    // marker and sets it again.
    if (fona != noAnswerBox) noAnswerBox = kMultiMixed;
    if (fob != busyBox) busyBox = kMultiMixed;
    if (fon != unconditionalBox) unconditionalBox = kMultiMixed;
  }
  if (ringDiffers) m_ringTime = 0;
  struct Differing {
    bool differs;
    std::string& text;
    QComboBox* combo;
  };
  // Each entry refers to the member itself, so setting d.text changes the page's value. For nodes
  // with FollowOnNumber "201" and "202", m_unconditional becomes "N/A" and the combo gains an
  // "N/A" item, which lets the user go back to leaving the nodes as they are.
  for (const Differing& d : {Differing{noAnswerDiffers, m_noAnswer, numberCombos[0]},
                             Differing{unconditionalDiffers, m_unconditional, numberCombos[1]},
                             Differing{busyDiffers, m_busy, numberCombos[2]}}) {
    if (!d.differs) continue;
    d.text = kMixed;
    if (d.combo) {
      const QSignalBlocker block(d.combo);
      d.combo->addItem(QString::fromLatin1(kMixed));
    }
  }
  SetCheck(Box(IDC_NO_ANSWER_CHECK), noAnswerBox);
  SetCheck(Box(IDC_BUSY_CHECK), busyBox);
  SetCheck(Box(IDC_UNCONDITIONAL_CHECK), unconditionalBox);
  if (auto* ring = control(IDC_RING_TIME)) {
    if (ringDiffers)
      SetText(ring, QString::fromLatin1(kMixed));
    else if (m_ringTime >= 0 && !rows.empty())
      SetIntText(ring, m_ringTime);
    else
      SetText(ring, QString());
  }

  // 3. The groups.
  FillNumberManipulationCombo();

  // 4.
  for (QComboBox* combo : numberCombos) {
    if (combo == nullptr) continue;
    // No item chosen: the edit shows the stored number, and any pick is a change.
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(-1);
    combo->setUpdatesEnabled(true);
  }
  m_shortDial = (uint32_t(kinds) & kShortDialLow) != 0;
  UpdateControls(m_shortDial, int(rows.size()));
  UpdateData(false);
  m_nIDHelp = (kinds == kShortDialLow) ? kShortDialHelp : kDefaultHelp;
}

// Each item carries its GroupNumber as data, so selection and storing don't depend on row order or
// on equal descriptions. "N/A" is added only if m_group is a marker or names no listed group; its
// kMixedItemData makes OnOK leave the nodes' groups unchanged.
void CCallRedirectionPage::FillNumberManipulationCombo() {
  QComboBox* combo = Combo(IDC_GROUP);
  CKernelData* server = GetServer(0);
  const CBaseData* groups = server ? server->GetTable(kNumberManipulationGroupsTableId) : nullptr;
  if (combo == nullptr) return;
  const QSignalBlocker block(combo);
  for (int r = 0; groups && r < groups->GetRecordCount(); ++r) {
    const uint8_t* row = groups->GetRecord(r);
    combo->addItem(QString::fromStdString(CKernelData::RowText(groups, row, "Description")));
    SetItemData(combo, combo->count() - 1, CKernelData::RowInt(groups, row, "GroupNumber"));
  }
  // The group's item, else "N/A" on top.
  const int found = IsMultiMarker(m_group) ? -1 : FindComboItemByData(combo, m_group);
  if (found >= 0) {
    combo->setCurrentIndex(found);
    return;
  }
  combo->insertItem(0, QString::fromLatin1(kMixed));
  SetItemData(combo, 0, kMixedItemData);
  combo->setCurrentIndex(0);
}

// Takes the number of selected nodes, or -1 to count the sheet's selection. A checked
// unconditional box switches off everything about busy and no answer, because those cases can't
// arise then. An indeterminate one doesn't: with state 2 its own number is off, but the busy and
// no-answer controls stay usable.
void CCallRedirectionPage::UpdateControls(bool shortDial, int itemCount) {
  static const int kHiddenForShortDial[] = {
      IDC_NO_ANSWER,       IDC_BUSY,        IDC_GROUP,      IDC_RING_TIME,     IDC_BUSY_CHECK,
      IDC_NO_ANSWER_CHECK, IDC_GROUP_LABEL, IDC_RING_LABEL, IDC_SECONDS_LABEL, IDC_NO_ANSWER_GROUP,
      IDC_BUSY_GROUP,      IDC_GROUP_BOX};
  for (int id : kHiddenForShortDial)
    if (QWidget* w = control(id)) w->setVisible(!shortDial);
  if (itemCount == -1) itemCount = ItemCount();
  const bool any = itemCount > 0;
  const bool unconditional = BoxState(IDC_UNCONDITIONAL_CHECK) == 1;
  ApplyToControl(control(IDC_NO_ANSWER),
                 any && BoxState(IDC_NO_ANSWER_CHECK) == 1 && !unconditional);
  ApplyToControl(control(IDC_UNCONDITIONAL), any && unconditional);
  ApplyToControl(control(IDC_BUSY), any && BoxState(IDC_BUSY_CHECK) == 1 && !unconditional);
  ApplyToControl(control(IDC_RING_TIME), any && !unconditional);
  ApplyToControl(control(IDC_BUSY_CHECK), any && !unconditional);
  ApplyToControl(control(IDC_NO_ANSWER_CHECK), any && !unconditional);
  ApplyToControl(control(IDC_UNCONDITIONAL_CHECK), any);
  ApplyToControl(control(IDC_GROUP), any);
  // Labels follow what they name, even on an empty selection.
  for (int id : {IDC_RING_LABEL, IDC_SECONDS_LABEL})
    if (QWidget* label = control(id)) label->setEnabled(!unconditional);
}

// Runs in both directions: it shows the members after a fill, and takes them from the controls and
// checks them when saving. Only dirty fields are checked, so a stored value that would now be
// refused doesn't block changes to other fields.
void CCallRedirectionPage::DoDataExchange(CDataExchange& dx) {
  const bool saving = dx.m_bSaveAndValidate;
  DDX_Text(dx, IDC_NO_ANSWER, m_noAnswer);
  DDX_Text(dx, IDC_BUSY, m_busy);
  DDX_Text(dx, IDC_UNCONDITIONAL, m_unconditional);
  // The indexes are recorded both ways: a pick counts only when it moves one.
  const int ids[] = {IDC_NO_ANSWER, IDC_UNCONDITIONAL, IDC_BUSY, IDC_GROUP};
  for (size_t i = 0; i < m_indexes.size(); ++i)
    if (QComboBox* combo = Combo(ids[i])) m_indexes[i] = combo->currentIndex();
  if (!saving) return;

  if (IsDirty(kNoAnswerBit) &&
      !ValidateForwardNumber(m_noAnswer, Combo(IDC_NO_ANSWER), BoxState(IDC_NO_ANSWER_CHECK))) {
    dx.PrepareCtrl(IDC_NO_ANSWER);
    dx.Fail(QString());
  }
  const std::string ring = TextOf(control(IDC_RING_TIME));
  // "N/A" isn't a number and means each node keeps its time, so it must not reach the conversion
  // below.
  if (IsDirty(kRingBit) && ring != kMixed) {
    // Read with an overflow check: a long run of digits is refused, never wrapped.
    int value = 0;
    DDX_Text(dx, IDC_RING_TIME, value);
    DDV_MinMaxInt(dx, value, kMinRingTime, kMaxRingTime);
    m_ringTime = value;
  }
  if (IsDirty(kBusyBit) &&
      !ValidateForwardNumber(m_busy, Combo(IDC_BUSY), BoxState(IDC_BUSY_CHECK))) {
    dx.PrepareCtrl(IDC_BUSY);
    dx.Fail(QString());
  }
  if (IsDirty(kUnconditionalBit) &&
      !ValidateUnconditionalForward(NumberPart(m_unconditional),
                                    BoxState(IDC_UNCONDITIONAL_CHECK))) {
    dx.PrepareCtrl(IDC_UNCONDITIONAL);
    dx.Fail(QString());
  }
}

// Tells whether the selected nodes may forward to this number, which the caller has already cut to
// its number part. An unchecked box accepts any text, even an empty one; an indeterminate box is
// checked like a checked one. Without a server nothing can be verified, so the answer is no.
bool CCallRedirectionPage::ValidateUnconditionalForward(const std::string& text, int checkState) {
  CKernelData* server = GetServer(0);
  if (server == nullptr) return false;
  if (checkState == 0) return true;
  if (text.empty()) {
    ShowMessageBox(LoadResString(1031), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (text == kMixed || text == kAnyNumber) return true;
  // Both the typed and the resolved form are compared with the selection, so a node can't be
  // forwarded to itself through either.
  std::string resolved = text;
  server->ResolveShortDial(resolved);
  if (IsSelectedNumber(text) || IsSelectedNumber(resolved)) {
    ShowMessageBox(LoadResString(1043), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!server->IsDialableNumber(text, nullptr, kDialableLow, kDialableHigh, false)) return false;

  // Walk the follow-on chain from the typed number; meeting a Number already on the path
  // (a selected node or one passed) is a loop.
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  // Starts with the selected nodes because their new target isn't in the table yet; a chain that
  // leads back to them can only be noticed here. With 201 selected, 202 typed, 202 forwarding to
  // 203 and 203 to 201, the path grows to 201, 202, 203, 201 and is refused.
  std::vector<std::string> path = SelectedNumbers();
  const int selected = int(path.size());
  std::string next = text;
  // Ends for any table: each round either stops or adds a Number not yet on the path, and the
  // nodes are finite. A target without a node row, or a node whose forwarding is off, ends the
  // chain without a loop.
  while (nodes != nullptr) {
    const uint8_t* row = server->FindRecord(next, kNodeBaseTableId);
    if (row == nullptr) return true;
    const std::string number = CKernelData::RowText(nodes, row, "Number");
    // Searched before the Number is added, or it would always be found. It is added even when
    // repeated, because FormatForwardLoopPath expects the repeated Number as the last entry.
    const bool repeated = std::find(path.begin(), path.end(), number) != path.end();
    path.push_back(number);
    if (repeated) {
      ShowMessageBox(FormatResString(kLoopId, {FormatForwardLoopPath(path, selected)}),
                     MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if (CKernelData::RowInt(nodes, row, "FONEnabled") == 0) return true;
    next = CKernelData::RowText(nodes, row, "FollowOnNumber");
    server->ResolveShortDial(next);
  }
  return true;
}

// Joins the selected Numbers with ";" and the steps with "->". Path 201, 202, 300, 201 with two
// selected gives "201;202->300->201". Path 1, 2, 3, 4, 5, 6, 1 with one selected has five Numbers
// between, so it gives "1->2->3->4->...->1".
std::string CCallRedirectionPage::FormatForwardLoopPath(const std::vector<std::string>& path,
                                                        int itemCount) {
  if (path.empty()) return {};
  // Counts at least one selected Number but never the last entry, which is kept for the end of the
  // text; this also keeps the subtraction below from wrapping. A path of one entry gives just that
  // Number.
  const size_t selected = std::min(size_t(std::max(itemCount, 1)), path.size() - 1);
  std::string text;
  for (size_t i = 0; i < selected; ++i) text += path[i] + (i + 1 < selected ? ";" : "->");
  // The Numbers between the selected ones and the repeated one (the path's last entry).
  const size_t between = path.size() - 1 - selected;
  for (size_t i = 0; i < std::min(between, kShownLoopSteps); ++i) text += path[selected + i] + "->";
  if (between > kShownLoopSteps) text += "...->";
  // The repeated Number once: it closes the loop.
  text += path.back();
  return text;
}

// Typing always counts as a change. A pick counts only if the index differs from the one
// DoDataExchange recorded: with -1 recorded, picking item 3 is a change; with 3 recorded, picking
// item 3 again is not.
bool CCallRedirectionPage::NumberChanged(int id, int slot, bool selection) {
  if (!selection) return true;
  QComboBox* combo = Combo(id);
  return combo && combo->currentIndex() != m_indexes[size_t(slot)];
}

void CCallRedirectionPage::OnRingTimeChanged() { SetDirty(kRingBit); }

void CCallRedirectionPage::OnNoAnswerNumberChanged(bool selection) {
  if (NumberChanged(IDC_NO_ANSWER, 0, selection)) SetDirty(kNoAnswerBit);
}

void CCallRedirectionPage::OnUnconditionalNumberChanged(bool selection) {
  if (NumberChanged(IDC_UNCONDITIONAL, 1, selection)) SetDirty(kUnconditionalBit);
}

void CCallRedirectionPage::OnBusyNumberChanged(bool selection) {
  if (NumberChanged(IDC_BUSY, 2, selection)) SetDirty(kBusyBit);
}

// As in NumberChanged, picking the item already recorded, here in slot 3, doesn't mark the page.
void CCallRedirectionPage::OnGroupChanged() {
  QComboBox* combo = Combo(IDC_GROUP);
  if (combo && combo->currentIndex() != m_indexes[3]) SetDirty(kGroupBit);
}

// The number is usable only with the box fully checked. The other controls don't depend on this
// box, so UpdateControls isn't needed.
void CCallRedirectionPage::OnNoAnswerCheck() {
  const int checked = GetCheck(Box(IDC_NO_ANSWER_CHECK));
  ApplyToControl(control(IDC_NO_ANSWER), checked == 1);
  SetDirty(kNoAnswerBit);
}

// This box governs the busy and no-answer controls too, so all states are worked out again; -1 has
// the selection counted afresh.
void CCallRedirectionPage::OnUnconditionalCheck() {
  GetCheck(Box(IDC_UNCONDITIONAL_CHECK));
  UpdateControls(m_shortDial, -1);
  SetDirty(kUnconditionalBit);
}

void CCallRedirectionPage::OnBusyCheck() {
  const int checked = GetCheck(Box(IDC_BUSY_CHECK));
  ApplyToControl(control(IDC_BUSY), checked == 1);
  SetDirty(kBusyBit);
}

// Puts the page's values on change rows in the sheet's updates, one per selected node. Numbers are
// read from the controls and cut to their number part, while the ring time comes from m_ringTime.
void CCallRedirectionPage::OnOK() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return;
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  CBaseData* changes = GetChangeTable(m_sheet->GetUpdates(), kNodeBaseTableId);
  if (nodes == nullptr || changes == nullptr) return;
  QComboBox* group = Combo(IDC_GROUP);
  // No chosen item is treated like "N/A", so the nodes keep their groups.
  const int groupData = group && group->currentIndex() >= 0
                            ? int(GetItemData(group, group->currentIndex()))
                            : kMixedItemData;
  const std::string noAnswer = TextOf(control(IDC_NO_ANSWER));
  const std::string busy = TextOf(control(IDC_BUSY));
  const std::string unconditional = TextOf(control(IDC_UNCONDITIONAL));
  const std::string ring = TextOf(control(IDC_RING_TIME));
  // Same order as boxFields below, as the two are paired by index. The boxes have no dirty test in
  // the loop; only the indeterminate state holds one back.
  const int boxes[] = {BoxState(IDC_BUSY_CHECK), BoxState(IDC_NO_ANSWER_CHECK),
                       BoxState(IDC_UNCONDITIONAL_CHECK)};
  const char* boxFields[] = {"FOBEnabled", "FONAEnabled", "FONEnabled"};

  for (const uint8_t* row : SelectedNodeRows()) {
    // Set when the change row is created here. If nothing is then put on it, the row is deleted
    // again so that no empty update goes out; a row that was there before stays, since it may
    // carry other changes.
    bool added = false;
    const uint8_t* change = GetChangeRecord(*changes, row, &added);
    if (change == nullptr) continue;
    bool changed = false;
    // 1.
    if (IsDirty(kGroupBit) && groupData != kMixedItemData)
      changed |= PutChangeInt<int16_t>(*changes, change, "NumberManipulationRuleTable",
                                       int16_t(groupData));
    // 2, 3.
    if (IsDirty(kNoAnswerBit) && noAnswer != kMixed)
      changed |= PutChangeText(*changes, change, "ForwardOnNoAnswerNumber", NumberPart(noAnswer));
    if (IsDirty(kBusyBit) && busy != kMixed)
      changed |= PutChangeText(*changes, change, "ForwardOnBusyNumber", NumberPart(busy));
    // 4.
    if (IsDirty(kUnconditionalBit) && unconditional != kMixed &&
        unconditional != CKernelData::RowText(nodes, row, "FollowOnNumber"))
      changed |= PutChangeText(*changes, change, "FollowOnNumber", NumberPart(unconditional));
    // 5.
    if (IsDirty(kRingBit) && ring != kMixed && m_ringTime >= 0)
      changed |= PutChangeInt<int16_t>(*changes, change, "NoAnswerTimeout", int16_t(m_ringTime));
    // 6. A box left indeterminate leaves each node's value.
    for (size_t b = 0; b < 3; ++b)
      if (boxes[b] != 2)
        changed |= PutChangeInt<uint8_t>(*changes, change, boxFields[b], uint8_t(boxes[b]));
    // 7.
    if (!changed && added) changes->DeleteByKey(KeyImageOf(*changes, row).data());
  }
}
