/*
 * Edits named log filter schemes, one at a time, in a dialog built from a template. ShowScheme
 * copies the current filter into the controls, and StoreShown checks the controls and writes them
 * back into that filter. Changing or adding a scheme stores the shown values first, then selects
 * the other filter, takes a new m_snapshot and shows it; deleting skips the storing. The snapshot
 * is the filter as it was when it was selected, which lets CreateNew move the edits to a new
 * scheme and restore the old one.
 */
#include "CSystemLoggingFilterDlg.h"

#include "CDataExchange.h"
#include "CDialogBuilder.h"
#include "CXRCheckListBox.h"
#include "SystemLoggingColumns.h"
#include "TraceLogQuery.h"

#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstring>

namespace {

using D = CSystemLoggingFilterDlg;

// The items carry no positions, so their order and DS_SAMEROW decide the layout. The two time
// edits only hold places: the constructor puts date-time editors there. The digit limits are wider
// than the accepted ranges, so StoreShown still has to check them: three digits allow 999 records
// where 200 is the most.
const DlgItem kItems[] = {
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Sch&eme"},
    {.id = D::IDC_SCHEME, .kind = DlgKind::ComboDropList, .style = DS_SORT | DS_VSCROLL},
    {.id = D::IDC_CREATE_NEW,
     .kind = DlgKind::Button,
     .caption = "Create &New...",
     .style = DS_SAMEROW},
    {.id = D::IDC_DELETE, .kind = DlgKind::Button, .caption = "&Delete", .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "&Severity"},
    {.id = D::IDC_SEVERITIES, .kind = DlgKind::CheckList, .cy = 40},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Application &Type"},
    {.id = D::IDC_ALL_TYPES, .kind = DlgKind::CheckBox, .caption = "Sho&w all types"},
    {.id = D::IDC_TYPES, .kind = DlgKind::CheckList, .cy = 60},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Show Handled Events"},
    {.id = D::IDC_HANDLED_ANY,
     .kind = DlgKind::Radio,
     .caption = "Handled &and unhandled events.",
     .style = DS_GROUP},
    {.id = D::IDC_HANDLED_NOT, .kind = DlgKind::Radio, .caption = "Only &unhandled events."},
    {.id = D::IDC_HANDLED_ONLY, .kind = DlgKind::Radio, .caption = "&Only handled events."},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Query Size"},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Retrieve up to "},
    {.id = D::IDC_RECORD_COUNT,
     .kind = DlgKind::FilterEdit,
     .style = DS_SAMEROW,
     .limitMax = 3,
     .allowedChars = "0123456789"},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "records.", .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::GroupBox, .caption = "Time"},
    {.id = D::IDC_ANY_TIME, .kind = DlgKind::Radio, .caption = "An&y time", .style = DS_GROUP},
    {.id = D::IDC_LAST_DAYS, .kind = DlgKind::Radio, .caption = "&Last"},
    {.id = D::IDC_DAY_COUNT,
     .kind = DlgKind::FilterEdit,
     .style = DS_SAMEROW,
     .limitMax = 2,
     .allowedChars = "0123456789"},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "days", .style = DS_SAMEROW},
    {.id = D::IDC_TIME_OPERATOR_RADIO, .kind = DlgKind::Radio, .caption = ""},
    {.id = D::IDC_TIME_OPERATOR, .kind = DlgKind::ComboDropList, .style = DS_SAMEROW},
    {.id = D::IDC_FROM_TIME, .kind = DlgKind::Edit, .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "and", .style = DS_SAMEROW},
    {.id = D::IDC_TO_TIME, .kind = DlgKind::Edit, .style = DS_SAMEROW},
    {.id = IDC_STATIC,
     .kind = DlgKind::Static,
     .caption = "Applicat&ion Network Address",
     .style = DS_AFTERGROUP},
    {.id = D::IDC_ADDRESS_OPERATOR, .kind = DlgKind::ComboDropList, .style = DS_SAMEROW},
    {.id = D::IDC_ADDRESS,
     .kind = DlgKind::FilterEdit,
     .style = DS_SAMEROW,
     .limitMax = 16,
     .allowedChars = "0123456789."},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Error &Code"},
    {.id = D::IDC_CODE_OPERATOR, .kind = DlgKind::ComboDropList, .style = DS_SAMEROW},
    {.id = D::IDC_CODE,
     .kind = DlgKind::FilterEdit,
     .style = DS_SAMEROW,
     .limitMax = 10,
     .allowedChars = "0123456789"},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Descri&ption"},
    {.id = D::IDC_DESCRIPTION_OPERATOR, .kind = DlgKind::ComboDropList, .style = DS_SAMEROW},
    {.id = D::IDC_DESCRIPTION, .kind = DlgKind::Edit, .style = DS_SAMEROW, .limitMax = 255},
    {.id = D::IDC_OK, .kind = DlgKind::DefButton, .caption = "OK"},
    {.id = D::IDC_CANCEL, .kind = DlgKind::Button, .caption = "Cancel", .style = DS_SAMEROW},
};
const DialogTemplate kTemplate = {.id = 665,
                                  .caption = "Filter Records",
                                  .fontName = "MS Sans Serif",
                                  .pointSize = 8,
                                  .cx = 334,
                                  .items = kItems,
                                  .count = std::size(kItems),
                                  .form = DlgForm::Layout};

