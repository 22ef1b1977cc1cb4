/*
 * Runs a property page that edits seven numeric limits of the selected nodes, each a row of edit,
 * spin and text, three of them with a tri-state check box. FillFromNodeRecords reads three tables,
 * merges the nodes' values into one state and one number per row, and decides which rows are
 * enabled and shown. The control handlers mark a touched row in m_rowDirty and pull dependent rows
 * along. DoDataExchange then checks the marked rows, and OnOK writes them into the sheet's update
 * message. ConnectRow must run before a fill, which works through m_spins. In memory a value is in
 * calls or kbps, and -1 means no limit.
 */
#include "CBandwidthControlPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeRows.h"
#include "DeviceSelection.h"
#include "MultiValues.h"

#include "CDataExchange.h"
#include "DialogHelpers.h"
#include "data/CBaseData.h"
#include "util/ItemTypes.h"
#include "util/StringTable.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <climits>

namespace {

constexpr int16_t kTolvanTableId = 103;
constexpr int16_t kMulticastTableId = 118;
constexpr int16_t kKTPropertiesTableId = 57;
// Compared with a node's "Description" during the fill; a match on a node with the high kind bit
// 0x100000 disables the calls row.
constexpr const char* kTemplateName = "Template";
// Shown in an edit when the selected nodes do not agree. ParseValue gives no value for it, so it
// cannot be taken for a number.
constexpr const char* kMixed = "N/A";
// Kbps. Bandwidth spins step by it, and CheckRow asks for a multiple of it where no list of
// allowed values applies.
constexpr int kStep = 64;

// String ids of the range messages. CheckRow picks one by row and passes the lowest and highest
// value to whichever it picked.
constexpr unsigned kRangeId = 2020;
constexpr unsigned kRangeToMaximumId = 2021;
constexpr unsigned kRangeFromMinimumId = 2022;
constexpr unsigned kRangeBetweenId = 2023;
constexpr unsigned kListId = 2124;

constexpr const char* kDigits = "0123456789";

const DlgItem kItems[] = {
    {.id = CBandwidthControlPage::IDC_ALLOW_NREP,
     .kind = DlgKind::CheckBox3State,
     .caption = "Allow calls with &Non-Registered Devices"},
    {.id = CBandwidthControlPage::IDC_CALLS_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "&Limit number of concurrent calls to"},
    {.id = CBandwidthControlPage::IDC_CALLS,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .allowedChars = kDigits},
    {.id = CBandwidthControlPage::IDC_CALLS_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_CALLS_UNIT,
     .kind = DlgKind::Static,
     .caption = "Calls.",
     .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_LIMITS_GROUP,
     .kind = DlgKind::GroupBox,
     .caption = "Bandwidth Limits"},
    {.id = CBandwidthControlPage::IDC_MAX_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "Limit &maximum to"},
    {.id = CBandwidthControlPage::IDC_MAX,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .allowedChars = kDigits},
    {.id = CBandwidthControlPage::IDC_MAX_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_MAX_UNIT,
     .kind = DlgKind::Static,
     .caption = "Kbps.",
     .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_MIN_LABEL,
     .kind = DlgKind::Static,
     .caption = "Limit minim&um to"},
    {.id = CBandwidthControlPage::IDC_MIN,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .allowedChars = kDigits},
    {.id = CBandwidthControlPage::IDC_MIN_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_MIN_UNIT,
     .kind = DlgKind::Static,
     .caption = "Kbps.",
     .style = DS_SAMEROW},
    // Below the limits' frame.
    {.id = CBandwidthControlPage::IDC_DEFAULT_LABEL,
     .kind = DlgKind::Static,
     .caption = "Default IP call bandwidth",
     .style = DS_AFTERGROUP},
    {.id = CBandwidthControlPage::IDC_DEFAULT,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .allowedChars = kDigits},
    {.id = CBandwidthControlPage::IDC_DEFAULT_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Kbps", .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_MULTICAST_GROUP,
     .kind = DlgKind::GroupBox,
     .caption = "Multicast Bandwidth"},
    {.id = CBandwidthControlPage::IDC_MC_MAX_CHECK,
     .kind = DlgKind::CheckBox3State,
     .caption = "Limit max&imum to"},
    {.id = CBandwidthControlPage::IDC_MC_MAX,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .allowedChars = kDigits},
    {.id = CBandwidthControlPage::IDC_MC_MAX_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_MC_MAX_UNIT,
     .kind = DlgKind::Static,
     .caption = "Kbps.",
     .style = DS_SAMEROW},
    {.id = CBandwidthControlPage::IDC_MC_DEFAULT_LABEL,
     .kind = DlgKind::Static,
     .caption = "Default multicast bandwidth"},
    {.id = CBandwidthControlPage::IDC_MC_DEFAULT,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .allowedChars = kDigits},
    {.id = CBandwidthControlPage::IDC_MC_DEFAULT_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Kbps", .style = DS_SAMEROW},
    // Below the multicast frame.
    {.id = CBandwidthControlPage::IDC_OFFLINE_LABEL,
     .kind = DlgKind::Static,
     .caption = "Ma&ximum Bandwidth when offline:",
     .style = DS_AFTERGROUP},
    {.id = CBandwidthControlPage::IDC_OFFLINE,
     .kind = DlgKind::FilterEdit,
     .cx = 50,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .allowedChars = kDigits},
    {.id = CBandwidthControlPage::IDC_OFFLINE_SPIN, .kind = DlgKind::Spin, .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Kbps", .style = DS_SAMEROW},
};

// The stored field of each row: its table, name, whether it holds bit/s (kbps x 1000), and
// the largest value it holds in the row's unit.
struct RowField {
  // Decides both which record list RowRecords returns and which of the three change tables OnOK
  // writes to.
  int16_t table;
  const char* name;
  // True makes GetRowValue divide by 1000 and SetRowValue multiply by 1000.
  bool bitsPerSecond;
  // For a scaled field this is INT_MAX / 1000 = 2147483, since 2147483 x 1000 = 2147483000 still
  // fits 32 bits while one kbps more would not. 32767 is the limit of a 16-bit field.
  int capacity;
};
// Indexed by the row constants, so the entries must keep the same order as kRows. The multicast
// "Bandwidth" is the one bandwidth field besides the offline limit that is stored in kbps
// unscaled.
constexpr RowField kFields[CBandwidthControlPage::kRowCount] = {
    {kNodeBaseTableId, "MaxNumberOfCalls", false, 32767},
    {kNodeBaseTableId, "MaxBandwidth", true, INT_MAX / 1000},
    {kNodeBaseTableId, "MinBandwidth", true, INT_MAX / 1000},
    {kTolvanTableId, "DefaultBW", true, INT_MAX / 1000},
    {kTolvanTableId, "MaxBandwidthForMC", true, INT_MAX / 1000},
    {kMulticastTableId, "Bandwidth", false, INT_MAX},
    {kTolvanTableId, "MaxBandwidthWhenOffline", false, 32767},
};

// Allowed bandwidths of the device families, from the smallest.
const std::vector<int> kKT70List = {64,  128,  192,  256,  320,  384, 512,
                                    768, 1024, 1536, 2048, 3072, 4096};
// 96 stands here and in the next list though it is no multiple of 64. That works because CheckRow
// tests either a list or the step, not both.
const std::vector<int> kKT90List = {64,  96,   128,  192,  256,  320,  384,  512,
                                    768, 1024, 1536, 2048, 2560, 3072, 3584, 4096};
// Against the list above, 1280 is added and 2560 and 3584 are absent.
const std::vector<int> kOrbisProList = {64,  96,   128,  192,  256,  320,  384, 512,
                                        768, 1024, 1280, 1536, 2048, 3072, 4096};

// Builds the text for the list message from the largest value down, as in "4096, 3072, ", with the
// separator after each number.
QString ListText(const std::vector<int>& values) {
  std::string text;
  for (auto it = values.rbegin(); it != values.rend(); ++it) text += std::to_string(*it) + ", ";
  return QString::fromStdString(text);
}

// The value stays a long long in the comparison, so a huge typed number cannot wrap around to an
// allowed one.
bool InList(const std::vector<int>& values, long long value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

// A check id of 0 means the row has no check box and counts as checked at all times in OnRowCheck.
// The last id is the text that grays together with the row: the unit, or the label in front of the
// edit for the default and offline rows.
const CBandwidthControlPage::RowControls CBandwidthControlPage::kRows[kRowCount] = {
    {IDC_CALLS_CHECK, IDC_CALLS, IDC_CALLS_SPIN, IDC_CALLS_UNIT},
    {IDC_MAX_CHECK, IDC_MAX, IDC_MAX_SPIN, IDC_MAX_UNIT},
    {0, IDC_MIN, IDC_MIN_SPIN, IDC_MIN_UNIT},
    {0, IDC_DEFAULT, IDC_DEFAULT_SPIN, IDC_DEFAULT_LABEL},
    {IDC_MC_MAX_CHECK, IDC_MC_MAX, IDC_MC_MAX_SPIN, IDC_MC_MAX_UNIT},
    {0, IDC_MC_DEFAULT, IDC_MC_DEFAULT_SPIN, IDC_MC_DEFAULT_LABEL},
    {0, IDC_OFFLINE, IDC_OFFLINE_SPIN, IDC_OFFLINE_LABEL},
};

// Static, because the constructor hands it to the base class before this object's own members
// exist. The local template is built once and points at kItems.
const DialogTemplate& CBandwidthControlPage::Template() {
  static const DialogTemplate tpl = {.id = IDD,
                                     .caption = "Bandwidth Control",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 190,
                                     .items = kItems,
                                     .count = sizeof kItems / sizeof kItems[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

CBandwidthControlPage::CBandwidthControlPage() : CNodeBasePropertyPage(Template()) {}

// Reads a whole number without a sign. Empty text, "N/A" and anything with another character give
// no value, so callers need not tell those cases apart. A number too long for the type comes back
// as LLONG_MAX and then fails the range checks.
std::optional<long long> CBandwidthControlPage::ParseValue(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  long long value = 0;
  for (const QChar c : trimmed) {
    // Compared with the ASCII digits themselves: QChar::isDigit would also accept digits of other
    // scripts, which the subtraction below could not convert.
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    // Beyond every row's limits long before it could overflow.
    if (value > (LLONG_MAX - 9) / 10) return LLONG_MAX;
    // The test above leaves room for value * 10 + 9. For "512" the value runs 5, 51, 512.
    value = value * 10 + (c.unicode() - '0');
  }
  return value;
}

// Null for the rows whose check id is 0, so callers must test the result.
QCheckBox* CBandwidthControlPage::RowCheck(int row) {
  return kRows[row].check ? Control<QCheckBox>(kRows[row].check) : nullptr;
}

QLineEdit* CBandwidthControlPage::RowEdit(int row) { return Control<QLineEdit>(kRows[row].edit); }

// No value both when the edit is missing and when its text is not a number.
std::optional<long long> CBandwidthControlPage::RowNumber(int row) {
  QLineEdit* edit = RowEdit(row);
  return edit ? ParseValue(edit->text()) : std::nullopt;
}

// Says nothing about visibility: a hidden row can still be enabled, which is why DoDataExchange
// asks RowShown as well.
bool CBandwidthControlPage::RowEnabled(int row) {
  // The rules make a field that takes no typing read only.
  auto* spin = Control<QSpinBox>(kRows[row].spin);
  return spin && spin->isEnabled() && !spin->isReadOnly();
}

// Answers from the flags passed to ShowControlRange during the fill, not from the widgets, so it
// does not depend on whether the page itself is on screen. The two multicast rows share one flag.
bool CBandwidthControlPage::RowShown(int row) const {
  switch (row) {
    case kCallsRow:
      return m_callsRowShown;
    case kMaxRow:
      return m_maxRowShown;
    case kMinRow:
      return m_minRowShown;
    case kDefaultRow:
      return m_defaultRowShown;
    case kMulticastMaxRow:
    case kMulticastDefaultRow:
      return m_multicastShown;
    default:
      return m_offlineRowShown;
  }
}

// The mark is what makes CheckRow look at the row and OnOK store it. A row changed by code on the
// user's behalf needs this call too.
void CBandwidthControlPage::MarkRowDirty(int row) {
  m_rowDirty[size_t(row)] = 1;
  SetModified(true);
}

// Shows a number in the edit and the spin without marking the row dirty; callers that mean the
// value to be stored call MarkRowDirty afterwards.
void CBandwidthControlPage::PutRowValue(int row, long long value) {
  CFilling filling(*this);
  SetSpinBuddyInt(m_spins[size_t(row)], long(value));
  if (QSpinBox* spin = m_spins[size_t(row)].Spin()) {
    // Without the blocker setValue would emit valueChanged, whose handler in ConnectRow treats it
    // as a step of the user's and marks the row dirty.
    const QSignalBlocker block(spin);
    // The clamp only keeps the conversion to int within range; the spin then applies its own
    // minimum and maximum.
    spin->setValue(int(std::clamp<long long>(value, INT_MIN, INT_MAX)));
  }
}

// ---------------------------------------------------------------------------------------
// Limits

int CBandwidthControlPage::RowLowest(int row) const {
  // m_kindsHigh is the union over all the selected nodes, so a single node with this bit raises
  // the floor for the whole selection.
  const bool quill = (m_kindsHigh & 0x1u) != 0;
  switch (row) {
    case kCallsRow:
      return 1;
    case kMaxRow:
      return quill ? 128 : 64;
    case kMinRow:
    case kDefaultRow:
    case kOfflineRow:
      // m_kt70 is asked first: with both set, these rows start at 64 while the maximum row starts
      // at 128.
      return m_kt70 ? 64 : quill ? 128 : 0;
    default:
      return 0;
  }
}

// The highest value the row may hold regardless of the other fields; GetRowMaximum adds the limits
// that depend on them.
int CBandwidthControlPage::RowHighest(int row) const {
  if (row == kCallsRow) return 32767;
  // Nothing known of the devices' setup bandwidth: the general cap.
  const int setup = m_setupBandwidth < 0 ? 4096 : m_setupBandwidth;
  // Bit 0x1 caps at 768. A selection with no kinds outside the two masks gets 1000000, whatever
  // the setup bandwidth. Otherwise the setup bandwidth counts up to 4096: 1920 gives 1920, 6000
  // gives 4096. The field's capacity comes last and turns 1000000 into 32767 for the offline row.
  int highest;
  if (m_kindsHigh & 0x1u)
    highest = std::min(setup, 768);
  else if (!m_kt70 && !m_orbisPro && !m_kt90 && (m_kindsLow & ~0xc0008004u) == 0 &&
           (m_kindsHigh & ~0x100088u) == 0)
    highest = 1000000;
  else
    highest = std::min(setup, 4096);
  // Never more than the stored field holds.
  return std::min(highest, kFields[row].capacity);
}

// The typed number while the row can be edited, otherwise the greatest minimum stored on the
// selected nodes. An empty edit, "N/A" or a number beyond int also falls back to the stored one.
int CBandwidthControlPage::CurrentMinimum() {
  if (RowEnabled(kMinRow))
    if (const auto value = RowNumber(kMinRow); value && *value <= INT_MAX) return int(*value);
  return m_storedMinimum;
}

// Tries the typed number, then the smallest stored maximum while the box is checked, then the
// row's own cap. With nodes at 1024 and 2048 the edit shows "N/A", so 1024 limits the other rows.
int CBandwidthControlPage::CurrentMaximum() {
  if (RowEnabled(kMaxRow))
    if (const auto value = RowNumber(kMaxRow); value && *value <= INT_MAX) return int(*value);
  QCheckBox* box = RowCheck(kMaxRow);
  if (box && box->checkState() == Qt::Checked && m_storedMaximum >= 0) return m_storedMaximum;
  return RowHighest(kMaxRow);
}

// Adds the live minimum to RowLowest: neither the maximum nor the default may lie below it. The
// offline row accepts 0 in the range test even where RowLowest gives 64 or 128.
int CBandwidthControlPage::GetRowMinimum(int row) {
  const int lowest = RowLowest(row);
  switch (row) {
    case kMaxRow:
    case kDefaultRow:
      return std::max(lowest, CurrentMinimum());
    case kOfflineRow:
      return 0;
    default:
      return lowest;
  }
}

// The minimum, default and multicast maximum rows stay at or below the current maximum.
int CBandwidthControlPage::GetRowMaximum(int row) {
  const int highest = RowHighest(row);
  switch (row) {
    case kMinRow:
    case kDefaultRow:
    case kMulticastMaxRow:
      return std::min(highest, CurrentMaximum());
    // The multicast default is held by the multicast maximum, not by the general one, and only
    // while that number can be edited and read.
    case kMulticastDefaultRow: {
      if (RowEnabled(kMulticastMaxRow))
        if (const auto value = RowNumber(kMulticastMaxRow); value && *value <= INT_MAX)
          return std::min(highest, int(*value));
      return highest;
    }
    default:
      return highest;
  }
}

// ---------------------------------------------------------------------------------------
// Records

CBaseData* CBandwidthControlPage::RowTable(int row) const {
  // GetServer is not const, so the cast lets const readers such as GetRowValue reach the table.
  CKernelData* server = const_cast<CBandwidthControlPage*>(this)->GetServer(0);
  return server ? server->GetTable(kFields[row].table) : nullptr;
}

// The lists need not run in parallel: a node may have no record in the other two tables. An index
// into one list must not be used in another; OnOK looks records up by the node's number instead.
const std::vector<const uint8_t*>& CBandwidthControlPage::RowRecords(int row) const {
  switch (kFields[row].table) {
    case kTolvanTableId:
      return m_tolvanRows;
    case kMulticastTableId:
      return m_multicastRows;
    default:
      return m_nodeRows;
  }
}

// Returns the row's unit, calls or kbps. The division drops any remainder, so 64500 bit/s reads as
// 64.
int CBandwidthControlPage::GetRowValue(int row, const uint8_t* record) const {
  const int64_t raw = CKernelData::RowInt(RowTable(row), record, kFields[row].name);
  // Must come before the scaling: -1 / 1000 is 0, which would turn "no limit" into a limit of
  // zero.
  if (raw == -1) return -1;
  return int(kFields[row].bitsPerSecond ? raw / 1000 : raw);
}

// The reverse of GetRowValue: 512 in a scaled row is written as 512000, and -1 goes in unscaled. A
// field the table does not have leaves the record as it was.
void CBandwidthControlPage::SetRowValue(int row, CBaseData& table, const uint8_t* record,
                                        int value) const {
  const int field = table.GetFieldIndex(kFields[row].name);
  if (field < 0) return;
  // The value was checked against the row's limits, which the field holds after the scaling.
  const int64_t stored = value == -1                  ? -1
                         : kFields[row].bitsPerSecond ? int64_t(value) * 1000
                                                      : int64_t(value);
  // The width comes from the table itself. The bytes are copied with the size of the local, so the
  // local's type has to match the field.
  if (table.GetFieldSizeByIndex(field) == sizeof(int16_t)) {
    const int16_t narrow = int16_t(stored);
    table.SetFieldOfRecord(record, field, &narrow, sizeof narrow);
  } else {
    const int32_t wide = int32_t(stored);
    table.SetFieldOfRecord(record, field, &wide, sizeof wide);
  }
}

// ---------------------------------------------------------------------------------------
// Rows

void CBandwidthControlPage::SetRowState(int row, int state, bool differs) {
  // Brings all of a row's controls into one state. kUnchecked empties the edit, kIndeterminate
  // shows "N/A", and both gray the row. kChecked opens it with m_rowValue, or with "N/A" while the
  // nodes hold different limits.
  CFilling filling(*this);
  const RowControls& c = kRows[row];
  m_rowState[size_t(row)] = state;
  QLineEdit* edit = RowEdit(row);
  if (state != kChecked) {
    if (QCheckBox* box = RowCheck(row)) SetCheck(box, state == kIndeterminate ? kMultiMixed : 0);
    SetText(edit, state == kIndeterminate ? QString::fromLatin1(kMixed) : QString());
    ApplyToControl(edit, false);
    ApplyToControl(control(c.unit), false);
    ApplyToControl(control(c.spin), false);
    // The mark is dropped here, so a change by the user must be marked after this call, as
    // OnRowCheck does.
    m_rowDirty[size_t(row)] = 0;
    return;
  }
  if (QCheckBox* box = RowCheck(row)) SetCheck(box, 1);
  ApplyToControl(edit, true);
  ApplyToControl(control(c.unit), true);
  ApplyToControl(control(c.spin), true);
  // The nodes' own numbers stay untouched until the user types one: with the mark cleared, OnOK
  // skips the row.
  if (differs) {
    SetText(edit, QString::fromLatin1(kMixed));
    m_rowDirty[size_t(row)] = 0;
  } else {
    PutRowValue(row, m_rowValue[size_t(row)]);
  }
}

// Follows a click on a row's box: the state first, then a preset over the value SetRowState put
// in, then the dirty mark. An unchecked row is marked as well, since removing a limit has to be
// stored.
void CBandwidthControlPage::OnRowCheck(int row, int value) {
  QCheckBox* box = RowCheck(row);
  const int state = box ? (GetCheck(box) ? kChecked : kUnchecked) : kChecked;
  SetRowState(row, state, false);
  if (state == kChecked) {
    long long preset = value;
    // The maximum starts at the devices' setup bandwidth, but not below the minimum: 1920 with a
    // minimum of 128 gives 1920, and an unknown setup of -1 gives 128. The multicast maximum
    // starts from the multicast default in the same way. Otherwise the passed value is raised to
    // the row's floor, so 0 calls become 1.
    if (row == kMaxRow && m_defaultRowShown)
      preset = std::max(m_setupBandwidth, CurrentMinimum());
    else if (row == kMulticastMaxRow && m_multicastShown)
      preset = std::max<long long>(RowNumber(kMulticastDefaultRow).value_or(0), CurrentMinimum());
    else
      preset = std::max<long long>(preset, RowLowest(row));
    PutRowValue(row, preset);
  }
  MarkRowDirty(row);
}

// ---------------------------------------------------------------------------------------
// Handlers

void CBandwidthControlPage::OnAllowNonRegisteredCheck() {
  GetCheck(Control<QCheckBox>(IDC_ALLOW_NREP));
  // StoreCheck gets the same bit in OnOK. This box has no number and so no place in m_rowDirty.
  SetDirty(kAllowNrepBit);
}

// The spin's number is read before OnRowCheck runs, because SetRowState in there replaces it with
// m_rowValue.
void CBandwidthControlPage::OnCallsLimitCheck() {
  OnRowCheck(kCallsRow, int(GetSpinBuddyInt(m_spins[kCallsRow])));
}

// A general maximum implies a multicast maximum: checking the first turns the second on and locks
// its box. Unchecking unlocks the box but leaves it checked.
void CBandwidthControlPage::OnMaximumCheck() {
  OnRowCheck(kMaxRow, int(GetSpinBuddyInt(m_spins[kMaxRow])));
  QCheckBox* maximum = RowCheck(kMaxRow);
  QCheckBox* multicast = RowCheck(kMulticastMaxRow);
  const bool checked = maximum && maximum->checkState() == Qt::Checked;
  ApplyToControl(multicast, !checked);
  if (checked && multicast && multicast->checkState() != Qt::Checked) {
    // The box is set first because OnRowCheck reads the state from it. Setting it by code emits no
    // clicked signal, so the handler has to be called by hand.
    SetCheck(multicast, 1);
    OnRowCheck(kMulticastMaxRow, int(GetSpinBuddyInt(m_spins[kMulticastMaxRow])));
  }
}

void CBandwidthControlPage::OnMulticastMaximumCheck() {
  OnRowCheck(kMulticastMaxRow, int(GetSpinBuddyInt(m_spins[kMulticastMaxRow])));
}

// Runs on each keystroke and step, so unfinished numbers must not disturb the other rows. Typing
// 1024 passes through 1, 10 and 102, none a multiple of 64, and only 1024 goes on.
void CBandwidthControlPage::OnMaximumChanged() {
  MarkRowDirty(kMaxRow);
  QCheckBox* box = RowCheck(kMaxRow);
  const auto value = RowNumber(kMaxRow);
  if (!box || box->checkState() != Qt::Checked || !value || *value % kStep != 0 ||
      *value < CurrentMinimum())
    return;
  std::vector<int> lowered;
  if (m_defaultRowShown) lowered.push_back(kDefaultRow);
  if (m_multicastShown) {
    lowered.push_back(kMulticastMaxRow);
    lowered.push_back(kMulticastDefaultRow);
  }
  // A new maximum of 768 takes a default of 1024 down to 768 and leaves one of 512 alone. Both
  // multicast rows are listed, because PutRowValue does not set off OnMulticastMaximumChanged.
  for (int row : lowered) {
    const auto current = RowNumber(row);
    if (!current || *current <= *value) continue;
    PutRowValue(row, *value);
    MarkRowDirty(row);
  }
}

// Pushes the default up so that it does not stay below the minimum. With a default of 384, typing
// 512 passes 5 and 51 without effect and then raises it to 512. The maximum is not moved; CheckRow
// compares the two.
void CBandwidthControlPage::OnMinimumChanged() {
  MarkRowDirty(kMinRow);
  const auto value = RowNumber(kMinRow);
  if (!value || !m_defaultRowShown) return;
  const auto current = RowNumber(kDefaultRow);
  if (current && *current < *value) {
    PutRowValue(kDefaultRow, *value);
    MarkRowDirty(kDefaultRow);
  }
}

// Keeps the multicast default at or below the limit just entered, the bound GetRowMaximum applies
// to it.
void CBandwidthControlPage::OnMulticastMaximumChanged() {
  MarkRowDirty(kMulticastMaxRow);
  QCheckBox* box = RowCheck(kMulticastMaxRow);
  const auto value = RowNumber(kMulticastMaxRow);
  if (!box || box->checkState() != Qt::Checked || !value || !m_multicastShown) return;
  const auto current = RowNumber(kMulticastDefaultRow);
  if (current && *current > *value) {
    PutRowValue(kMulticastDefaultRow, *value);
    MarkRowDirty(kMulticastDefaultRow);
  }
}

// Ties a row's edit, spin and check box together and fills its entry in m_spins, which the fill
// and the handlers use.
void CBandwidthControlPage::ConnectRow(int row) {
  const RowControls& c = kRows[row];
  QLineEdit* edit = RowEdit(row);
  auto* spin = Control<QSpinBox>(c.spin);
  m_spins[size_t(row)] = SpinControl(spin, edit);
  // The up-down control's own steps; the bandwidth rows step by 64.
  m_spins[size_t(row)].SetAccel({{0, 1}, {2, 5}, {5, 20}});
  if (row != kCallsRow) ScaleSpinSteps(m_spins[size_t(row)], kStep);
  // One handler for typing and for arrow steps, so both have the same effect on dependent rows.
  auto changed = [this, row] {
    switch (row) {
      case kMaxRow:
        OnMaximumChanged();
        break;
      case kMinRow:
        OnMinimumChanged();
        break;
      case kMulticastMaxRow:
        OnMulticastMaximumChanged();
        break;
      default:
        MarkRowDirty(row);
        break;
    }
  };
  if (edit) {
    // textEdited comes from the user's typing alone, so text set by code does not mark the row
    // dirty. The spin follows textChanged instead and keeps up with both.
    connect(edit, &QLineEdit::textEdited, this, changed);
    // The arrows step from what was typed.
    connect(edit, &QLineEdit::textChanged, this, [spin](const QString& text) {
      const auto value = ParseValue(text);
      // A number outside the range is not passed on: the spin would bound it and then hold
      // something other than the edit shows.
      if (spin && value && *value >= spin->minimum() && *value <= spin->maximum()) {
        // Otherwise the spin's handler would write the text back and mark the row dirty.
        const QSignalBlocker block(spin);
        spin->setValue(int(*value));
      }
    });
  }
  if (spin && edit) {
    // Only a step of the user's reaches here: the page moves its spins under a blocker.
    connect(spin, &QSpinBox::valueChanged, this, [edit, changed](int value) {
      // setText does not emit textEdited, so the change handler is called explicitly.
      edit->setText(QString::number(value));
      changed();
    });
    ShowArrowsOnly(spin);
  }
  if (QCheckBox* box = RowCheck(row)) {
    connect(box, &QAbstractButton::clicked, this, [this, row] {
      if (row == kCallsRow)
        OnCallsLimitCheck();
      else if (row == kMaxRow)
        OnMaximumCheck();
      else
        OnMulticastMaximumCheck();
    });
  }
}

// The rows are connected before the base class runs, so that m_spins is ready when values and
// ranges are set.
void CBandwidthControlPage::OnInitDialog() {
  for (int row = 0; row < kRowCount; ++row) ConnectRow(row);
  if (auto* box = Control<QCheckBox>(IDC_ALLOW_NREP))
    connect(box, &QAbstractButton::clicked, this, [this] { OnAllowNonRegisteredCheck(); });
  // An update of a selected node's desktop rows refreshes the page.
  m_watchedTables.push_back(kTolvanTableId);
  m_watchedTables.push_back(kMulticastTableId);
  RecordControlPositions();
  CNodeBasePropertyPage::OnInitDialog();
}

// The stored rows are no longer pending; with the marks left on, the next OnOK would process them
// again.
void CBandwidthControlPage::OnChangesSaved() {
  CNodeBasePropertyPage::OnChangesSaved();
  m_rowDirty.fill(0);
}

// ---------------------------------------------------------------------------------------
// Fill

int CBandwidthControlPage::HelpIdOfKinds() const {
  // Each comparison covers the whole union of kinds and names a single bit, so a selection that
  // mixes kinds matches none and gets 12.
  if ((m_kindsLow == 0x40000000u && m_kindsHigh == 0) || (m_kindsLow == 0 && m_kindsHigh == 0x8u))
    return 55;
  if (m_kindsHigh == 0) {
    if (m_kindsLow == 0x4u) return 138;
    if (m_kindsLow == 0x100u) return 57;
    if (m_kindsLow == 0x20000000u) return 13;
  }
  if (m_kindsLow == 0 && m_kindsHigh == 0x100000u) return 267;
  return 12;
}

// True only if every selected node supports the limit; one that does not hides the row for all. No
// server or an empty selection gives false.
bool CBandwidthControlPage::IsOfflineLimitSupported(CKernelData* server,
                                                    const CNodeSelection& selection) {
  if (server == nullptr || selection.IsEmpty()) return false;
  std::vector<const uint8_t*> rows;
  server->GetRecordsByKeys(selection.Keys(), kTolvanTableId, rows);
  // Fewer records than nodes means some node has none in this table and so cannot hold the limit.
  if (rows.size() < size_t(selection.GetCount())) return false;
  const CBaseData* tolvan = server->GetTable(kTolvanTableId);
  for (size_t i = 0; i < rows.size(); ++i) {
    const int64_t version = CKernelData::RowInt(tolvan, rows[i], "ZRTVersion");
    const int64_t app = CKernelData::RowInt(tolvan, rows[i], "AppVersion");
    // Record i is taken to belong to selected node i, so the records must come in the order of the
    // selection.
    const ItemType type = selection.GetType(int(i));
    // From version 50000 on the type does not matter. Below that the type and AppVersion decide:
    // version 46000 with ITEM_CASTOR16 passes at 21100 and fails at 21099.
    const bool supported = version > 49999 ||
                           (version == 46000 && type == ITEM_CASTOR16 && app > 21099) ||
                           (version == 46000 && (type & 0x160200u) != 0 && app > 46099) ||
                           (version == 45000 && type == ITEM_CASTOR12 && app >= 21100);
    if (!supported) return false;
  }
  return true;
}

// Loads the whole page from the selection. The order of the steps counts: the kinds and flags of
// the first step give the rows' limits, those set the spin ranges, and the check states from the
// rows decide the enabling.
void CBandwidthControlPage::FillFromNodeRecords(const std::vector<const uint8_t*>& rows) {
  CKernelData* server = GetServer(0);
  CFilling filling(*this);
  const std::vector<std::string> names =
      m_sheet ? m_sheet->m_selection.Keys() : std::vector<std::string>{};
  const CNodeSelection empty;
  const CNodeSelection& selection = m_sheet ? m_sheet->m_selection : empty;

  // 1. The rows of the three tables, the kinds and the non-registered devices box.
  m_nodeRows = rows;
  m_tolvanRows.clear();
  m_multicastRows.clear();
  CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  if (server) {
    server->GetRecordsByKeys(names, kTolvanTableId, m_tolvanRows);
    server->GetRecordsByKeys(names, kMulticastTableId, m_multicastRows);
  }
  // Collected with OR, so a bit says that at least one selected node is of that kind, not that all
  // are.
  m_kindsLow = m_kindsHigh = 0;
  int allow = kMultiNone;
  bool vaultisTemplate = false;
  for (const uint8_t* row : rows) {
    const uint64_t kinds = uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
    m_kindsLow |= uint32_t(kinds);
    m_kindsHigh |= uint32_t(kinds >> 32);
    MergeMultiValue(allow, CKernelData::RowInt(nodes, row, "AllowNREPCalls") ? 1 : 0);
    if ((kinds >> 32) & 0x100000u &&
        CKernelData::RowTextView(nodes, row, "Description") == kTemplateName)
      vaultisTemplate = true;
  }
  SetCheck(Control<QCheckBox>(IDC_ALLOW_NREP), allow);
  // One such device in the selection sets the flag, and CheckRow then holds every node's value to
  // that family's list.
  m_kt70 = (m_kindsLow & 0x10000u) != 0;
  m_kt90 = (m_kindsLow & 0x2000u) != 0;
  m_orbisPro = (m_kindsHigh & 0x80000u) != 0;
  m_setupBandwidth = GetSelectionMaxSetupBandwidth(selection);
  m_maxPossibleCalls = kMultiNone;
  if (server) {
    std::vector<const uint8_t*> kt;
    server->GetRecordsByKeys(names, kKTPropertiesTableId, kt);
    const CBaseData* table = server->GetTable(kKTPropertiesTableId);
    for (const uint8_t* row : kt)
      MergeMultiValue(m_maxPossibleCalls,
                      int(CKernelData::RowInt(table, row, "MaxPossibleNumberOfCalls")));
  }

  // 2, 3. Each row's state and value. The stored maximum and minimum come from every record,
  // not only those scanned before the state turned indeterminate: the other rows are limited
  // by all the selected nodes.
  m_storedMaximum = -1;
  // Starts from the row's floor, which needs the kinds and m_kt70 from above, and can only rise
  // from there.
  m_storedMinimum = RowLowest(kMinRow);
  for (int row = 0; row < kRowCount; ++row) {
    const std::vector<const uint8_t*>& records = RowRecords(row);
    int state = kUnchecked;
    bool differs = false;
    m_rowValue[size_t(row)] = 0;
    // The first record sets state and number, the others are compared with it. 512 and 512 give a
    // checked row with 512; 512 and 768 a checked row with "N/A"; 512 and no limit the third
    // state. Without records the row stays unchecked.
    for (size_t i = 0; i < records.size(); ++i) {
      const int value = GetRowValue(row, records[i]);
      const bool limited = value != -1;
      if (i == 0) {
        state = limited ? kChecked : kUnchecked;
        m_rowValue[size_t(row)] = value;
      } else if (limited != (state == kChecked)) {
        state = kIndeterminate;
        break;
      } else if (limited && value != m_rowValue[size_t(row)]) {
        differs = true;
      }
    }
    // Only the maximum and minimum rows limit others: the other rows' records are not read
    // again.
    if (row == kMaxRow || row == kMinRow) {
      // Keeps the tightest bounds: maxima of 1024 and 2048 with minima of 64 and 256 leave 256 to
      // 1024.
      for (const uint8_t* record : records) {
        const int value = GetRowValue(row, record);
        // A node without a limit restricts nothing, and as a maximum its -1 would be taken for the
        // smallest.
        if (value == -1) continue;
        if (row == kMaxRow && (m_storedMaximum < 0 || value < m_storedMaximum))
          m_storedMaximum = value;
        if (row == kMinRow) m_storedMinimum = std::max(m_storedMinimum, value);
      }
    }
    if (QSpinBox* spin = m_spins[size_t(row)].Spin()) {
      const QSignalBlocker block(spin);
      // The inner max keeps the range from turning upside down: a floor of 64 with a setup
      // bandwidth of 0 gives 64 to 64.
      spin->setRange(RowLowest(row), std::max(RowLowest(row), RowHighest(row)));
    }
    // Follows setRange, because the spin would bound the number by its former range.
    SetRowState(row, state, differs);
    m_rowDirty[size_t(row)] = 0;
  }

  // 4. Enabling.
  QCheckBox* calls = RowCheck(kCallsRow);
  // SetRowState has already opened a checked row; here the kinds and the template test can close
  // it again, box, edit and spin together.
  const bool callsEnabled = !KindsHave(0x13200u, 0x80001u) && !vaultisTemplate;
  ApplyToControl(calls, callsEnabled);
  const bool callsChecked = callsEnabled && calls && calls->checkState() == Qt::Checked;
  ApplyToControl(control(IDC_CALLS), callsChecked);
  ApplyToControl(control(IDC_CALLS_SPIN), callsChecked);
  QCheckBox* maximum = RowCheck(kMaxRow);
  ApplyToControl(maximum, !(m_kindsLow & 0x20000000u));
  // The lock of OnMaximumCheck, applied to stored data. The multicast box keeps its stored state
  // here, since a fill must not create a change.
  ApplyToControl(RowCheck(kMulticastMaxRow), !(maximum && maximum->checkState() == Qt::Checked));

  // 5. Rows shown. The limits' block splits into the rows the kinds decide; hiding the whole
  // block hides each of them.
  ShowControlRange(IDC_ALLOW_NREP, IDC_CALLS_CHECK, !KindsHave(0xbefec8ffu, 0xfff777f6u),
                   m_allowShown);
  // Combined with each later condition inside the frame's block, so that the rows' shown flags go
  // false along with the block.
  const bool limits = !KindsHave(0x40000100u, 0x8008u);
  m_limitsShown = limits;
  ShowControlRange(IDC_LIMITS_GROUP, IDC_MIN_LABEL, limits, m_maxRowShown);
  ShowControlRange(IDC_MIN_LABEL, IDC_DEFAULT_LABEL, limits && !KindsHave(0x20000144u, 0x100000u),
                   m_minRowShown);
  // One record with a version from 1 to 49999 hides the default row for the whole selection. A
  // version of 0 does not count as old.
  bool oldDesktopClient = false;
  const CBaseData* tolvan = server ? server->GetTable(kTolvanTableId) : nullptr;
  for (const uint8_t* row : m_tolvanRows) {
    const int64_t version = CKernelData::RowInt(tolvan, row, "ZRTVersion");
    if (version >= 1 && version <= 49999) oldDesktopClient = true;
  }
  const bool defaultRow =
      (m_kindsLow & ~0x13000u) == 0 && (m_kindsHigh & ~0x80001u) == 0 && !oldDesktopClient;
  ShowControlRange(IDC_DEFAULT_LABEL, IDC_MULTICAST_GROUP, limits && defaultRow, m_defaultRowShown);
  ShowControlRange(IDC_MULTICAST_GROUP, IDC_OFFLINE_LABEL,
                   limits && AreAllSelectedDesktops(selection), m_multicastShown);
  ShowControlRange(IDC_OFFLINE_LABEL, 0, limits && IsOfflineLimitSupported(server, selection),
                   m_offlineRowShown);
  // Independent of the limits flag: this row stands above the frame.
  ShowControlRange(IDC_CALLS_CHECK, IDC_LIMITS_GROUP, !KindsHave(0x60003700u, 0x88009u),
                   m_callsRowShown);

  // 6.
  m_nIDHelp = HelpIdOfKinds();
  // Values put in by a fill are not edits, so nothing is left marked for storing.
  m_rowDirty.fill(0);
  update();
}

// ---------------------------------------------------------------------------------------
// Checks and storing

void CBandwidthControlPage::CheckRow(CDataExchange& dx, int row) {
  // Names the edit that a following Fail refers to, so it has to precede the tests.
  dx.PrepareCtrl(kRows[row].edit);
  const auto value = RowNumber(row);
  // Both bounds depend on what the other fields hold now. With a minimum of 256 and a maximum of
  // 1024 typed in, a default of 1152 is refused with the "between" message and these two numbers.
  const int lowest = GetRowMinimum(row);
  const int highest = GetRowMaximum(row);
  // The range is checked on the typed number before any conversion to bit/s.
  if (!value || *value < lowest || *value > highest) {
    unsigned id = kRangeBetweenId;
    if (row == kCallsRow)
      id = kRangeId;
    else if (row == kMaxRow)
      id = kRangeFromMinimumId;
    else if (row == kMinRow)
      id = kRangeToMaximumId;
    // The tests below read *value, which is empty when the text was no number, so they count on
    // Fail not returning.
    dx.Fail(QString::fromStdString(
        FormatResString(id, {std::to_string(lowest), std::to_string(highest)})));
  }
  if (row == kCallsRow) return;
  // The first matching family decides. m_kt70 applies to the offline row too; the other two lists
  // do not, and that row then follows the step of 64.
  const std::vector<int>* list = nullptr;
  if (m_kt70)
    list = &kKT70List;
  else if (row == kOfflineRow)
    list = nullptr;
  else if (m_kt90)
    list = &kKT90List;
  else if (m_orbisPro)
    list = &kOrbisProList;
  // A list replaces the step test, so 96 can pass here while without a list it fails, 96 % 64
  // being 32.
  if (list) {
    if (!InList(*list, *value))
      dx.Fail(QString::fromStdString(FormatResString(kListId, {ListText(*list).toStdString()})));
  } else if (*value % kStep != 0) {
    ShowStepMessage(kStep);
    dx.Fail(QString());
  }
}

void CBandwidthControlPage::DoDataExchange(CDataExchange& dx) {
  // Only the saving direction is handled; FillFromNodeRecords does the loading.
  if (!dx.m_bSaveAndValidate) return;
  // Checking the maximum turns the multicast limit on even where the kinds hide it: a row the
  // user cannot see is neither checked nor stored.
  for (int row = 0; row < kRowCount; ++row)
    if (RowShown(row) && RowEnabled(row) && m_rowDirty[size_t(row)]) CheckRow(dx, row);
}

// Works out one value per touched row, then applies it to each selected node's change records.
// Without a server, a sheet or a node change table nothing is stored.
void CBandwidthControlPage::OnOK() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return;
  // The server's rows as they are now: a merge since the fill may have moved them.
  m_nodeRows = SelectedNodeRows();
  const std::vector<std::string> names = m_sheet->m_selection.Keys();
  m_tolvanRows.clear();
  m_multicastRows.clear();
  server->GetRecordsByKeys(names, kTolvanTableId, m_tolvanRows);
  server->GetRecordsByKeys(names, kMulticastTableId, m_multicastRows);
  CDatabaseMsg& updates = m_sheet->GetUpdates();
  CBaseData* nodeChanges = GetChangeTable(updates, kNodeBaseTableId);
  if (nodeChanges == nullptr) return;
  // All or nothing: if one selected node lacks a record in the table, that table's rows are stored
  // for none of them.
  const bool allTolvan = !names.empty() && m_tolvanRows.size() == names.size();
  const bool allMulticast = !names.empty() && m_multicastRows.size() == names.size();
  CBaseData* tolvanChanges = allTolvan ? GetChangeTable(updates, kTolvanTableId) : nullptr;
  CBaseData* multicastChanges = allMulticast ? GetChangeTable(updates, kMulticastTableId) : nullptr;

  // The value each row stores, or none.
  std::array<std::optional<int>, kRowCount> values;
  for (int row = 0; row < kRowCount; ++row) {
    if (!m_rowDirty[size_t(row)] || !RowShown(row)) continue;
    QCheckBox* box = RowCheck(row);
    // m_rowState serves the rows without a box; where there is one, its current state is what
    // counts.
    int state = m_rowState[size_t(row)];
    if (box)
      state = box->checkState() == Qt::PartiallyChecked ? kIndeterminate
              : box->checkState() == Qt::Checked        ? kChecked
                                                        : kUnchecked;
    // The third state means the nodes differ and the user has not chosen, so each keeps its own
    // limit.
    if (state == kIndeterminate) continue;
    if (state == kUnchecked) {
      // -1 takes the limit off, and SetRowValue writes it unscaled.
      values[size_t(row)] = -1;
      continue;
    }
    const auto number = RowNumber(row);
    // Only a value inside the row's limits is stored: the checks ran on every enabled row.
    if (number && *number >= 0 && *number <= RowHighest(row)) values[size_t(row)] = int(*number);
  }

  for (size_t i = 0; i < m_nodeRows.size(); ++i) {
    const uint8_t* node = m_nodeRows[i];
    const std::string number =
        CKernelData::RowText(server->GetTable(kNodeBaseTableId), node, "Number");
    // One table's share of the work for this node: the server's row to compare with and the change
    // record to write to. "added" tells whether GetChangeRecord had to create that record,
    // "changed" whether this page wrote something into it.
    struct Target {
      CBaseData* changes;
      const uint8_t* serverRow;
      const uint8_t* change = nullptr;
      bool added = false, changed = false;
    };
    Target targets[3] = {
        {nodeChanges, node},
        {tolvanChanges, tolvanChanges ? server->FindRecord(number, kTolvanTableId) : nullptr},
        {multicastChanges,
         multicastChanges ? server->FindRecord(number, kMulticastTableId) : nullptr}};
    for (Target& t : targets)
      if (t.changes && t.serverRow) t.change = GetChangeRecord(*t.changes, t.serverRow, &t.added);
    if (targets[0].change)
      StoreCheck(kAllowNrepBit, Control<QCheckBox>(IDC_ALLOW_NREP), *nodeChanges, targets[0].change,
                 "AllowNREPCalls", targets[0].changed);
    for (int row = 0; row < kRowCount; ++row) {
      if (!values[size_t(row)]) continue;
      // The indices follow the order of the targets array above.
      Target& t = targets[kFields[row].table == kNodeBaseTableId ? 0
                          : kFields[row].table == kTolvanTableId ? 1
                                                                 : 2];
      if (t.change == nullptr) continue;
      // Compared in the row's unit: a stored 512000 reads as 512, so entering 512 again changes
      // nothing for this node, while others in the selection may still get it.
      if (GetRowValue(row, t.serverRow) == *values[size_t(row)]) continue;
      SetRowValue(row, *t.changes, t.change, *values[size_t(row)]);
      t.changed = true;
    }
    // Takes back the records created above that received no value, so the update carries no empty
    // changes. A record that was there before stays, since "added" is false for it.
    for (Target& t : targets)
      if (t.change && t.added && !t.changed)
        t.changes->DeleteByKey(KeyImageOf(*t.changes, t.serverRow).data());
  }
}

// Hands over a factory rather than a page, so each call of it makes a new one.
void RegisterBandwidthControlPage() {
  CPageClassRegistry::Register(
      CBandwidthControlPage::kClassName, [] { return new CBandwidthControlPage; },
      CPageClassRegistry::Rule::NodePage);
}
