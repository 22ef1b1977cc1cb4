/*
 * Shows the shared settings of the selected nodes, checks what the user typed and stores the
 * differences as change rows. FillFromNodeRecords merges the selected rows into members, decides
 * which rows are visible and typeable, and keeps the loaded number, description and alias for
 * later comparison. The edit handlers set dirty bits; DoDataExchange validates on the strength of
 * those bits, the loaded values and the visibility flags, CanApply may ask about a changed alias,
 * and OnOK writes to the sheet's update tables. Number, alias and alias type are tied together: an
 * alias of type E.164 follows the number and is not typed by itself.
 */
#include "CGeneralPage.h"

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeRows.h"
#include "DocumentHints.h"
#include "FieldColumn.h"
#include "ItemNames.h"
#include "SheetPrompts.h"

#include "CDataExchange.h"
#include "CStaticLink.h"
#include "CXRIPEdit.h"
#include "data/CBaseData.h"
#include "util/AdminUtilities.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cctype>
#include <string_view>
#include <vector>

namespace {

constexpr int16_t kH323TableId = 49;
constexpr int16_t kSecondaryAliasesTableId = 94;
constexpr const char* kTemplateName = "Template";
// Both the text shown for differing values and the marker the merge tests for, so a stored value
// that reads "N/A" counts as mixed from the start.
constexpr const char* kMixed = "N/A";
constexpr const char* kAdditionalIDsPageClass = "CAdditionalIDsPage";
constexpr const char* kLoginPageClass = "CCommunicationLoginPage";
constexpr int kLoginCategory = 6;
// Bit of a node's state word; CanApply skips its question for certain kinds when it is set.
constexpr uint32_t kConnectedState = 0x40000;

// String table ids: some are loaded as error texts and captions, others are handed to MessageBox
// as questions.
constexpr unsigned kNumberMissingId = 1018;
constexpr unsigned kDescriptionMissingId = 1036;
constexpr unsigned kAliasMissingId = 1515;
constexpr unsigned kNumericH323IdId = 1189;
constexpr unsigned kBadAddressId = 25500;
constexpr unsigned kRenameAdditionalIdId = 1613;
constexpr unsigned kAliasChangeId = 1614;
constexpr unsigned kOfflineAliasChangeId = 1615;
constexpr unsigned kH323AddressId = 33137;
constexpr unsigned kSipAddressId = 33138;
constexpr unsigned kNameLabelId = 1178;
constexpr unsigned kDescriptionLabelId = 1179;
constexpr unsigned kZonePrefixLabelId = 1594;
constexpr unsigned kNumberLabelId = 1595;

// FillFromNodeRecords shows and hides these controls in runs, each named by its first id and the
// id that starts the next run. A control added here therefore belongs inside the run it should
// appear with.
const DlgItem kItems[] = {
    {.id = CGeneralPage::IDC_NUMBER_LABEL,
     .kind = DlgKind::Static,
     .caption = "Directory N&umber :"},
    {.id = CGeneralPage::IDC_NUMBER,
     .kind = DlgKind::FilterEdit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = 32,
     .allowedChars = "0123456789*#"},
    {.id = CGeneralPage::IDC_DESCRIPTION_LABEL,
     .kind = DlgKind::Static,
     .caption = "&Description:"},
    {.id = CGeneralPage::IDC_DESCRIPTION,
     .kind = DlgKind::FilterEdit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = 32},
    {.id = CGeneralPage::IDC_ALIAS_GROUP, .kind = DlgKind::GroupBox, .caption = "H.323 Address"},
    {.id = CGeneralPage::IDC_ALIAS_LABEL, .kind = DlgKind::Static, .caption = "A&lias :"},
    {.id = CGeneralPage::IDC_ALIAS,
     .kind = DlgKind::Edit,
     .cx = 100,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = 255},
    {.id = CGeneralPage::IDC_ALIAS_TYPE_LABEL, .kind = DlgKind::Static, .caption = "&Type:"},
    {.id = CGeneralPage::IDC_ALIAS_TYPE,
     .kind = DlgKind::ComboDropList,
     .cx = 100,
     .style = DS_SAMEROW},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "See more addresses at the"},
    {.id = CGeneralPage::IDC_ADDITIONAL_IDS_LINK,
     .kind = DlgKind::Link,
     .caption = "Additional IDs page",
     .style = DS_SAMEROW},
    {.id = CGeneralPage::IDC_ADDRESS_LABEL,
     .kind = DlgKind::Static,
     .caption = "N&etwork Address:",
     .style = DS_AFTERGROUP},
    {.id = CGeneralPage::IDC_ADDRESS, .kind = DlgKind::IPEdit, .cx = 150, .style = DS_SAMEROW},
    {.id = CGeneralPage::IDC_BUILD_LABEL, .kind = DlgKind::Static, .caption = "Build Number:"},
    {.id = CGeneralPage::IDC_BUILD,
     .kind = DlgKind::Edit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_READONLY},
    {.id = CGeneralPage::IDC_LOGIN_LINK,
     .kind = DlgKind::Link,
     .caption = "Change login properties..."},
};