const DlgItem kNameItems[] = {
    {.id = IDC_STATIC,
     .kind = DlgKind::Static,
     .caption = "Create a new filter scheme based on the current filter."},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Name of new filter:"},
    {.id = CSaveScheme::IDC_NAME, .kind = DlgKind::Edit, .style = DS_SAMEROW, .limitMax = 255},
    {.id = 1, .kind = DlgKind::DefButton, .caption = "OK"},
    {.id = 2, .kind = DlgKind::Button, .caption = "Cancel", .style = DS_SAMEROW},
};
const DialogTemplate kNameTemplate = {.id = 669,
                                      .caption = "Create New Filter",
                                      .cx = 228,
                                      .items = kNameItems,
                                      .count = std::size(kNameItems),
                                      .form = DlgForm::Layout};

// Pairs the operator number stored in a filter with the string shown for it. The number travels as
// the combo item's data, so the rows of a table can be reordered without changing the meaning of
// stored filters.
struct Operator {
  int value;
  unsigned stringId;
};
// The values 0 and 4 are absent because the first two time radios stand for them. The value 3 is
// the one that uses both dates.
constexpr Operator kTimeOperators[] = {{11, 1128}, {10, 1129}, {3, 1130}, {9, 1131}, {8, 1132}};
// In this table and the two below, 0 is the operator that needs no operand: the edit beside it is
// disabled and may stay empty. The same number can have another text in each table, as 0 has 1122
// here and 1137 for codes.
constexpr Operator kAddressOperators[] = {{0, 1122}, {1, 1123}, {2, 1124}, {6, 1126},
                                          {7, 1127}, {5, 1125}, {12, 1590}};
constexpr Operator kCodeOperators[] = {{0, 1137},  {1, 1123}, {2, 1124}, {11, 1133},
                                       {10, 1134}, {9, 1135}, {8, 1136}};
constexpr Operator kDescriptionOperators[] = {{0, 1591}, {5, 1125}, {12, 1590}, {6, 1126},
                                              {7, 1127}, {1, 1123}, {2, 1124}};

template <size_t N>
void FillOperators(QComboBox* box, const Operator (&ops)[N]) {
  for (const Operator& op : ops)
    box->addItem(QString::fromStdString(LoadResString(op.stringId)), op.value);
}

// The operator chosen, -1 for none.
int ChosenOperator(QComboBox* box) {
  // The tables hold values from 0 to 12, so -1 cannot be mistaken for an operator. A null box
  // gives -1 as well.
  return box && box->currentIndex() >= 0 ? box->currentData().toInt() : -1;
}

// A value that is not in the box gives index -1 and clears the choice. A filter with time operator
// 0 or 4 thus shows an empty time combo, and choosing the third radio without picking an operator
// is refused with 1062.
void ChooseOperator(QComboBox* box, int value) { box->setCurrentIndex(box->findData(value)); }

QString Res(unsigned id) { return QString::fromStdString(LoadResString(id)); }

