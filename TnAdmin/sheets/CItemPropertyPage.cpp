/*
 * Common behaviour of the property pages: it fills controls, tracks which ones the user changed
 * and stores those into change rows. OnInitDialog fills through UpdateData(false) and Refresh;
 * later edits reach OnUserChange, which sets a dirty bit unless the page is filling itself.
 * Leaving the page or finishing the wizard runs UpdateData(true), so that the data is checked
 * before ApplyPage leads to OnOK, and the Store methods then write only dirty fields. The change
 * sets live in the sheet, which also sends them. Values that differ between rows appear as a mixed
 * marker, which is not stored.
 */
#include "CItemPropertyPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "CNodeSelection.h"
#include "ChangeRows.h"
#include "ComboItemData.h"
#include "ComboItems.h"
#include "ControlRuleWidgets.h"
#include "DocumentHints.h"
#include "PageSettings.h"

#include "CDataExchange.h"
#include "CDialogBuilder.h"
#include "CThreeStateCheckBox.h"
#include "CXRIPEdit.h"
#include "PlainText.h"
#include "link/CAdminKernelConnection.h"
#include "trace/DebugTrace.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextEdit>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr unsigned kCreateFailedId = 1041;
// Not owned by the pages. While it is null, WriteSetting drops the value and ReadSettingInt gives
// the default.
IPageSettings* g_settings = nullptr;

// Yields 0 for a null widget and for one without a numeric controlId property, so such widgets
// share the entry 0 in the maps keyed by control id.
int ControlId(const QWidget* control) {
  bool ok = false;
  const int id = control ? control->property("controlId").toInt(&ok) : 0;
  return ok ? id : 0;
}

QString IntText(int value) {
  return IsMultiMarker(value) ? QString::fromLatin1(kMultiMixedText) : QString::number(value);
}

// Writes a text into a field of `width` bytes: at most width - 1 bytes and the rest zero.
void CopyIntoField(const std::string& text, char* field, size_t width) {
  if (field == nullptr || width == 0) return;
  const size_t n = std::min(text.size(), width - 1);
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
}

// strnlen keeps the read inside the field: one filled to its full width has no closing zero.
std::string FieldText(const char* field, size_t width) {
  return std::string(field, strnlen(field, width));
}

// "N/A" stands for rows that differ: it is never a value; an equal text is no change.
void StoreFieldText(const std::string& text, char* field, size_t width, bool& changed) {
  if (text == kMultiMixedText || text == FieldText(field, width)) return;
  changed = true;
  CopyIntoField(text, field, width);
}

// An address as the IP edit gives it: blanks removed, each of four numbers without leading
// zeros.
std::string NormalisedAddress(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char(' '));
  const QStringList parts = plain.split(QLatin1Char('.'));
  if (parts.size() != 4) return plain.toStdString();
  QStringList numbers;
  for (const QString& part : parts) {
    bool ok = false;
    const int value = part.toInt(&ok);
    if (!ok || part.isEmpty()) return plain.toStdString();
    numbers << QString::number(value);
  }
  return numbers.join(QLatin1Char('.')).toStdString();
}

}  // namespace

IPageSettings* SetPageSettings(IPageSettings* settings) {
  IPageSettings* previous = g_settings;
  g_settings = settings;
  return previous;
}

IPageSettings* GetPageSettings() { return g_settings; }

CItemPropertyPage::CItemPropertyPage(const DialogTemplate& tpl, QWidget* parent)
    : CQtPropertyPage(tpl, QString::fromUtf8(tpl.caption ? tpl.caption : ""), parent) {}

CItemPropertyPage::~CItemPropertyPage() = default;

bool CItemPropertyPage::IsWizard() const { return m_sheet && m_sheet->IsNewItemMode(); }

// ---------------------------------------------------------------------------------------
// Framework operations

bool CItemPropertyPage::OnApply() {
  if (m_sheet) return m_sheet->PageApply(*this);
  // Without a sheet, a page below level 3 stores nothing and reports success; at level 3 a refused
  // or invalid apply counts as failure.
  return m_adminLevel < 3 || RunApply() == PageApplyResult::Applied;
}