// The position is the stored value: the combo index is written to AliasType as it is, and the code
// tests 0 for E.164 and 1 for H.323 ID. Reordering the list would change the meaning of stored
// rows.
const char* const kAliasTypes[] = {"E.164", "H.323 ID", "Transport Address",
                                   "URL",   "Email",    "Other"};

// Help ids of the kinds that stand alone in the selection.
struct KindHelp {
  // The lower and upper 32 bits of the 64-bit NodeTypeMask.
  uint32_t low, high;
  int help;
};
// Both halves must match exactly. A selection of kinds 0x1 and 0x4 together gives low 0x5, which
// no entry holds, so the default help is used.
constexpr KindHelp kKindHelp[] = {
    {0x1, 0, 9},         {0x4, 0, 125},       {0x10, 0, 113},      {0x40, 0, 178},
    {0x100, 0, 28},      {0x8000, 0, 11},     {0x20000, 0, 29},    {0x40000, 0, 90},
    {0x1000000, 0, 23},  {0x8000000, 0, 101}, {0x20000000, 0, 25}, {0x40000000, 0, 27},
    {0x80000000, 0, 24}, {0, 0x2, 26},        {0, 0x4, 100},       {0, 0x8, 27},
    {0, 0x10, 95},       {0, 0x20, 184},      {0, 0x40, 133},      {0, 0x80, 181},
    {0, 0x400, 195},     {0, 0x1000, 32},     {0, 0x4000, 190},    {0, 0x8000, 15},
    {0, 0x20000, 277},   {0, 0x100000, 196},  {0, 0x200000, 287},
};
constexpr int kDefaultHelp = 23;

QString Text(unsigned id) { return QString::fromStdString(LoadResString(id)); }

std::string EditText(QWidget* control) {
  return CItemPropertyPage::ControlText(control).toStdString();
}

}  // namespace

// The template is built on the first call and shared by later ones; it points at kItems, which
// lives as long as the program.
const DialogTemplate& CGeneralPage::Template() {
  static const DialogTemplate tpl = {.id = 656,
                                     .caption = "General",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 160,
                                     .items = kItems,
                                     .count = sizeof kItems / sizeof kItems[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

CGeneralPage::CGeneralPage() : CNodeBasePropertyPage(Template()) {}

bool CGeneralPage::IsNewItem() const { return m_sheet && m_sheet->IsNewItemMode(); }

// The edits are watched through textEdited and the combo through activated, which Qt emits for
// user actions and not for changes made by code. Filling the page thus leaves the dirty bits
// alone, and code that changes a text on the user's behalf must set the bit itself.
void CGeneralPage::OnInitDialog() {
  if (auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE)) {
    // One insertion for the list: the model and the combo are told once, not once an item.
    QStringList types;
    for (const char* type : kAliasTypes) types << QString::fromLatin1(type);
    combo->addItems(types);
  }
  auto* number = Control<QLineEdit>(IDC_NUMBER);
  auto* description = Control<QLineEdit>(IDC_DESCRIPTION);
  auto* alias = Control<QLineEdit>(IDC_ALIAS);
  auto* address = Control<CXRIPEdit>(IDC_ADDRESS);
  if (number) connect(number, &QLineEdit::textEdited, this, [this] { OnNumberChanged(); });
  if (description)
    connect(description, &QLineEdit::textEdited, this, [this] { SetDirty(kDescriptionBit); });
  if (alias) connect(alias, &QLineEdit::textEdited, this, [this] { SetDirty(kAliasBit); });
  if (address) connect(address, &QLineEdit::textEdited, this, [this] { SetDirty(kAddressBit); });
  if (auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE))
    connect(combo, &QComboBox::activated, this, [this] { OnAliasTypeChanged(); });
  if (auto* link = Control<CStaticLink>(IDC_ADDITIONAL_IDS_LINK))
    connect(link, &CStaticLink::clicked, this, [this] { OnAdditionalIDsLink(); });
  if (auto* link = Control<CStaticLink>(IDC_LOGIN_LINK))
    connect(link, &CStaticLink::clicked, this, [this] { OnLoginPropertiesLink(); });
  // Number and alias stay read only while a selected Quill is in a conversation.
  SetControlApplicability(IDC_ALIAS, &m_quillRule);
  SetControlApplicability(IDC_NUMBER, &m_quillRule);
  // The base class runs last, when the type list, the connections and the applicability rules are
  // in place.
  CNodeBasePropertyPage::OnInitDialog();
}

// While the type is E.164 a typed number changes two fields: typing 2001 also puts 2001 in the
// alias and marks both, so that OnOK stores the number in the node row and the alias in the H323
// row.
void CGeneralPage::OnNumberChanged() {
  auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE);
  if (combo && combo->currentIndex() == 0) {
    // An E.164 alias is the number itself.
    CFilling filling(*this);
    SetText(control(IDC_ALIAS), ControlText(control(IDC_NUMBER)));
    SetDirty(kAliasBit);
  }
  SetDirty(kNumberBit);
}