// One slot serves all dialogs and is made on first use. While it is empty, CreateNew asks for the
// name with CSaveScheme.
CSystemLoggingFilterDlg::NameAsker& NameAskerSlot() {
  static CSystemLoggingFilterDlg::NameAsker asker;
  return asker;
}

// A time that cannot be converted is shown as the current time. StoreShown writes the shown times
// back only when the third time radio is checked.
QDateTime ToQt(const CArchiveDateTime& time) {
  std::time_t local = 0;
  if (!ArchiveTimeToLocal(time, local)) return QDateTime::currentDateTime();
  return QDateTime::fromSecsSinceEpoch(qint64(local));
}

}  // namespace

void CSystemLoggingFilterDlg::SetNameAsker(NameAsker asker) { NameAskerSlot() = std::move(asker); }

CSaveScheme::CSaveScheme(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kNameTemplate.caption));
  CDialogBuilder::Build(this, kNameTemplate);
  connect(FindControl<QPushButton>(this, 1), &QPushButton::clicked, this, &QDialog::accept);
  connect(FindControl<QPushButton>(this, 2), &QPushButton::clicked, this, &QDialog::reject);
}

// Trimming turns a name of blanks into an empty one, which CreateNew ignores. The cast is there
// because the lookup takes a non-const dialog.
std::string CSaveScheme::Name() const {
  return FindControl<QLineEdit>(const_cast<CSaveScheme*>(this), IDC_NAME)
      ->text()
      .trimmed()
      .toStdString();
}

// The order matters: the controls are built, replaced and filled before ShowScheme looks them up
// and selects values in them. The signals are connected last, so this first fill does not run the
// slots.
CSystemLoggingFilterDlg::CSystemLoggingFilterDlg(const CTraceLogFilterArr& filters, QWidget* parent)
    : QDialog(parent), m_filters(filters) {
  setWindowTitle(QString::fromUtf8(kTemplate.caption));
  setProperty("helpId", 61);
  CDialogBuilder::Build(this, kTemplate);
  // The editors take the place of the template's plain edits and are found under the same ids
  // afterwards. This has to happen before ShowScheme, which looks them up as QDateTimeEdit.
  for (int id : {IDC_FROM_TIME, IDC_TO_TIME}) {
    auto* edit = new QDateTimeEdit;
    edit->setDisplayFormat(QStringLiteral("d MMM yyyy h:mm AP"));
    edit->setCalendarPopup(true);
    CDialogBuilder::ReplaceControl(FindControl(this, id), edit);
  }
  // The time radios are one choice, whatever controls lie between them.
  auto* timeGroup = new QButtonGroup(this);
  for (int id : {IDC_ANY_TIME, IDC_LAST_DAYS, IDC_TIME_OPERATOR_RADIO})
    timeGroup->addButton(FindControl<QRadioButton>(this, id));
  auto* severities = FindControl<CXRCheckListBox>(this, IDC_SEVERITIES);
  // Row i stands for the value 1 << i, which is also its bit in the mask: severity 4 is row 2.
  // ShowScheme and StoreShown rely on this order.
  for (int severity : {1, 2, 4, 8})
    severities->AddString(QString::fromStdString(CSystemLoggingColumns::SeverityName(severity)));
  auto* types = FindControl<CXRCheckListBox>(this, IDC_TYPES);
  // The rows follow ApplicationTypes(), since the same index is used later to get from a row to
  // its value.
  for (const ApplicationType& type : ApplicationTypes())
    types->AddString(QString::fromStdString(LoadResString(type.stringId)));
  FillOperators(FindControl<QComboBox>(this, IDC_TIME_OPERATOR), kTimeOperators);
  FillOperators(FindControl<QComboBox>(this, IDC_ADDRESS_OPERATOR), kAddressOperators);
  FillOperators(FindControl<QComboBox>(this, IDC_CODE_OPERATOR), kCodeOperators);
  FillOperators(FindControl<QComboBox>(this, IDC_DESCRIPTION_OPERATOR), kDescriptionOperators);

  auto* schemes = FindControl<QComboBox>(this, IDC_SCHEME);
  for (int i = 0; i < m_filters.GetSize(); ++i)
    schemes->addItem(QString::fromStdString(m_filters.GetAt(i)->m_name));
  // Sorting separates the combo's rows from the indexes in m_filters, so schemes are looked up by
  // name from here on.
  schemes->model()->sort(0);
  if (!Current()) m_filters.SelectFilter(CTraceLogFilterArr::kDefaultName);
  if (Current()) m_snapshot = *Current();
  ShowScheme();

  // activated reports a choice by the user but not setCurrentIndex, so ShowScheme can select a row
  // without starting another change of scheme.
  connect(schemes, &QComboBox::activated, this,
          [this, schemes](int index) { ChooseScheme(schemes->itemText(index).toStdString()); });
  connect(FindControl<QPushButton>(this, IDC_CREATE_NEW), &QPushButton::clicked, this,
          &CSystemLoggingFilterDlg::CreateNew);
  connect(FindControl<QPushButton>(this, IDC_DELETE), &QPushButton::clicked, this,
          &CSystemLoggingFilterDlg::DeleteScheme);
  connect(FindControl<QPushButton>(this, IDC_OK), &QPushButton::clicked, this, &QDialog::accept);
  connect(FindControl<QPushButton>(this, IDC_CANCEL), &QPushButton::clicked, this,
          &QDialog::reject);
  connect(FindControl<QCheckBox>(this, IDC_ALL_TYPES), &QCheckBox::toggled, this,
          [this](bool all) { FindControl(this, IDC_TYPES)->setEnabled(!all); });
  // A change of radio toggles two buttons and runs the slot twice. It works from the state of the
  // controls alone, so the last run settles the result.
  for (int id : {IDC_ANY_TIME, IDC_LAST_DAYS, IDC_TIME_OPERATOR_RADIO})
    connect(FindControl<QRadioButton>(this, id), &QRadioButton::toggled, this,
            &CSystemLoggingFilterDlg::EnableTimeControls);
  connect(FindControl<QComboBox>(this, IDC_TIME_OPERATOR), &QComboBox::currentIndexChanged, this,
          &CSystemLoggingFilterDlg::EnableTimeControls);
  for (int id : {IDC_ADDRESS_OPERATOR, IDC_CODE_OPERATOR, IDC_DESCRIPTION_OPERATOR})
    connect(FindControl<QComboBox>(this, id), &QComboBox::currentIndexChanged, this,
            &CSystemLoggingFilterDlg::EnableOperatorEdits);
}