PageApplyResult CItemPropertyPage::RunApply() {
  try {
    return OnPageApply() ? PageApplyResult::Applied : PageApplyResult::Refused;
  } catch (const CDataExchangeFailure&) {
    // The check showed its message; the apply stops here.
    return PageApplyResult::Invalid;
  }
}

bool CItemPropertyPage::OnPageApply() {
  OnOK();
  return true;
}

// A bad value is reported by an exception that ends DoDataExchange at that field; fields exchanged
// before it keep their new values. The filling guard is there so that controls written by the
// exchange set no dirty bits.
bool CItemPropertyPage::UpdateData(bool saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    CFilling filling(*this);
    DoDataExchange(dx);
  } catch (const CDataExchangeFailure&) {
    return false;
  }
  return true;
}

// Members go to the controls first and Refresh comes last, so what it shows and disables stands.
// The combos are hooked through activated, which fires on user choices only; selections made by
// code do not reach OnComboSelChange.
void CItemPropertyPage::OnInitDialog() {
  for (QWidget* control : ControlsInOrder()) {
    if (auto* combo = qobject_cast<QComboBox*>(control))
      connect(combo, &QComboBox::activated, this, [this, combo] { OnComboSelChange(combo); });
  }
  UpdateData(false);
  Refresh();
}

void CItemPropertyPage::OnSetActive() {
  if (IsWizard()) m_sheet->UpdateWizardButtons();
}

// Decides whether the page may be left. A page being removed, or one left by the wizard's Back,
// goes unchecked; otherwise the data must pass, and in a wizard the page is also stored right
// away.
bool CItemPropertyPage::OnKillActive() {
  if (m_removing) return true;
  if (m_back) {
    // The flag counts for one leave only; left set, it would let a later forward step skip the
    // check.
    m_back = false;
    return true;
  }
  if (!UpdateData(true)) return false;
  if (IsWizard()) return ApplyPage();
  return true;
}

void CItemPropertyPage::OnWizardBack() { m_back = true; }

// Check, store and send run in this order, each only if the one before succeeded. Held messages
// are replayed after the save; a failure returns false and leaves them held.
bool CItemPropertyPage::OnWizardFinish() {
  if (!UpdateData(true) || !ApplyPage() || !SaveChangesToServer()) return false;
  if (m_sheet && m_sheet->replayHeldMessages) m_sheet->replayHeldMessages();
  return true;
}

void CItemPropertyPage::OnComboSelChange(QComboBox* combo) {
  const int mixed = FindMixedComboItem(combo);
  if (mixed >= 0 && mixed != combo->currentIndex()) {
    // Removing an entry above the current one shifts the index, and the combo would signal that as
    // a change.
    const QSignalBlocker block(combo);
    combo->removeItem(mixed);
  }
}

// ---------------------------------------------------------------------------------------
// Control rules

bool CItemPropertyPage::ApplyToControl(QWidget* control, bool enable) {
  if (control == nullptr) return false;
  // The enable flag is only what the caller asks for; the rule decides. A control with no entry,
  // or with a null one, falls back to the page's default rule.
  auto it = m_controlRules.find(ControlId(control));
  CControlApplicability* rule =
      it != m_controlRules.end() && it->second ? it->second : &m_defaultRule;
  return ApplyControlRule(*rule, *this, control, enable);
}

bool CItemPropertyPage::ApplyToControlForSelection(QWidget* control,
                                                   const std::vector<const uint8_t*>& rows) {
  return ApplyToControl(control, !rows.empty());
}

void CItemPropertyPage::ApplyToAllControlsForSelection(const std::vector<const uint8_t*>& rows) {
  ApplyToAllControls(!rows.empty());
}

void CItemPropertyPage::ApplyToAllControls(bool enable) {
  for (QWidget* control : ControlsInOrder()) ApplyToControl(control, enable);
}

void CItemPropertyPage::ApplyToControlRangeForSelection(int firstId, int lastId,
                                                        const std::vector<const uint8_t*>& rows) {
  ApplyToControlRangeByWnd(control(firstId), control(lastId), !rows.empty());
}