// Going to E.164 copies the number into the alias and locks it; leaving E.164 empties it, since
// the number is no fitting start for another type. Between two other types the text stays. For
// example 2001 as E.164 becomes empty under H.323 ID, and a name typed there survives a move to
// Email.
void CGeneralPage::OnAliasTypeChanged() {
  auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE);
  if (combo == nullptr) return;
  const int type = combo->currentIndex();
  // Qt reports activated even when the user picks the current entry again; without this test that
  // would mark the type as changed.
  if (type == m_lastAliasType) return;
  QWidget* alias = control(IDC_ALIAS);
  const QString before = ControlText(alias);
  if (type == 0)
    SetText(alias, ControlText(control(IDC_NUMBER)));
  else if (m_lastAliasType == 0)
    SetText(alias, QString());
  // The text was set by code, which textEdited does not report, so the alias bit is set here, and
  // just when the text really differs.
  if (ControlText(alias) != before) SetDirty(kAliasBit);
  ApplyToControl(alias, type != 0);
  m_lastAliasType = type;
  SetDirty(kTypeBit);
}

void CGeneralPage::OnAdditionalIDsLink() {
  if (m_sheet == nullptr || m_sheet->m_owner == nullptr) return;
  CAdminDoc* doc = m_sheet->m_owner;
  if (!doc->ConfirmPendingSheetChanges()) return;
  // A copy, so the selection passed on does not depend on the sheet's member while the document
  // shows another sheet.
  const CNodeSelection selection = m_sheet->m_selection;
  doc->ShowPropertySheet(selection, true, 0, kAdditionalIDsPageClass, true);
}

void CGeneralPage::OnLoginPropertiesLink() {
  if (m_sheet == nullptr || m_sheet->m_owner == nullptr || IsNewItem()) return;
  CAdminDoc* doc = m_sheet->m_owner;
  if (!doc->ConfirmPendingSheetChanges()) return;
  const CNodeSelection selection = m_sheet->m_selection;
  doc->ShowPropertySheet(selection, true, kLoginCategory, kLoginPageClass, true);
}

// The Additional IDs link depends on whether the sheet has that page, so the links are worked out
// again once the pages are loaded.
void CGeneralPage::OnPagesLoaded() { UpdateLinks(); }

void CGeneralPage::UpdateLinks() {
  // Links work on a read-only page too: they are enabled directly, never by the rules.
  if (QWidget* link = control(IDC_ADDITIONAL_IDS_LINK))
    link->setEnabled(!IsNewItem() && m_sheet && m_sheet->FindPage(kAdditionalIDsPageClass));
  if (QWidget* link = control(IDC_LOGIN_LINK)) link->setEnabled(!IsNewItem());
}

int CGeneralPage::HelpIdOfKinds() const {
  for (const KindHelp& kind : kKindHelp)
    if (m_kindsLow == kind.low && m_kindsHigh == kind.high) return kind.help;
  return kDefaultHelp;
}

