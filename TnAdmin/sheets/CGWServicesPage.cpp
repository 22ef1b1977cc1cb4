/*
 * Edits the gateway service group of the selected nodes and the rule and limits of their bandwidth
 * search, which live in two tables: the group in the node's own row, the rest in a rules row found
 * by the node's Number. FillFromNodeRecords merges the rows of all selected nodes into one
 * display, with special markers where they differ. The handlers then set dirty bits,
 * DoDataExchange checks the edited limits, and OnOK writes the changes for each node into the
 * sheet's change tables. The chosen rule also decides which of the two limits can be edited.
 */
#include "CGWServicesPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeFields.h"
#include "ChangeRows.h"
#include "DocumentHints.h"
#include "MultiValues.h"

#include "CDataExchange.h"
#include "DialogHelpers.h"
#include "data/CBaseData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include <iterator>

namespace {

constexpr int16_t kRulesTableId = 45;
constexpr int16_t kDedicatedTableId = 24;
// Shown in a limit edit when the nodes differ. OnOK also compares the group combo's text with it
// and leaves the groups alone on a match.
constexpr const char* kMixed = "N/A";
constexpr uint32_t kZoneLow = 0x4;
constexpr int kZoneHelp = 192;
constexpr int kDefaultHelp = 18;

using Page = CGWServicesPage;

const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "&Enhanced Gateway Dialing"},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Gateway Service Group:"},
    {.id = Page::IDC_GROUP, .kind = DlgKind::ComboDropList, .cx = 150, .style = DS_SAMEROW},
    {.id = IDC_STATIC,
     .kind = DlgKind::Static,
     .caption = "When a specific Bandwidth is requested, find services with:"},
    {.id = Page::IDC_EXACT,
     .kind = DlgKind::Radio,
     .caption = "Exact &same Bandwidth.",
     .style = DS_GROUP},
    {.id = Page::IDC_HIGHER, .kind = DlgKind::Radio, .caption = "Equal or &higher Bandwidth."},
    {.id = Page::IDC_LOWER, .kind = DlgKind::Radio, .caption = "Equal or &lower Bandwidth."},
    {.id = Page::IDC_HIGHER_THEN_LOWER,
     .kind = DlgKind::Radio,
     .caption = "Equal &or higher Bandwidth. If not found, lower Bandwidth."},
    {.id = Page::IDC_LOWER_THEN_HIGHER,
     .kind = DlgKind::Radio,
     .caption = "Equal o&r lower Bandwidth. If not found, higher Bandwidth."},
    {.id = Page::IDC_HIGHER_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "Limit &Bandwidth to"},
    {.id = Page::IDC_HIGHER_LIMIT,
     .kind = DlgKind::FilterEdit,
     .cx = 40,
     .style = DS_SAMEROW | DS_BORDER | DS_NUMBER,
     .allowedChars = "0123456789"},
    {.id = Page::IDC_HIGHER_SPIN,
     .kind = DlgKind::Spin,
     .cx = 10,
     .style = DS_SAMEROW,
     .limitMin = Page::kSpinMin,
     .limitMax = Page::kSpinMax},
    {.id = IDC_STATIC,
     .kind = DlgKind::Static,
     .caption = "Kbps more than requested.",
     .style = DS_SAMEROW},
    {.id = Page::IDC_LOWER_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "Limi&t Bandwidth to"},
    {.id = Page::IDC_LOWER_LIMIT,
     .kind = DlgKind::FilterEdit,
     .cx = 40,
     .style = DS_SAMEROW | DS_BORDER | DS_NUMBER,
     .allowedChars = "0123456789"},
    {.id = Page::IDC_LOWER_SPIN,
     .kind = DlgKind::Spin,
     .cx = 10,
     .style = DS_SAMEROW,
     .limitMin = Page::kSpinMin,
     .limitMax = Page::kSpinMax},
    {.id = IDC_STATIC,
     .kind = DlgKind::Static,
     .caption = "Kbps less than requested.",
     .style = DS_SAMEROW},
};

// Parallel to kRadioRules: the same index ties a button to its rule, so an entry added or moved in
// one array needs the same in the other.
const int kRadios[] = {Page::IDC_EXACT, Page::IDC_HIGHER, Page::IDC_LOWER,
                       Page::IDC_HIGHER_THEN_LOWER, Page::IDC_LOWER_THEN_HIGHER};