void CItemPropertyPage::ApplyToControlRangeByWnd(QWidget* first, QWidget* last, bool enable) {
  if (first == nullptr || last == nullptr) return;
  ApplyToControlRange(ControlId(first), ControlId(last), enable, nullptr);
}

void CItemPropertyPage::ApplyToControlRange(int firstId, int lastId, bool enable, int* cache) {
  // The cache holds the state applied last, as 0 or 1, and spares the walk when nothing changed.
  // Starting it at -1 matches neither, so the first call goes through. With a null cache the range
  // is walked on each call.
  if (cache) {
    if (*cache == int(enable)) return;
    *cache = int(enable);
  }
  for (QWidget* control : CDialogBuilder::ControlRangeThrough(this, firstId, lastId))
    ApplyToControl(control, enable);
}

// Replaces an earlier rule, while SetApplicabilityForAll uses emplace and fills in only ids
// without an entry, so a control's own rule wins whichever call comes first. The map holds bare
// pointers that the page does not delete: a rule has to live as long as the page uses it.
void CItemPropertyPage::SetControlApplicability(int id, CControlApplicability* rule) {
  m_controlRules[id] = rule;
}

void CItemPropertyPage::SetApplicabilityForAll(CControlApplicability* rule) {
  for (QWidget* control : ControlsInOrder()) m_controlRules.emplace(ControlId(control), rule);
}

std::vector<QWidget*> CItemPropertyPage::ControlsInOrder() {
  return CDialogBuilder::Controls(this);
}

// ---------------------------------------------------------------------------------------
// Own operations

void CItemPropertyPage::Refresh() {
  if (m_adminLevel < 3) ApplyToAllControls(false);
}

bool CItemPropertyPage::OnServerNotify(int hint, CKernelData* object) {
  bool result = false;
  for (auto& [id, rule] : m_controlRules)
    if (rule) result = rule->OnNotify(*this, hint, object);
  if (hint != HINT_DB_AFTER) return result;
  if (m_sheet && object && m_sheet->IsSelectedServer(object) && object->FindAdminInLastMessage()) {
    // IsApplicable can also renew m_adminLevel, so it must run before the level is read. A page
    // that no longer applies is only marked through m_remove; one at level 2 stays but turns read
    // only.
    const bool applicable = IsApplicable(m_sheet->m_selection);
    if (!applicable)
      m_remove = true;
    else if (m_adminLevel == 2)
      ApplyToAllControls(false);
    return applicable;
  }
  return result;
}

bool CItemPropertyPage::IsApplicable(const CNodeSelection&) {
  m_adminLevel = 3;
  return true;
}

bool CItemPropertyPage::GetPageTitle(std::string* title) {
  if (title == nullptr) return false;
  *title = Title().toStdString();
  return false;
}

const CNodeSelection* CItemPropertyPage::GetSheetSelection() {
  return m_sheet ? &m_sheet->m_selection : nullptr;
}

// A server set on the page wins whatever the index. Otherwise the selection supplies it; an index
// out of range or a page without a sheet gives null, which callers must expect.
CKernelData* CItemPropertyPage::GetServer(int index) {
  if (m_server) return m_server;
  if (m_sheet && index >= 0 && index < m_sheet->m_selection.GetCount())
    return m_sheet->m_selection.GetServer(index);
  return nullptr;
}

void CItemPropertyPage::OnChangesSaved() {
  if (m_sheet) m_sheet->ShowPendingWarnings();
  m_dirtyMask = 0;
}

bool CItemPropertyPage::CreateNewNodes(CDatabaseMsg& tables) {
  CKernelData* server = GetServer(0);
  if (server == nullptr) return false;
  IChangeSender& sender = m_sheet ? m_sheet->ChangeSender() : DefaultChangeSender();
  if (sender.SendDBMessage(*server, tables, DB_CREATENEW, kCreateFailedId)) return true;
  dbg_PrintModule(TRC_DBOUT, DBG_ERROR, "Failed to create nodes in server database");
  return false;
}