// Runs in a fixed order: reset, merge, visibility, captions, enabling, then texts. The single-row
// texts are read early because a default group's description decides whether its number is shown.
// With no rows the members keep their reset values.
void CGeneralPage::FillFromNodeRecords(const std::vector<const uint8_t*>& rows) {
  CKernelData* server = GetServer(0);
  CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  CBaseData* h323 = server ? server->GetTable(kH323TableId) : nullptr;
  CFilling filling(*this);
  const bool newItem = IsNewItem();

  // 1. Reset.
  m_kindsLow = m_kindsHigh = 0;
  m_number.clear();
  m_description.clear();
  m_alias.clear();
  if (auto* address = Control<QLineEdit>(IDC_ADDRESS)) address->clear();
  auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE);
  if (combo) combo->setCurrentIndex(-1);
  m_template = false;
  m_aliasType = kTypeUnknown;
  m_rowCount = int(rows.size());
  std::string build, address;
  bool serviceWithoutAddress = false;

  // 2. Merge the rows. The fields are located once: a fill may merge thousands of rows. A
  // value that turned "N/A" (or an address that emptied) stays so, so its reads stop there.
  // The node's own fields come first, in a short pass whose rows do not wait for each other
  // (each row is far from the last in memory); the aliases, one look-up each, follow.
  const FieldColumn mask(nodes, "NodeTypeMask"), descriptionField(nodes, "Description"),
      numberField(nodes, "Number"), buildField(nodes, "BuildNumber"),
      addressField(nodes, "StrIPAddress"), aliasField(h323, "Alias"), typeField(h323, "AliasType");
  // The rows of the kinds with an alias, in order: their Numbers are read only for the
  // look-ups the alias merge makes, which mostly stop after a few.
  std::vector<const uint8_t*> aliasRows;
  bool firstHasAlias = false;
  bool buildMixed = false;
  if (nodes) aliasRows.reserve(rows.size());
  for (size_t i = 0; i < rows.size() && nodes; ++i) {
    const uint8_t* row = rows[i];
    const uint64_t kinds = uint64_t(mask.Int(row));
    const uint32_t low = uint32_t(kinds), high = uint32_t(kinds >> 32);
    // One template in the selection is enough to treat the whole selection as templates, which
    // hides the rows decided in step 3.
    if (!m_template && descriptionField.Is(row, kTemplateName)) m_template = true;
    if ((low & 0xe101b700u) || (high & 0x88809u)) {
      // Records that aliasRows[0] is the first selected row; the alias merge may take its starting
      // value from that row and no other.
      if (i == 0) firstHasAlias = true;
      aliasRows.push_back(row);
    }
    bool addressTaken = false;
    // Rows of other kinds have no say in the build number. If the first row is of such a kind,
    // build is still empty here, so a later row with build 5 differs from it and the result is
    // "N/A".
    if (!buildMixed && ((low & 0x801ba01u) || (high & 0x1a1405u))) {
      if (i == 0) {
        build = buildField.Text(row);
        address = addressField.Text(row);
        addressTaken = true;
        buildMixed = build == kMixed;
      } else if (!buildField.Is(row, build)) {
        build = kMixed;
        buildMixed = true;
      }
    }
    if (!addressTaken && (i == 0 || !address.empty())) {
      if (i == 0)
        address = addressField.Text(row);
      else if (!addressField.Is(row, address))
        address.clear();
    }
    // The union of the selected kinds. Visibility, captions and enabling are decided from it, so
    // mixing kinds can take away a row that one kind alone would show.
    m_kindsLow |= low;
    m_kindsHigh |= high;
    // Applies to a row of exactly this one kind. A single such row with an empty or all-zero
    // address hides the address row for the whole selection.
    if (low == 0x20000000u && high == 0) {
      const std::string_view rowAddress = addressField.Text(row);
      if (rowAddress.empty() || rowAddress == "0.0.0.0") serviceWithoutAddress = true;
    }
  }
  // Only the first row's alias (when it has one) starts the merge; once alias and type both
  // differ, the rest are not looked up. Nor are they once the alias differs while every
  // alias row of the server holds the type merged so far: no later row could change it.
  bool aliasMixed = false;
  const ByteFieldValues& typesHeld = ByteValuesOf(h323, "AliasType");
  for (size_t k = 0; k < aliasRows.size(); ++k) {
    // The server pointer needs no test: aliasRows is filled only when the node table was found,
    // and that table comes from the server.
    const uint8_t* aliasRow = server->FindRecord(numberField.Text(aliasRows[k]), kH323TableId);
    if (aliasRow == nullptr) continue;
    const uint8_t type = uint8_t(typeField.Int(aliasRow));
    // If the first row has no alias kind, or its H323 row is not found, the merge compares against
    // the empty alias and the unknown type. The first non-empty alias found then turns the text
    // into "N/A" although no two aliases were compared.
    if (k == 0 && firstHasAlias) {
      m_alias = aliasField.Text(aliasRow);
      m_aliasType = type;
      aliasMixed = m_alias == kMixed;
    } else {
      // A value that turned "N/A" is not read again.
      if (!aliasMixed && !aliasField.Is(aliasRow, m_alias)) {
        m_alias = kMixed;
        aliasMixed = true;
      }
      if (type != m_aliasType) m_aliasType = kTypeMixed;
    }
    if (aliasMixed && (m_aliasType == kTypeMixed || typesHeld.OnlyHolds(m_aliasType))) break;
  }

  // 3. Rows shown (7 may still hide the number row of a default group).
  bool showNumber = !KindsHave(0xc0048881u, 0x36559eu) && !m_template;
  const bool showAlias = !KindsHave(0x1efe48ffu, 0xfff777f6u) && !m_template;
  // A new item of kind 0x1 gets no address row, even where its kind would allow one.
  const bool showAddress = !KindsHave(0x60090u, 0x2040f2u) && !m_template &&
                           !serviceWithoutAddress && !(newItem && (m_kindsLow & 0x1));
  const bool showBuild = !KindsHave(0xf7fe45feu, 0xffe5ebfau) && !m_template && !newItem;
  // The link needs a selection made up of these kinds alone. A union of 0x1200 passes, while
  // 0x1201 leaves bit 0x1 after masking and hides it.
  const bool showLogin =
      (m_kindsLow & ~0x3200u) == 0 && (m_kindsHigh & ~0x80000u) == 0 && !m_template;

  // 7 (first part). The texts, since a default group decides its number row.
  bool descriptionReadOnly = false;
  // Several rows give "N/A" for number and description without comparing them, even when the
  // descriptions are equal.
  if (rows.size() > 1) {
    m_number = kMixed;
    m_description = kMixed;
  } else if (rows.size() == 1) {
    const uint8_t* row = rows[0];
    const std::string number = CKernelData::RowText(nodes, row, "Number");
    // A new item's suggested number is kept only if it is still free. Otherwise the field stays
    // blank, and DoDataExchange refuses to save until a number is entered.
    if (!newItem || server->CheckAliasFreeByValue(number, number)) m_number = number;
    m_description = CKernelData::RowText(nodes, row, "Description");
    // For a default group this replaces the choice made from the kinds: "Attendant" shows its
    // number, the others hide it, and none can be renamed.
    if (IsDefaultGroupName(m_description)) {
      descriptionReadOnly = true;
      showNumber = m_description == "Attendant";
    }
    if (m_template) {
      const uint64_t mask = uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
      GetNodeTypeName(uint32_t(mask), uint32_t(mask >> 32), m_description, row, server);
    }
  }
  // The last arguments are the flags that DoDataExchange and OnOK consult later: a number or alias
  // that is not shown is neither checked nor stored.
  ShowControlRange(IDC_NUMBER_LABEL, IDC_DESCRIPTION_LABEL, showNumber, m_numberRow);
  ShowControlRange(IDC_ALIAS_GROUP, IDC_ADDRESS_LABEL, showAlias, m_aliasGroup);
  ShowControlRange(IDC_ADDRESS_LABEL, IDC_BUILD_LABEL, showAddress, m_addressRow);
  ShowControlRange(IDC_BUILD_LABEL, IDC_LOGIN_LINK, showBuild, m_buildRow);
  ShowControlRange(IDC_LOGIN_LINK, 0, showLogin, m_loginLink);

  // 4. Captions.
  const bool sip = (m_kindsHigh & 0x800u) != 0;
  if (auto* group = control(IDC_ALIAS_GROUP))
    group->setProperty("title", Text(sip ? kSipAddressId : kH323AddressId));
  // Must follow ShowControlRange, which treats the alias group as one run; the type label and
  // combo are then taken out again for SIP.
  if (QWidget* label = control(IDC_ALIAS_TYPE_LABEL)) label->setVisible(showAlias && !sip);
  if (combo) combo->setVisible(showAlias && !sip);
  if (auto* label = Control<QLabel>(IDC_DESCRIPTION_LABEL))
    label->setText(
        Text(m_kindsLow == 0x1 && m_kindsHigh == 0 ? kNameLabelId : kDescriptionLabelId));
  if (auto* label = Control<QLabel>(IDC_NUMBER_LABEL)) {
    // True when no bit lies outside the two zone kinds: 0x4 gets the zone prefix caption, 0x5 the
    // ordinary number caption.
    const bool zoneOnly = (m_kindsLow & ~0x8000004u) == 0 && m_kindsHigh == 0;
    label->setText(Text(zoneOnly ? kZonePrefixLabelId : kNumberLabelId));
  }
  if (m_buildRow) SetText(control(IDC_BUILD), QString::fromStdString(build));

  // 5. Enabling.
  const bool one = rows.size() == 1;
  const bool aliasEmpty = m_alias.empty();
  ApplyToControl(control(IDC_DESCRIPTION),
                 one && !m_template && !(m_kindsLow & 0x8000000u) && !descriptionReadOnly);
  // A new item's number can be typed whatever its kind; an existing one is locked for the kinds
  // tested here.
  ApplyToControl(control(IDC_NUMBER),
                 one && (newItem || (!(m_kindsLow & 0x100u) && !(m_kindsHigh & 0x100020u))));
  // An empty alias can be typed so that it can be filled in. One with text is locked if it is
  // E.164, belongs to a new item or is of a listed kind: 2001 as E.164 is locked, while a name
  // stored as H.323 ID on another existing node is open.
  ApplyToControl(control(IDC_ALIAS), one && (aliasEmpty || !(m_aliasType == 0 || newItem ||
                                                             KindsHave(0x40008100u, 0x100808u))));
  ApplyToControl(control(IDC_ALIAS_TYPE),
                 one && (aliasEmpty || !(newItem || KindsHave(0x4001b700u, 0x180809u))));
  // Typeable for a new item that came without an address, and for kind 0x4 at any time.
  ApplyToControl(control(IDC_ADDRESS),
                 one && ((newItem && address.empty()) || (m_kindsLow & 0x4u)));
  ApplyToControl(control(IDC_BUILD), false);  // shown, never typed
  UpdateLinks();

  // 6. The alias type.
  if (combo) combo->setCurrentIndex(m_aliasType <= 5 ? m_aliasType : -1);
  // Kept equal to the combo index, since OnAliasTypeChanged decides by it whether the type changed
  // and whether it left E.164.
  m_lastAliasType = m_aliasType <= 5 ? m_aliasType : -1;

  // 7. Texts.
  SetText(control(IDC_NUMBER), QString::fromStdString(m_number));
  SetText(control(IDC_DESCRIPTION), QString::fromStdString(m_description));
  SetText(control(IDC_ALIAS), QString::fromStdString(m_alias));
  // 8. The address.
  if (auto* edit = Control<CXRIPEdit>(IDC_ADDRESS)) {
    if (!address.empty())
      edit->SetAddress(address);
    else
      edit->clear();
  }

  // 9.
  m_loadedNumber = m_number;
  // These loaded values are the baseline for the save: DoDataExchange passes the old number and
  // alias to the uniqueness checks, and CanApply compares the alias with its loaded text.
  m_loadedDescription = m_description;
  m_loadedAlias = m_alias;
  m_nIDHelp = HelpIdOfKinds();
  // Runs DoDataExchange with saving off, which moves the members to the controls and skips the
  // checks.
  UpdateData(false);
  update();
}