const int16_t kRadioRules[] = {Page::kRuleExact, Page::kRuleHigher, Page::kRuleLower,
                               Page::kRuleHigherThenLower, Page::kRuleLowerThenHigher};

// Only the exact rule and the opposite one-way rule close a side, so both two-step rules leave the
// higher and the lower limit open.
bool HigherAllowed(int rule) { return rule != Page::kRuleLower && rule != Page::kRuleExact; }
bool LowerAllowed(int rule) { return rule != Page::kRuleHigher && rule != Page::kRuleExact; }

// Ties a spin box to its buddy edit: a step writes the edit, a typed value moves the spin.
void BindBuddy(QSpinBox* spin, QLineEdit* edit) {
  if (spin == nullptr || edit == nullptr) return;
  spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  spin->setFixedWidth(18);
  QObject::connect(spin, &QSpinBox::valueChanged, edit, [edit](int value) {
    // Stops the echo: when the edit already shows the number there is nothing to write and no edit
    // to report.
    if (edit->text() == QString::number(value)) return;
    edit->setText(QString::number(value));
    // setText does not emit textEdited, so it is emitted by hand; otherwise a step of the arrows
    // would not set the dirty bit that OnInitDialog connects to this signal.
    emit edit->textEdited(edit->text());
  });
  QObject::connect(edit, &QLineEdit::textChanged, spin, [spin](const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    // An empty edit or the text for differing nodes is no number and leaves the spin box where it
    // was.
    if (!ok) return;
    // setValue clamps to the spin box's range. Without the blocker the clamped value would come
    // back through valueChanged and overwrite what the user is typing.
    const QSignalBlocker block(spin);
    spin->setValue(value);
  });
}

}  // namespace