// Does nothing without a current filter. Otherwise it sets every control of the scheme, including
// those disabled for the present choice, so that their values are there when the user enables
// them.
void CSystemLoggingFilterDlg::ShowScheme() {
  const CTraceLogFilter* f = Current();
  if (!f) return;
  auto* schemes = FindControl<QComboBox>(this, IDC_SCHEME);
  schemes->setCurrentIndex(schemes->findText(QString::fromStdString(f->m_name)));
  FindControl(this, IDC_DELETE)->setEnabled(f->m_name != CTraceLogFilterArr::kDefaultName);
  auto* severities = FindControl<CXRCheckListBox>(this, IDC_SEVERITIES);
  // A mask of 5 has bits 0 and 2 set and checks the rows of severities 1 and 4.
  for (int i = 0; i < 4; ++i) severities->SetCheck(i, (f->m_severityMask >> i) & 1);
  const bool all = f->m_applicationTypes == CTraceLogFilter::kAllApplicationTypes;
  FindControl<QCheckBox>(this, IDC_ALL_TYPES)->setChecked(all);
  FindControl(this, IDC_TYPES)->setEnabled(!all);
  auto* types = FindControl<CXRCheckListBox>(this, IDC_TYPES);
  // When all types are chosen the rows stay unchecked. Clearing the box for all types then starts
  // from an empty list, and StoreShown refuses that with 1061 until a type is checked.
  for (size_t i = 0; i < ApplicationTypes().size(); ++i)
    types->SetCheck(int(i), !all && (ApplicationTypes()[i].value & f->m_applicationTypes) ? 1 : 0);
  // Operator 0 selects the first radio and 4 the second. Any other value, such as 3, selects the
  // third and is shown in the combo beside it.
  const int radio = f->m_timeOperator == 0   ? IDC_ANY_TIME
                    : f->m_timeOperator == 4 ? IDC_LAST_DAYS
                                             : IDC_TIME_OPERATOR_RADIO;
  FindControl<QRadioButton>(this, radio)->setChecked(true);
  FindControl<QLineEdit>(this, IDC_DAY_COUNT)->setText(QString::number(f->m_dayCount));
  ChooseOperator(FindControl<QComboBox>(this, IDC_TIME_OPERATOR), f->m_timeOperator);
  FindControl<QDateTimeEdit>(this, IDC_FROM_TIME)->setDateTime(ToQt(f->m_fromTime));
  FindControl<QDateTimeEdit>(this, IDC_TO_TIME)->setDateTime(ToQt(f->m_toTime));
  ChooseOperator(FindControl<QComboBox>(this, IDC_ADDRESS_OPERATOR), f->m_addressOperator);
  FindControl<QLineEdit>(this, IDC_ADDRESS)->setText(QString::fromStdString(f->m_address));
  ChooseOperator(FindControl<QComboBox>(this, IDC_CODE_OPERATOR), f->m_codeOperator);
  FindControl<QLineEdit>(this, IDC_CODE)->setText(QString::number(f->m_code));
  ChooseOperator(FindControl<QComboBox>(this, IDC_DESCRIPTION_OPERATOR), f->m_descriptionOperator);
  FindControl<QLineEdit>(this, IDC_DESCRIPTION)->setText(QString::fromStdString(f->m_description));
  FindControl<QLineEdit>(this, IDC_RECORD_COUNT)->setText(QString::number(f->m_recordCount));
  const int handled = f->m_handled == 1   ? IDC_HANDLED_NOT
                      : f->m_handled == 2 ? IDC_HANDLED_ONLY
                                          : IDC_HANDLED_ANY;
  FindControl<QRadioButton>(this, handled)->setChecked(true);
  // Both are called directly because a control set to the value it already has emits no signal.
  EnableTimeControls();
  EnableOperatorEdits();
}