// Works in both directions; the checks run only when saving. The number is exchanged before the
// alias because the alias check compares the two.
void CGeneralPage::DoDataExchange(CDataExchange& dx) {
  const bool saving = dx.m_bSaveAndValidate;
  // 1. The number's text.
  DDX_Text(dx, IDC_NUMBER, m_number);
  CKernelData* server = GetServer(0);
  const bool newItem = IsNewItem();

  // 2. The number.
  if (saving && m_numberRow && ((IsDirty(kNumberBit) && m_number != m_loadedNumber) || newItem)) {
    dx.PrepareCtrl(IDC_NUMBER);
    if (m_number.empty()) dx.Fail(Text(kNumberMissingId));
    if (server && !server->CheckAliasFreeByValue(m_number, m_loadedNumber, 0, true))
      dx.Fail(QString());
  }

  // 3. The address as the edit gives it.
  std::string address;
  auto* addressEdit = Control<CXRIPEdit>(IDC_ADDRESS);
  // The parsed address serves only to tell whether the input is valid; OnOK stores it from the
  // control itself.
  const bool addressValid = addressEdit && addressEdit->GetAddress(address);

  // 4. The description.
  DDX_Text(dx, IDC_DESCRIPTION, m_description);
  // An existing node whose description was already blank can still save other changes; an emptied
  // one, or a new item without one, is refused.
  if (saving && m_description.empty() && (IsDirty(kDescriptionBit) || newItem)) {
    dx.PrepareCtrl(IDC_DESCRIPTION);
    dx.Fail(Text(kDescriptionMissingId));
  }

  // 5. The alias.
  DDX_Text(dx, IDC_ALIAS, m_alias);
  if (m_aliasGroup && saving &&
      (IsDirty(kAliasBit) || IsDirty(kTypeBit) || (m_alias.empty() && newItem))) {
    dx.PrepareCtrl(IDC_ALIAS);
    if (m_alias.empty()) dx.Fail(Text(kAliasMissingId));
    auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE);
    const int type = combo ? combo->currentIndex() : -1;
    if (type < 0) dx.Fail(QString());
    // An E.164 alias equal to the node's own number skips this check: number 2001 with alias 2001
    // is not looked up as an alias.
    if (!(m_alias == m_number && type == 0) && server &&
        !server->CheckAliasFree(m_alias, m_loadedAlias, uint8_t(type),
                                CKernelData::OldAliasType{m_aliasType}, true))
      dx.Fail(QString());
    // For these kinds an H.323 ID may not begin with a digit: "2floor" is refused, "floor2"
    // passes. The cast is needed because isdigit is undefined for negative char values.
    if (((m_kindsLow & 0x10000u) || (m_kindsHigh & 0x1u)) && type == 1 &&
        std::isdigit(static_cast<unsigned char>(m_alias[0])))
      dx.Fail(Text(kNumericH323IdId));
  }

  // 6. The address, when the user can type it.
  if (saving && m_addressRow && m_sheet && m_sheet->m_selection.GetCount() == 1 && addressEdit &&
      !addressEdit->isReadOnly() && !addressValid) {
    // Reached for a single node whose address row is shown and writable, so an unparsable address
    // the user cannot correct here does not block the save.
    dx.PrepareCtrl(IDC_ADDRESS);
    dx.Fail(Text(kBadAddressId));
  }
}