// Level 1 gives no page, level 2 a page whose controls Refresh disables, and level 3 an editable
// one. An empty selection returns early and leaves m_adminLevel as it was.
bool CItemPropertyPage::ComputeAdminLevel(const CNodeSelection& selection) {
  if (selection.IsEmpty()) return false;
  m_adminLevel = uint8_t(SelectionAdminLevel(selection));
  return m_adminLevel > 1;
}

// A selection that spans two servers gets level 0, which ComputeAdminLevel rejects, so a page
// relying on it works on one server at a time.
int CItemPropertyPage::SelectionAdminLevel(const CNodeSelection& selection) {
  if (selection.IsEmpty()) return 0;
  const CKernelData* first = selection.GetServer(0);
  if (first == nullptr) return 0;
  for (const CKernelData* server : selection.Servers())
    if (server != first) return 0;
  return first->GetAdminLevel();
}

CBaseData* CItemPropertyPage::GetChangeTable(CDatabaseMsg& set, int16_t tableId) {
  return ::GetChangeTable(set, tableId, GetServer(0));
}

const uint8_t* CItemPropertyPage::GetChangeRecord(CBaseData& changeTable, const uint8_t* serverRow,
                                                  bool* added) {
  return ::GetChangeRecord(changeTable, serverRow, added);
}

bool CItemPropertyPage::ApplyPage() {
  if (m_sheet == nullptr) return RunApply() == PageApplyResult::Applied && CanApply();
  // OnOK writes into the sheet's sets before CanApply can judge the result, so copies are taken
  // first. If CanApply refuses, they go back, and what the sets held before this page's apply is
  // kept.
  CDatabaseMsg updates, additions, deletions;
  updates.Assign(m_sheet->GetUpdates());
  additions.Assign(m_sheet->GetAdditions());
  deletions.Assign(m_sheet->GetDeletions());
  if (RunApply() != PageApplyResult::Applied) return false;
  if (CanApply()) return true;
  m_sheet->GetUpdates().Assign(updates);
  m_sheet->GetAdditions().Assign(additions);
  m_sheet->GetDeletions().Assign(deletions);
  return false;
}

bool CItemPropertyPage::SaveChangesToServer() {
  return m_sheet && m_sheet->SaveChangesToServer(*this);
}

bool CItemPropertyPage::SendChangeSet(CDatabaseMsg& set, int16_t action) {
  return m_sheet && m_sheet->SendChangeSet(set, action, GetServer(0));
}

// ---------------------------------------------------------------------------------------
// Setting controls

void CItemPropertyPage::SetCheck(QCheckBox* box, int value) {
  if (box == nullptr) return;
  CFilling filling(*this);
  if (value == kMultiMixed) {
    // Indeterminate until the user's first click, which leaves checked or unchecked only
    // (a three-state box does that itself).
    box->setTristate(true);
    box->setCheckState(Qt::PartiallyChecked);
    // A box can come here many times, once per fill; the property makes sure that the click
    // handler is connected only once.
    if (!qobject_cast<CThreeStateCheckBox*>(box) && !box->property("tristateHooked").toBool()) {
      box->setProperty("tristateHooked", true);
      connect(box, &QAbstractButton::clicked, box, [box] {
        if (box->checkState() != Qt::PartiallyChecked) box->setTristate(false);
      });
    }
    return;
  }
  if (!qobject_cast<CThreeStateCheckBox*>(box)) box->setTristate(false);
  box->setCheckState(value == kMultiNone || value == 0 ? Qt::Unchecked : Qt::Checked);
}

void CItemPropertyPage::SetCheckWithText(QWidget* companion, QCheckBox* box, int value,
                                         bool showAlways) {
  // The number doubles as the switch: 30 shows "30" and checks the box, while 0 unchecks it and
  // leaves the companion empty unless showAlways asks for "0". The companion is enabled last, from
  // the box as just set, and a mixed box disables it.
  if (value >= 1) {
    SetText(companion, QString::number(value));
    SetCheck(box, 1);
  } else {
    SetText(companion, showAlways ? IntText(value) : QString());
    SetCheck(box, value == kMultiMixed ? kMultiMixed : 0);
  }
  ApplyToControl(companion, box && box->checkState() == Qt::Checked);
}