// With the third radio and operator 3 both dates are enabled; with operator 11 only the first is.
// The day count belongs to the second radio alone.
void CSystemLoggingFilterDlg::EnableTimeControls() {
  const bool last = FindControl<QRadioButton>(this, IDC_LAST_DAYS)->isChecked();
  const bool third = FindControl<QRadioButton>(this, IDC_TIME_OPERATOR_RADIO)->isChecked();
  const bool between = ChosenOperator(FindControl<QComboBox>(this, IDC_TIME_OPERATOR)) == 3;
  FindControl(this, IDC_DAY_COUNT)->setEnabled(last);
  FindControl(this, IDC_TIME_OPERATOR)->setEnabled(third);
  FindControl(this, IDC_FROM_TIME)->setEnabled(third);
  FindControl(this, IDC_TO_TIME)->setEnabled(third && between);
}

void CSystemLoggingFilterDlg::EnableOperatorEdits() {
  // The test is above 0, so an edit is disabled both for operator 0 and for a box with no choice,
  // which gives -1.
  for (auto [box, edit] : {std::pair{IDC_ADDRESS_OPERATOR, IDC_ADDRESS},
                           {IDC_CODE_OPERATOR, IDC_CODE},
                           {IDC_DESCRIPTION_OPERATOR, IDC_DESCRIPTION}})
    FindControl(this, edit)->setEnabled(ChosenOperator(FindControl<QComboBox>(this, box)) > 0);
}