// Returns false only if the user cancels the question about a changed alias. New items, zone
// nodes, certain kinds and unchanged aliases pass without being asked.
bool CGeneralPage::CanApply() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || IsNewItem()) return true;
  // With several nodes selected the loaded number is "N/A", so this exemption is meant for a
  // single node.
  if (const uint8_t* node = server->FindRecord(m_loadedNumber, kNodeBaseTableId)) {
    CBaseData* nodes = server->GetTable(kNodeBaseTableId);
    if (CKernelData::RowInt(nodes, node, "NodeTypeMask") == 4 || server->GetZoneOfNode(node))
      return true;
  }
  if (m_kindsHigh == 0x8000u && m_kindsLow == 0) return true;
  auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE);
  const std::string alias = EditText(control(IDC_ALIAS));
  // A type that was changed and then set back counts as unchanged: H.323 ID to Email and back ends
  // on the loaded type with the same text, and no question appears.
  if (alias == m_loadedAlias &&
      (!IsDirty(kTypeBit) || (combo && combo->currentIndex() == int(m_aliasType))))
    return true;
  unsigned question = kAliasChangeId;
  // For these kinds a connected node needs no question, and one that is not connected gets the
  // offline wording.
  if (KindsHave(0x13600u, 0x80001u)) {
    // Read only: a node without a live status gets none from this question.
    const CNodeStatus* status = server->FindNodeStatus(m_loadedNumber);
    if (status && (status->GetStateWord() & kConnectedState)) return true;
    question = kOfflineAliasChangeId;
  }
  return SheetPrompts().MessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
}