void CItemPropertyPage::ApplyCheckToControls(QWidget* control, QCheckBox* box, QWidget* second) {
  const bool checked = box && box->checkState() == Qt::Checked;
  ApplyToControl(control, checked);
  if (second) ApplyToControl(second, checked);
}

void CItemPropertyPage::CheckRadio(int firstId, int lastId, int index) {
  CFilling filling(*this);
  std::vector<QRadioButton*> buttons;
  // The index is the distance from firstId, so the ids must be consecutive: with firstId 100,
  // index 2 checks 102. Ids without a radio button are skipped, and a marker leaves the whole
  // range unchecked.
  for (int id = firstId; id <= lastId; ++id)
    if (auto* radio = Control<QRadioButton>(id)) buttons.push_back(radio);
  for (QRadioButton* radio : buttons) {
    // An exclusive group keeps one button checked: clear it around the change.
    QButtonGroup* group = radio->group();
    const bool exclusive = group && group->exclusive();
    if (group) group->setExclusive(false);
    radio->setChecked(!IsMultiMarker(index) && ControlId(radio) == firstId + index);
    if (group) group->setExclusive(exclusive);
  }
}

// The address edit is tried first so that it is filled through its own SetAddress. A spin box
// cannot show the mixed text: toInt gives 0, which the box clamps to its range.
void CItemPropertyPage::SetText(QWidget* control, const QString& text) {
  if (control == nullptr) return;
  CFilling filling(*this);
  if (auto* address = qobject_cast<CXRIPEdit*>(control)) {
    // The mask takes addresses only: anything else (rows that differ) leaves it empty.
    if (!address->SetAddress(text.toStdString())) address->clear();
  } else if (auto* edit = qobject_cast<QLineEdit*>(control))
    edit->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(control))
    SetPlainLabelText(label, text);  // values (names from the server) show as typed
  else if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(PlainMnemonicText(text));
  else if (auto* combo = qobject_cast<QComboBox*>(control))
    combo->setEditText(text);
  else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
    plain->setPlainText(text);
  else if (auto* rich = qobject_cast<QTextEdit*>(control))
    rich->setPlainText(text);
  else if (auto* spin = qobject_cast<QSpinBox*>(control))
    spin->setValue(text.toInt());
  else
    control->setWindowTitle(text);
}

void CItemPropertyPage::SetIntText(QWidget* control, int value) {
  SetText(control, IntText(value));
}

// Counterpart of SetText. In buttons and in labels with a buddy a single ampersand marks the
// access key, so literal ones stand doubled there and are folded back before the text is compared
// or stored.
QString CItemPropertyPage::ControlText(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* label = qobject_cast<const QLabel*>(control))
    return label->buddy() ? UndoubledAmpersands(label->text()) : label->text();
  if (auto* combo = qobject_cast<const QComboBox*>(control)) return combo->currentText();
  if (auto* button = qobject_cast<const QAbstractButton*>(control))
    return UndoubledAmpersands(button->text());
  if (auto* plain = qobject_cast<const QPlainTextEdit*>(control)) return plain->toPlainText();
  if (auto* rich = qobject_cast<const QTextEdit*>(control)) return rich->toPlainText();
  if (auto* spin = qobject_cast<const QSpinBox*>(control)) return spin->text();
  return control ? control->windowTitle() : QString();
}

void CItemPropertyPage::SelectComboByData(QComboBox* combo, int value) {
  if (combo == nullptr || combo->count() == 0) return;
  CFilling filling(*this);
  const QSignalBlocker block(combo);
  const int mixed = FindMixedComboItem(combo);
  // A leftover mixed entry goes before the search, since removing it later could shift the index
  // found.
  if (mixed >= 0 && mixed != combo->currentIndex()) combo->removeItem(mixed);
  const int found = FindComboItemByData(combo, value);
  if (found >= 0) {
    combo->setCurrentIndex(found);
    return;
  }
  // No entry holds the value: with data 1 and 2 and value 7, the combo shows the mixed text,
  // reusing its entry or inserting one at the top.
  int item = FindMixedComboItem(combo);
  if (item < 0) {
    combo->insertItem(0, QString::fromLatin1(kMultiMixedText), kMixedItemData);
    item = 0;
  }
  combo->setCurrentIndex(item);
}