// Writes section by section into the current filter, and the first failed check ends the work
// through the exception. With a record count of 0, the severities, types, time, address and code
// are already stored, while the count, description and handled choice keep their old values.
// Without a current filter there is nothing to store and the result is true.
bool CSystemLoggingFilterDlg::StoreShown() {
  CTraceLogFilter* f = Current();
  if (!f) return true;
  CDataExchange dx(this, true);
  try {
    // Severities.
    auto* severities = qobject_cast<CXRCheckListBox*>(dx.PrepareCtrl(IDC_SEVERITIES));
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
      if (severities->GetCheck(i) == 1) mask |= 1u << i;
    // At least one severity has to be checked, and a refused mask leaves the stored one as it was.
    if (mask == 0) dx.Fail(Res(1060));
    f->m_severityMask = mask;

    // Application types.
    if (FindControl<QCheckBox>(this, IDC_ALL_TYPES)->isChecked()) {
      f->m_applicationTypes = CTraceLogFilter::kAllApplicationTypes;
    } else {
      auto* types = qobject_cast<CXRCheckListBox*>(dx.PrepareCtrl(IDC_TYPES));
      uint64_t chosen = 0;
      for (size_t i = 0; i < ApplicationTypes().size(); ++i)
        if (types->GetCheck(int(i)) == 1) chosen |= ApplicationTypes()[i].value;
      if (chosen == 0) dx.Fail(Res(1061));
      f->m_applicationTypes = chosen;
    }

    // Time.
    if (FindControl<QRadioButton>(this, IDC_ANY_TIME)->isChecked()) {
      f->m_timeOperator = 0;
    } else if (FindControl<QRadioButton>(this, IDC_LAST_DAYS)->isChecked()) {
      // The stored count is changed in this branch alone, so it survives a switch to another time
      // choice. The edit takes two digits, so 61 to 99 can be typed but are refused here.
      int days = int(f->m_dayCount);
      DDX_Text(dx, IDC_DAY_COUNT, days);
      DDV_MinMaxInt(dx, days, 1, 60);
      f->m_timeOperator = 4;
      f->m_dayCount = uint32_t(days);
    } else {
      const int op = ChosenOperator(qobject_cast<QComboBox*>(dx.PrepareCtrl(IDC_TIME_OPERATOR)));
      if (op < 0) dx.Fail(Res(1062));
      const QDateTime from =
          qobject_cast<QDateTimeEdit*>(dx.PrepareCtrl(IDC_FROM_TIME))->dateTime();
      const QDateTime to = FindControl<QDateTimeEdit>(this, IDC_TO_TIME)->dateTime();
      if (!from.isValid()) dx.Fail(Res(1066));
      if (op == 3) {
        // PrepareCtrl is called again before each check so that a failure belongs to the right
        // field: the end time if it is invalid, the start time if the order is wrong.
        dx.PrepareCtrl(IDC_TO_TIME);
        if (!to.isValid()) dx.Fail(Res(1066));
        dx.PrepareCtrl(IDC_FROM_TIME);
        // Equal times pass; only a start after the end is refused.
        if (from > to) dx.Fail(Res(1065));
      }
      // The operator and times are written after the checks of this section, so a refusal leaves
      // the stored time condition whole.
      f->m_timeOperator = op;
      f->m_fromTime = LocalToArchiveTime(std::time_t(from.toSecsSinceEpoch()));
      // The end time is kept for the other operators too, so it is still there if the user later
      // picks the one with two dates.
      if (to.isValid()) f->m_toTime = LocalToArchiveTime(std::time_t(to.toSecsSinceEpoch()));
    }

    // Address.
    int op = ChosenOperator(qobject_cast<QComboBox*>(dx.PrepareCtrl(IDC_ADDRESS_OPERATOR)));
    if (op < 0) dx.Fail(Res(1062));
    std::string text;
    DDX_Text(dx, IDC_ADDRESS, text);
    if (op != 0 && text.empty()) dx.Fail(Res(1063));
    // With operator 0 the text is stored as well, so an address typed earlier is not lost when the
    // condition is switched off.
    f->m_addressOperator = op;
    f->m_address = text;

    // Code.
    op = ChosenOperator(qobject_cast<QComboBox*>(dx.PrepareCtrl(IDC_CODE_OPERATOR)));
    if (op < 0) dx.Fail(Res(1062));
    // Read as text first, because an empty field has to be told apart from the code 0.
    DDX_Text(dx, IDC_CODE, text);
    if (op != 0 && text.empty()) dx.Fail(Res(1064));
    // With operator 0 the stored code stays as it was, whatever the edit holds.
    if (op != 0) {
      int code = 0;
      DDX_Text(dx, IDC_CODE, code);
      f->m_code = code;
    }
    f->m_codeOperator = op;

    // Record count.
    int count = int(f->m_recordCount);
    DDX_Text(dx, IDC_RECORD_COUNT, count);
    DDV_MinMaxInt(dx, count, 1, 200);
    f->m_recordCount = uint32_t(count);

    // Description.
    op = ChosenOperator(qobject_cast<QComboBox*>(dx.PrepareCtrl(IDC_DESCRIPTION_OPERATOR)));
    if (op < 0) dx.Fail(Res(1062));
    DDX_Text(dx, IDC_DESCRIPTION, text);
    if (op != 0 && text.empty()) dx.Fail(Res(1589));
    f->m_descriptionOperator = op;
    f->m_description = text;

    // Handled.
    f->m_handled = FindControl<QRadioButton>(this, IDC_HANDLED_NOT)->isChecked()    ? 1
                   : FindControl<QRadioButton>(this, IDC_HANDLED_ONLY)->isChecked() ? 2
                                                                                    : 0;
  } catch (const CDataExchangeFailure&) {
    return false;
  }
  return true;
}