// Handles each selected row by itself: it gets or creates a change row, stores the dirty fields
// and removes the row again if nothing was stored.
void CGeneralPage::OnOK() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return;
  const std::vector<const uint8_t*> rows = SelectedNodeRows();
  CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  CBaseData* h323 = server->GetTable(kH323TableId);
  CBaseData* nodeChanges = GetChangeTable(m_sheet->GetUpdates(), kNodeBaseTableId);
  CBaseData* aliasChanges = h323 ? GetChangeTable(m_sheet->GetUpdates(), kH323TableId) : nullptr;
  if (nodeChanges == nullptr) return;
  auto* combo = Control<QComboBox>(IDC_ALIAS_TYPE);
  bool aliasChanged = false;

  for (const uint8_t* row : rows) {
    // 1.
    bool added = false;
    // The flag tells whether this call created the change row. Only then may it be deleted below;
    // a row that was there before can carry changes stored earlier.
    const uint8_t* change = GetChangeRecord(*nodeChanges, row, &added);
    if (change == nullptr) continue;
    const std::string number = CKernelData::RowText(nodes, row, "Number");
    bool changed = false;
    // 2. The number.
    if (m_numberRow)
      StoreText(kNumberBit, control(IDC_NUMBER), *nodeChanges, change, "Number", changed);
    // 3. The description, and for administrators their login name.
    const std::string oldDescription = CKernelData::RowText(nodes, row, "Description");
    // Kept apart from changed because a stored description has follow-up work: the login name and
    // the additional ID.
    bool described = false;
    StoreText(kDescriptionBit, control(IDC_DESCRIPTION), *nodeChanges, change, "Description",
              described);
    if (described) {
      changed = true;
      const uint32_t low = uint32_t(CKernelData::RowInt(nodes, row, "NodeTypeMask"));
      if (m_kindsLow & 0x1u) {
        // The result can be dropped, as the new description has already marked the row as changed.
        bool ignored = false;
        StoreText(kDescriptionBit, control(IDC_DESCRIPTION), *nodeChanges, change, "LoginName",
                  ignored);
      }
      if ((m_kindsLow & 0x20050u) || (low & 0x20050u))
        RenameAdditionalID(number, oldDescription, EditText(control(IDC_DESCRIPTION)));
    }
    // 4. The address.
    StoreIPText(kAddressBit, control(IDC_ADDRESS), *nodeChanges, change, "StrIPAddress", changed);
    // 5. The alias, in the node's H323 row.
    if (m_aliasGroup && (IsDirty(kAliasBit) || IsDirty(kTypeBit)) && aliasChanges) {
      // Looked up by the number in the server's row, not the typed one, so the alias row is found
      // even when the number changes in the same save.
      if (const uint8_t* aliasRow = server->FindRecord(number, kH323TableId)) {
        bool aliasAdded = false, aliasRowChanged = false;
        const uint8_t* aliasChange = GetChangeRecord(*aliasChanges, aliasRow, &aliasAdded);
        StoreText(kAliasBit, control(IDC_ALIAS), *aliasChanges, aliasChange, "Alias",
                  aliasRowChanged);
        // A change of type alone does not set this, so CheckRebootWarning hears of new alias texts
        // only.
        if (aliasRowChanged) aliasChanged = true;
        if (IsDirty(kTypeBit) && combo && combo->currentIndex() >= 0) {
          const uint8_t type = uint8_t(combo->currentIndex());
          // Compared with the change row rather than the server's row, so going back to the
          // server's type still overwrites a different type stored by an earlier save.
          if (type != uint8_t(CKernelData::RowInt(aliasChanges, aliasChange, "AliasType"))) {
            aliasChanges->SetFieldOfRecord(aliasChange, aliasChanges->GetFieldIndex("AliasType"),
                                           &type, sizeof type);
            aliasRowChanged = true;
          }
        }
        if (!aliasRowChanged && aliasAdded)
          aliasChanges->DeleteByKey(KeyImageOf(*aliasChanges, aliasRow).data());
      }
    }
    // 6.
    if (!changed && added) nodeChanges->DeleteByKey(KeyImageOf(*nodeChanges, row).data());
  }
  CheckRebootWarning(aliasChanged);
}