void CItemPropertyPage::SelectListByData(QListWidget* list, int value) {
  if (list == nullptr || list->count() == 0) return;
  CFilling filling(*this);
  const QSignalBlocker block(list);
  const int mixed = FindMixedListItem(list);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  if (mixed >= 0 && mixed != list->currentRow()) delete list->takeItem(mixed);
  int found = -1;
  for (int i = 0; i < list->count(); ++i) {
    const long long data = GetItemData(list, i);
    if (data == -1) break;
    if (data == value) found = i;  // the last holding the value
  }
  if (found < 0) {
    found = FindMixedListItem(list);
    if (found < 0) {
      auto* item = new QListWidgetItem(QString::fromLatin1(kMultiMixedText));
      item->setData(Qt::UserRole, kMixedItemData);
      list->insertItem(0, item);
      found = 0;
    }
  }
  list->setCurrentRow(found);
}

void CItemPropertyPage::SetSliderValue(QSlider* slider, QLabel* label, int value,
                                       int mixedTickFrequency, int tickFrequency) {
  if (slider == nullptr) return;
  CFilling filling(*this);
  if (!IsMultiMarker(value)) {
    slider->setValue(value);
    slider->setTickInterval(tickFrequency);
    slider->update();
  } else {
    // tickInterval is 0 unless set, and the division needs at least 1.
    const int interval = std::max(1, slider->tickInterval());
    // Only a slider of more than two steps is reset for a mixed value: 0 to 10 by 1 goes to 0
    // without ticks, 0 to 2 by 1 stays where it was.
    if ((slider->maximum() - slider->minimum()) / interval > 2) {
      slider->setValue(0);
      slider->setTickInterval(mixedTickFrequency);
      slider->setTickPosition(QSlider::NoTicks);
    }
  }
  if (label == nullptr) return;
  label->setText(IntText(value));
  // The style knows where the handle is drawn, so the label can follow it. The handle's rectangle
  // is relative to the slider while move() counts from the parent, hence the added slider->x();
  // slider and label need the same parent.
  QStyleOptionSlider option;
  option.initFrom(slider);
  option.orientation = slider->orientation();
  option.minimum = slider->minimum();
  option.maximum = slider->maximum();
  option.sliderPosition = slider->value();
  option.sliderValue = slider->value();
  const QRect thumb =
      slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
  label->move(slider->x() + thumb.left(), slider->y() - thumb.top() - 3);
}

void CItemPropertyPage::OnSliderScroll(QSlider* slider, QLabel* label, int mixedTickFrequency,
                                       int tickFrequency) {
  if (slider) SetSliderValue(slider, label, slider->value(), mixedTickFrequency, tickFrequency);
}

// ---------------------------------------------------------------------------------------
// Reading and storing controls

int CItemPropertyPage::GetCheck(QCheckBox* box) {
  if (box == nullptr) return 0;
  if (box->checkState() == Qt::PartiallyChecked) {
    // Reading a mixed box also settles it as unchecked. A StoreCheck after that would store 0 for
    // a dirty box, so a page that wants to keep differing rows has to store first.
    CFilling filling(*this);
    box->setCheckState(Qt::Unchecked);
    if (!qobject_cast<CThreeStateCheckBox*>(box)) box->setTristate(false);
    return 0;
  }
  return box->checkState() == Qt::Checked ? 1 : 0;
}

int CItemPropertyPage::GetComboData(QComboBox* combo) {
  if (combo == nullptr || combo->currentIndex() < 0) return kMultiNone;
  return int(GetItemData(combo, combo->currentIndex()));
}