// Choosing the scheme already shown must not renew the snapshot. StoreShown comes before
// SelectFilter because it writes into whichever filter is current.
void CSystemLoggingFilterDlg::ChooseScheme(const std::string& name) {
  if (Current() && Current()->m_name == name) return;
  // A refused value keeps what was stored before it; the change goes on.
  StoreShown();
  m_filters.SelectFilter(name);
  if (Current()) m_snapshot = *Current();
  ShowScheme();
}

// Saves the shown values as a new scheme and puts the old one back. If scheme A had 100 records
// when it was selected and the user typed 50, then the new scheme B gets 50, A returns to 100 and
// B becomes current.
void CSystemLoggingFilterDlg::CreateNew() {
  if (!StoreShown()) return;
  std::string name;
  const NameAsker& asker = NameAskerSlot();
  if (asker) {
    if (!asker(this, name)) return;
  } else {
    CSaveScheme dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    name = dialog.Name();
  }
  if (name.empty()) return;
  const QString wanted = QString::fromStdString(name);
  // Names are compared without regard to case, so "errors" is refused when "Errors" exists.
  for (int i = 0; i < m_filters.GetSize(); ++i)
    if (QString::fromStdString(m_filters.GetAt(i)->m_name).compare(wanted, Qt::CaseInsensitive) ==
        0) {
      ShowMessageBox(LoadResString(1165), MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  CTraceLogFilter* current = Current();
  // Copied before the snapshot overwrites the current filter, which by now holds the edits.
  auto copy = std::make_unique<CTraceLogFilter>(*current);
  copy->m_name = name;
  // The edits go to the new scheme only.
  *current = m_snapshot;
  m_filters.Add(std::move(copy));
  auto* schemes = FindControl<QComboBox>(this, IDC_SCHEME);
  schemes->addItem(wanted);
  schemes->model()->sort(0);
  m_filters.SelectFilter(name);
  // The new scheme needs its own snapshot, or the next CreateNew would restore it to the values of
  // the old one.
  m_snapshot = *Current();
  ShowScheme();
}

// The default scheme is never deleted, because it is the one selected here in place of the deleted
// scheme.
void CSystemLoggingFilterDlg::DeleteScheme() {
  const CTraceLogFilter* current = Current();
  if (!current || current->m_name == CTraceLogFilterArr::kDefaultName) return;
  // The name is copied because it is still needed after the selection changes, for the combo and
  // for RemoveFilter.
  const std::string name = current->m_name;
  m_filters.SelectFilter(CTraceLogFilterArr::kDefaultName);
  if (Current()) m_snapshot = *Current();
  ShowScheme();
  auto* schemes = FindControl<QComboBox>(this, IDC_SCHEME);
  // Removed after ShowScheme has moved the combo to the default scheme, so the combo does not have
  // to pick a neighbour of a deleted current row.
  schemes->removeItem(schemes->findText(QString::fromStdString(name)));
  m_filters.RemoveFilter(name);
}

// A refused value keeps the dialog open with the user's entries still in the controls.
void CSystemLoggingFilterDlg::accept() {
  if (StoreShown()) QDialog::accept();
}