// Looks for an additional ID of type H.323 ID that equals the old description and, if the user
// agrees, replaces it by the new one. Nothing happens when the names are equal or no such ID
// exists.
void CGeneralPage::RenameAdditionalID(const std::string& number, const std::string& oldName,
                                      const std::string& newName) {
  CKernelData* server = GetServer(0);
  CBaseData* aliases = server ? server->GetTable(kSecondaryAliasesTableId) : nullptr;
  if (aliases == nullptr || oldName == newName) return;
  auto isNodeRow = [&](const CBaseData* table, const uint8_t* row) {
    return CKernelData::RowTextView(table, row, "Number") == number;
  };
  auto isOldName = [&](const CBaseData* table, const uint8_t* row) {
    return isNodeRow(table, row) && CKernelData::RowTextView(table, row, "Alias") == oldName &&
           CKernelData::RowInt(table, row, "AliasType") == 1;
  };
  const uint8_t* named = nullptr;
  for (int r = 0; r < aliases->GetRecordCount() && named == nullptr; ++r)
    if (isOldName(aliases, aliases->GetRecord(r))) named = aliases->GetRecord(r);
  if (named == nullptr) return;
  if (SheetPrompts().MessageBox(kRenameAdditionalIdId, MB_YESNO | MB_ICONQUESTION) != IDYES) return;

  CBaseData* additions = GetChangeTable(m_sheet->GetAdditions(), kSecondaryAliasesTableId);
  if (additions == nullptr) return;
  // The server replaces a node's list by the list it receives: the additions carry the node's
  // whole list, straight from the server's rows, unless they hold it already.
  bool listed = false;
  for (int r = 0; r < additions->GetRecordCount() && !listed; ++r)
    listed = isNodeRow(additions, additions->GetRecord(r));
  if (!listed)
    for (int r = 0; r < aliases->GetRecordCount(); ++r)
      if (isNodeRow(aliases, aliases->GetRecord(r))) additions->AddRecord(aliases->GetRecord(r));
  // Runs backwards so that a deletion does not shift the rows still to be visited.
  for (int r = additions->GetRecordCount() - 1; r >= 0; --r)
    if (isOldName(additions, additions->GetRecord(r))) additions->DeleteRecord(r);
  // The renamed entry starts as a copy of the server's row, so its other fields carry over. That
  // row lies in the server's table and is not touched by the deletions above.
  additions->AddRecord(named);
  additions->SetText("Alias", newName);
  // The alias text has just changed, and the duplicate search below goes by key, so the keys must
  // be rebuilt first.
  additions->BuildKeys(true);
  // The new name may be listed already (under type 1): once is enough.
  const std::vector<uint8_t> key(additions->GetCurrentKey(),
                                 additions->GetCurrentKey() + additions->GetKeyLength());
  std::vector<int> same;
  additions->FindRowsByKey(key.data(), same);
  // With Bob and Robert listed, renaming Bob to Robert leaves two equal rows, and one of them is
  // removed here.
  if (same.size() > 1) additions->DeleteRecord(same.back());
}

// The base class handles the notice first and its result is returned in each case. The page is
// refilled only after a database change on the selected server whose last message has H323 rows
// for a selected node, because the base class is not relied on for the alias table.
bool CGeneralPage::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodeBasePropertyPage::OnServerNotify(hint, object);
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object))
    return result;
  CBaseData* aliases = object->GetLastMessage().FindTableById(kH323TableId);
  if (aliases && IsAnySelectedNodeIn(aliases)) Refresh();
  return result;
}