int CItemPropertyPage::GetComboChange(QComboBox* combo, int& selected) {
  const int mixed = FindMixedComboItem(combo);
  // With the mixed entry current, selected keeps the caller's value. The index counts that entry
  // too, so its place is returned for the caller to allow for it.
  if (combo && combo->currentIndex() != mixed) selected = combo->currentIndex();
  return mixed;
}

bool CItemPropertyPage::StoreCheck(int bit, QCheckBox* box, uint8_t& field, bool& changed) {
  bool truth = field != 0;
  // An indeterminate box leaves every row's own value.
  if (IsDirty(bit) && box && box->checkState() != Qt::PartiallyChecked) {
    const bool checked = box->checkState() == Qt::Checked;
    if (checked != truth) {
      changed = true;
      truth = checked;
    }
  }
  // The field is brought to 0 or 1 even when nothing was edited: a 5 becomes 1, without setting
  // changed.
  field = truth ? 1 : 0;
  return truth;
}

void CItemPropertyPage::StoreText(int bit, QWidget* control, char* field, size_t width,
                                  bool& changed) {
  if (!IsDirty(bit) || control == nullptr || field == nullptr) return;
  StoreFieldText(ControlText(control).toStdString(), field, width, changed);
}

void CItemPropertyPage::StoreIPText(int bit, QWidget* edit, char* field, size_t width,
                                    bool& changed) {
  if (!IsDirty(bit) || edit == nullptr || field == nullptr) return;
  std::string text;
  if (auto* address = qobject_cast<CXRIPEdit*>(edit)) {
    // An address the edit does not take is no value to store.
    if (!address->GetAddress(text)) return;
  } else {
    text = NormalisedAddress(ControlText(edit));
  }
  StoreFieldText(text, field, width, changed);
}

namespace {
struct RowField {
  int index = -1;
  const uint8_t* at = nullptr;
  size_t width = 0;
};
// Gives an empty RowField for a null row or an unknown name; callers test its pointer before
// touching the field.
RowField FieldOf(const CBaseData& table, const uint8_t* row, const char* name) {
  const int index = table.GetFieldIndex(name);
  if (row == nullptr || index < 0) return {};
  return {index, row + table.GetFieldOffset(index), table.GetFieldSizeByIndex(index)};
}
// Runs a text store on a copy of the row's field and writes the copy back when it changed.
template <class Store>
void StoreRowText(CBaseData& table, const uint8_t* row, const char* name, bool& changed,
                  Store store) {
  const RowField field = FieldOf(table, row, name);
  if (field.at == nullptr) return;
  std::vector<char> text(field.at, field.at + field.width);
  // Kept apart from changed, which may already be true from an earlier field and would then force
  // a write here.
  bool changedHere = false;
  store(text.data(), field.width, changedHere);
  if (!changedHere) return;
  changed = true;
  table.SetFieldOfRecord(row, field.index, text.data(), field.width);
}
}  // namespace

// The change row's field is worked on as a copy and written back through its table.

bool CItemPropertyPage::StoreCheck(int bit, QCheckBox* box, CBaseData& table, const uint8_t* row,
                                   const char* name, bool& changed) {
  const RowField field = FieldOf(table, row, name);
  if (field.at == nullptr) return false;
  uint8_t value = 0;
  // The field may be wider than a byte and is true if any of its bytes is set: with no edit, 00 01
  // gives 1 and is written back as 01 00.
  for (size_t i = 0; i < field.width; ++i) value |= field.at[i];
  const bool truth = StoreCheck(bit, box, value, changed);
  std::vector<uint8_t> stored(std::max<size_t>(field.width, 1), 0);
  stored[0] = truth ? 1 : 0;
  table.SetFieldOfRecord(row, field.index, stored.data(), field.width);
  return truth;
}

void CItemPropertyPage::StoreText(int bit, QWidget* control, CBaseData& table, const uint8_t* row,
                                  const char* name, bool& changed) {
  StoreRowText(table, row, name, changed, [&](char* text, size_t width, bool& changedHere) {
    StoreText(bit, control, text, width, changedHere);
  });
}