const DialogTemplate& CGWServicesPage::Template() {
  static const DialogTemplate tpl = {.id = 1694,
                                     .caption = "Gateway Services",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 180,
                                     .items = kItems,
                                     .count = sizeof kItems / sizeof kItems[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

CGWServicesPage::CGWServicesPage() : CNodeBasePropertyPage(Template()) {
  // An update of a selected node's dedicated service or bandwidth rules refreshes the page.
  m_watchedTables.push_back(uint32_t(kDedicatedTableId));
  m_watchedTables.push_back(uint32_t(kRulesTableId));
}

int CGWServicesPage::RadioOfRule(int rule) {
  for (size_t i = 0; i < std::size(kRadioRules); ++i)
    if (kRadioRules[i] == rule) return kRadios[i];
  // 0 stands for no button: the fill then leaves all radios unchecked.
  return 0;
}

int16_t CGWServicesPage::RuleOfRadio(int id) {
  for (size_t i = 0; i < std::size(kRadios); ++i)
    if (kRadios[i] == id) return kRadioRules[i];
  return kRuleNone;
}

void CGWServicesPage::OnInitDialog() {
  m_higherSpin =
      SpinControl(Control<QSpinBox>(IDC_HIGHER_SPIN), Control<QLineEdit>(IDC_HIGHER_LIMIT));
  m_lowerSpin = SpinControl(Control<QSpinBox>(IDC_LOWER_SPIN), Control<QLineEdit>(IDC_LOWER_LIMIT));
  // The buddies are tied before the page is filled, and the dirty handlers below listen to
  // textEdited, which Qt emits for typing and BindBuddy for arrow steps, but not for a plain
  // setText.
  BindBuddy(m_higherSpin.Spin(), m_higherSpin.Buddy());
  BindBuddy(m_lowerSpin.Spin(), m_lowerSpin.Buddy());
  if (QComboBox* group = Control<QComboBox>(IDC_GROUP))
    connect(group, &QComboBox::activated, this, [this] { OnGroupChanged(); });
  for (size_t i = 0; i < std::size(kRadios); ++i)
    if (auto* radio = Control<QRadioButton>(kRadios[i])) {
      const int16_t rule = kRadioRules[i];
      // clicked, unlike toggled, is not emitted by setChecked, so filling the page does not count
      // as a change of the rule.
      connect(radio, &QRadioButton::clicked, this, [this, rule] { OnRule(rule); });
    }
  if (auto* box = Control<QCheckBox>(IDC_HIGHER_CHECK))
    connect(box, &QCheckBox::clicked, this, [this] { OnHigherLimitCheck(); });
  if (auto* box = Control<QCheckBox>(IDC_LOWER_CHECK))
    connect(box, &QCheckBox::clicked, this, [this] { OnLowerLimitCheck(); });
  if (auto* edit = m_higherSpin.Buddy())
    connect(edit, &QLineEdit::textEdited, this, [this] { SetDirty(kHigherBit); });
  if (auto* edit = m_lowerSpin.Buddy())
    connect(edit, &QLineEdit::textEdited, this, [this] { SetDirty(kLowerBit); });
  CNodeBasePropertyPage::OnInitDialog();
}

// Two conditions stack: the rule opens the check box, and the edit and its arrows need the box to
// be checked as well. An indeterminate box keeps them closed, so differing limits cannot be edited
// until the user checks the box.
void CGWServicesPage::SetSide(bool higher, bool on) {
  const int check = higher ? IDC_HIGHER_CHECK : IDC_LOWER_CHECK;
  const SpinControl& spin = higher ? m_higherSpin : m_lowerSpin;
  auto* box = Control<QCheckBox>(check);
  const bool checked = on && box && box->checkState() == Qt::Checked;
  ApplyToControl(box, on);
  ApplyToControl(spin.Buddy(), checked);
  ApplyToControl(spin.Spin(), checked);
}

void CGWServicesPage::OnGroupChanged() {
  QComboBox* combo = Control<QComboBox>(IDC_GROUP);
  // activated also fires when the user picks the current entry again; that is no change.
  if (combo == nullptr || combo->currentIndex() == m_groupIndex) return;
  RemoveMixedComboItem(combo);
  // Read after the removal, since taking an entry out can shift the indexes.
  m_groupIndex = combo->currentIndex();
  SetModified(true);
}

// Switches only what can be edited. The texts of the limits stay, and their dirty bits are not
// touched, so a change of rule alone stores no new limits.
void CGWServicesPage::OnRule(int16_t rule) {
  SetSide(true, HigherAllowed(rule));
  SetSide(false, LowerAllowed(rule));
  SetDirty(kRuleBit);
}

void CGWServicesPage::OnLimitCheck(bool higher) {
  const SpinControl& spin = higher ? m_higherSpin : m_lowerSpin;
  const int checked = GetCheck(Control<QCheckBox>(higher ? IDC_HIGHER_CHECK : IDC_LOWER_CHECK));
  ApplyToControl(spin.Buddy(), checked == 1);
  ApplyToControl(spin.Spin(), checked == 1);
  // Checking starts from the preset and drops the text shown before; any other state empties the
  // edit.
  SetText(spin.Buddy(), checked == 1 ? QString::number(kPreset) : QString());
  SetDirty(higher ? kHigherBit : kLowerBit);
}

void CGWServicesPage::OnHigherLimitCheck() { OnLimitCheck(true); }
void CGWServicesPage::OnLowerLimitCheck() { OnLimitCheck(false); }

void CGWServicesPage::FillFromNodeRecords(const std::vector<const uint8_t*>& rows) {
  CKernelData* server = GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  const CBaseData* rules = server ? server->GetTable(kRulesTableId) : nullptr;
  CFilling filling(*this);

  // 1. Merge.
  uint64_t kinds = 0;
  std::string group = kMultiNoneText;
  // kMultiNone means that no node has given a value yet. It differs from the marker for values
  // that disagree, and the steps below treat the two differently.
  int rule = kMultiNone, higher = kMultiNone, lower = kMultiNone;
  bool higherForbidden = false, lowerForbidden = false;
  const bool several = rows.size() > 1;
  for (const uint8_t* row : rows) {
    if (nodes == nullptr) break;
    kinds |= uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
    MergeMultiText(group, CKernelData::RowText(nodes, row, "FXOHuntingGroup"), several, false);
    const uint8_t* ruleRow =
        rules ? server->FindRecord(CKernelData::RowTextView(nodes, row, "Number"), kRulesTableId)
              : nullptr;
    // Such a node still counts for the group and the help topic, but adds nothing to the rule and
    // the limits.
    if (ruleRow == nullptr) continue;
    const int nodeRule = int(int16_t(CKernelData::RowInt(rules, ruleRow, "BWSearchRule")));
    MergeMultiValue(rule, nodeRule);
    // Collected per node because a mixed rule no longer tells which rules went into it.
    if (!LowerAllowed(nodeRule)) lowerForbidden = true;
    if (!HigherAllowed(nodeRule)) higherForbidden = true;
    // The cast brings the column back to its signed width, so a stored -1 compares equal to the -1
    // tested below.
    MergeMultiValue(higher,
                    int(int32_t(CKernelData::RowInt(rules, ruleRow, "HigherBWDeltaLimit"))));
    MergeMultiValue(lower, int(int32_t(CKernelData::RowInt(rules, ruleRow, "LowerBWDeltaLimit"))));
  }
  if (group == kMultiNoneText) group.clear();

  // 2. The rule, the limits and their boxes.
  const int radio = IsMultiMarker(rule) ? 0 : RadioOfRule(rule);
  for (int id : kRadios)
    if (auto* button = Control<QRadioButton>(id)) {
      const QSignalBlocker block(button);
      // An exclusive button cannot be unchecked by itself. Without this the old choice would stay
      // checked when radio is 0, as it is when the nodes' rules differ.
      button->setAutoExclusive(false);
      button->setChecked(id == radio);
      button->setAutoExclusive(true);
    }
  struct Side {
    bool higher;
    int limit;
    bool forbidden;
  };
  for (const Side& side :
       {Side{true, higher, higherForbidden}, Side{false, lower, lowerForbidden}}) {
    const SpinControl& spin = side.higher ? m_higherSpin : m_lowerSpin;
    auto* box = Control<QCheckBox>(side.higher ? IDC_HIGHER_CHECK : IDC_LOWER_CHECK);
    // A limit of 64 on all nodes shows 64 with the box checked; -1, or no rules row at all, gives
    // an empty edit with the box off.
    if (side.limit == kMultiMixed)
      SetText(spin.Buddy(), QString::fromLatin1(kMixed));
    else if (side.limit == -1 || side.limit == kMultiNone)
      SetText(spin.Buddy(), QString());
    else
      SetIntText(spin.Buddy(), side.limit);
    // A limit set on every node checks the box; one differing leaves it indeterminate.
    SetCheck(box, side.limit == kMultiMixed                                           ? kMultiMixed
                  : (side.limit > 0 || (side.limit < -1 && side.limit != kMultiNone)) ? 1
                                                                                      : 0);
    // With differing rules a side is open only if no node's rule forbids it: for one node on
    // "higher" and one on "lower, then higher", the higher side is open and the lower one closed.
    // When no rules row was found, both sides are open as long as a node is selected.
    const bool on = rule == kMultiMixed  ? !side.forbidden
                    : rule == kMultiNone ? !rows.empty()
                                         : (side.higher ? HigherAllowed(rule) : LowerAllowed(rule));
    // Comes after SetCheck, because SetSide reads the state of the box to decide on the edit and
    // its arrows.
    SetSide(side.higher, on);
  }

  // 3.
  if (QComboBox* combo = Control<QComboBox>(IDC_GROUP)) {
    FillGatewayServiceGroupCombo(combo, group);
    // The index OnGroupChanged compares with; it has to follow every refill of the combo.
    m_groupIndex = combo->currentIndex();
  }
  // The masks were combined with OR, so one node with any other bit is enough for the default
  // topic: 0x4 and 0x2 give 0x6.
  m_nIDHelp = kinds == kZoneLow ? kZoneHelp : kDefaultHelp;
}

int16_t CGWServicesPage::CheckedRule() {
  for (int id : kRadios)
    if (auto* radio = Control<QRadioButton>(id); radio && radio->isChecked())
      return RuleOfRadio(id);
  // Reached when the nodes' rules differ and the user picked none. OnOK writes the rule only with
  // its dirty bit set, so this value does not replace the stored rules then.
  return kRuleNone;
}

void CGWServicesPage::DoDataExchange(CDataExchange& dx) {
  // Only the saving direction does anything here, as the controls are loaded by
  // FillFromNodeRecords.
  if (!dx.m_bSaveAndValidate) return;
  struct Side {
    int bit;
    const SpinControl& spin;
    int id;
  };
  for (const Side& side : {Side{kHigherBit, m_higherSpin, IDC_HIGHER_LIMIT},
                           Side{kLowerBit, m_lowerSpin, IDC_LOWER_LIMIT}}) {
    QLineEdit* edit = side.spin.Buddy();
    // A limit the user did not touch, or one closed by its box or the rule, is not checked; an
    // edit emptied by unchecking its box would otherwise be held to the minimum.
    if (!IsDirty(side.bit) || edit == nullptr || !edit->isEnabled() || edit->isReadOnly()) continue;
    dx.PrepareCtrl(side.id);
    // The buddy is read as a long: a long run of digits is refused, never cut to 32 bits.
    DDV_MinMaxInt(dx, GetSpinBuddyInt(side.spin), kSpinMin, kLimitMax);
  }
}

void CGWServicesPage::OnOK() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return;
  std::string group;
  GetComboText(Control<QComboBox>(IDC_GROUP), group);
  const std::vector<const uint8_t*> rows = SelectedNodeRows();
  std::vector<const uint8_t*> ruleRows;
  // The loop below pairs rows[i] with ruleRows[i], so both lists have to follow the order of the
  // selection; the size test only catches a missing row.
  server->GetRecordsByKeys(m_sheet->m_selection.Keys(), kRulesTableId, ruleRows);
  // A node without its rules row would get half a change: nothing is stored then.
  if (rows.size() != ruleRows.size()) return;
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  CBaseData* nodeChanges = GetChangeTable(m_sheet->GetUpdates(), kNodeBaseTableId);
  CBaseData* ruleChanges = GetChangeTable(m_sheet->GetUpdates(), kRulesTableId);
  if (nodes == nullptr || nodeChanges == nullptr || ruleChanges == nullptr) return;
  const int16_t rule = CheckedRule();
  auto limit = [](const SpinControl& spin) {
    const long value = GetSpinBuddyInt(spin);
    // 0 is stored as -1, the value that the fill shows as an empty edit with its box off.
    return value == 0 ? int32_t(-1) : int32_t(value);
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    // 1.
    bool added = false;
    // added tells whether this call made the change record or found one already there.
    const uint8_t* change = GetChangeRecord(*nodeChanges, rows[i], &added);
    bool changed = false;
    if (change && group != kMixed)
      changed = PutChangeText(*nodeChanges, change, "FXOHuntingGroup", group);
    // A record made here without a change is taken out again, so that the node is not sent as
    // modified; one that existed before stays, since it may hold other changes.
    if (change && !changed && added)
      nodeChanges->DeleteByKey(KeyImageOf(*nodeChanges, rows[i]).data());
    // 2.
    added = false;
    change = GetChangeRecord(*ruleChanges, ruleRows[i], &added);
    if (change == nullptr) continue;
    changed = false;
    if (IsDirty(kRuleBit))
      changed |= PutChangeInt<int16_t>(*ruleChanges, change, "BWSearchRule", rule);
    // The two search orders are written on every save, whatever the dirty bits say. If they differ
    // from the stored ones, that alone keeps the change record.
    changed |= PutChangeInt<int16_t>(*ruleChanges, change, "HigherBWSearchOrder", 0);
    changed |= PutChangeInt<int16_t>(*ruleChanges, change, "LowerBWSearchOrder", 1);
    if (IsDirty(kHigherBit))
      changed |=
          PutChangeInt<int32_t>(*ruleChanges, change, "HigherBWDeltaLimit", limit(m_higherSpin));
    if (IsDirty(kLowerBit))
      changed |=
          PutChangeInt<int32_t>(*ruleChanges, change, "LowerBWDeltaLimit", limit(m_lowerSpin));
    if (!changed && added) ruleChanges->DeleteByKey(KeyImageOf(*ruleChanges, ruleRows[i]).data());
  }
}

bool CGWServicesPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodeBasePropertyPage::OnServerNotify(hint, object);
  // Only updates that are already in the database, from a server with selected nodes, can lead to
  // the extra refresh.
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object))
    return result;
  const CBaseData* nodes = object->GetLastMessage().FindTableById(kNodeBaseTableId);
  // The mask has to equal this single bit; a row with further bits does not match. The cast comes
  // before the shift because shifting a 32-bit value by 32 is undefined.
  for (int r = 0; nodes && r < nodes->GetRecordCount(); ++r)
    if (uint64_t(CKernelData::RowInt(nodes, nodes->GetRecord(r), "NodeTypeMask")) ==
        (uint64_t(0x2) << 32)) {
      // The group list changed.
      Refresh();
      // One refresh covers the whole message, however many such rows it holds.
      break;
    }
  return result;
}