void CItemPropertyPage::StoreIPText(int bit, QWidget* edit, CBaseData& table, const uint8_t* row,
                                    const char* name, bool& changed) {
  StoreRowText(table, row, name, changed, [&](char* text, size_t width, bool& changedHere) {
    StoreIPText(bit, edit, text, width, changedHere);
  });
}

// ---------------------------------------------------------------------------------------
// Dirty mask

void CItemPropertyPage::SetDirty(int bit) {
  // Shifting a 32-bit value by 32 or more is undefined in C++, so other bit numbers only mark the
  // page as modified.
  if (bit >= 0 && bit < 32) m_dirtyMask |= 1u << bit;
  SetModified(true);
}

void CItemPropertyPage::OnUserChange(int bit) {
  if (!m_filling) SetDirty(bit);
}

// textEdited, activated, itemClicked and sliderMoved answer to the user, while valueChanged,
// textChanged and editTextChanged also fire when code sets the control. OnUserChange ignores
// signals while m_filling is set, so fills of such controls have to run under a CFilling. A null
// control fails each cast and is simply not watched.
void CItemPropertyPage::WatchControl(int bit, QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    connect(edit, &QLineEdit::textEdited, this, [this, bit] { OnUserChange(bit); });
  } else if (auto* box = qobject_cast<QAbstractButton*>(control)) {
    connect(box, &QAbstractButton::clicked, this, [this, bit] { OnUserChange(bit); });
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    connect(combo, &QComboBox::activated, this, [this, bit] { OnUserChange(bit); });
    if (combo->isEditable())
      connect(combo, &QComboBox::editTextChanged, this, [this, bit] { OnUserChange(bit); });
  } else if (auto* list = qobject_cast<QListWidget*>(control)) {
    connect(list, &QListWidget::itemClicked, this, [this, bit] { OnUserChange(bit); });
  } else if (auto* spin = qobject_cast<QSpinBox*>(control)) {
    connect(spin, &QSpinBox::valueChanged, this, [this, bit] { OnUserChange(bit); });
  } else if (auto* slider = qobject_cast<QSlider*>(control)) {
    connect(slider, &QSlider::sliderMoved, this, [this, bit] { OnUserChange(bit); });
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    connect(plain, &QPlainTextEdit::textChanged, this, [this, bit] { OnUserChange(bit); });
  }
}

// ---------------------------------------------------------------------------------------
// Layout

void CItemPropertyPage::RecordControlPositions() {
  // Has to run while the blocks still stand in their first places: ShowControlRange takes a
  // block's height from these positions, which are measured from the page even for nested
  // controls.
  for (QWidget* control : ControlsInOrder())
    m_controlPositions[ControlId(control)] = control->mapTo(this, QPoint(0, 0)).y();
}

void CItemPropertyPage::ShowControlRange(int firstId, int nextId, bool show, bool& shown,
                                         int stopId) {
  // The caller keeps the block's state in shown. Without this test a second hide would move the
  // controls below up twice.
  if (shown == show) return;
  shown = show;
  if (layout() != nullptr) {
    // A laid-out page closes (or opens) the gap itself.
    CDialogBuilder::ShowControls(this, firstId, nextId, show);
    update();
    return;
  }
  for (QWidget* control : CDialogBuilder::ControlRange(this, firstId, nextId))
    control->setVisible(show);
  if (nextId != 0) {
    // A page of fixed places moves what follows by the block's height.
    const int delta = m_controlPositions[nextId] - m_controlPositions[firstId];
    for (QWidget* control : CDialogBuilder::ControlRange(this, nextId, stopId)) {
      if (control->parentWidget() != this) break;
      control->move(control->x(), control->y() + (show ? delta : -delta));
    }
  }
  update();
}

// ---------------------------------------------------------------------------------------
// Settings store

void CItemPropertyPage::WriteSetting(const std::string& key, int value) {
  if (g_settings) g_settings->SetIntProperty(key, value);
}

int CItemPropertyPage::ReadSettingInt(const std::string& key, int& value, int defaultValue) {
  // Set first, so that the default stands when no store is installed.
  value = defaultValue;
  if (g_settings) g_settings->GetIntProperty(key, value, defaultValue);
  return value;
}
