/*
 * Fills, checks and stores the product ids, the H.225 version and the location of the selected
 * nodes. Refresh merges two server rows per node, one from the H.323 table and one from the node
 * table, and decides from the nodes' kind bits which rows show and which can be typed in.
 * DoDataExchange moves an edited version into m_h225 and OnOK then writes the dirty fields into
 * the sheet's change tables, so the exchange has to run before OnOK. Server updates that touch a
 * selected node lead back to Refresh.
 */
#include "CH323Page.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "ChangeRows.h"
#include "DocumentHints.h"
#include "MultiValues.h"

#include "CDataExchange.h"
#include "data/CBaseData.h"

#include <QLineEdit>

namespace {

constexpr int16_t kH323TableId = 49;
constexpr int16_t kPhysicalDeviceTableId = 53;
constexpr int16_t kBridgeMCUTableId = 101;
constexpr const char* kTemplateName = "Template";
// Same text as the one StoreFieldText refuses, so an id that differs between nodes is not written
// back even when its dirty bit is set.
constexpr const char* kMixed = "N/A";

// The order of the items counts, not their ids: Refresh hides everything from the vendor label up
// to the location label, and that block takes in the two labels that carry only IDC_STATIC.
const DlgItem kItems[] = {
    {.id = CH323Page::IDC_VENDOR_LABEL, .kind = DlgKind::Static, .caption = "&Vendor ID:"},
    {.id = CH323Page::IDC_VENDOR,
     .kind = DlgKind::Edit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = 255},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "&Product ID:"},
    {.id = CH323Page::IDC_PRODUCT,
     .kind = DlgKind::Edit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = 255},
    {.id = IDC_STATIC, .kind = DlgKind::Static, .caption = "Ver&sion ID:"},
    {.id = CH323Page::IDC_VERSION,
     .kind = DlgKind::Edit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = 255},
    {.id = CH323Page::IDC_LOCATION_LABEL, .kind = DlgKind::Static, .caption = "&Location:"},
    {.id = CH323Page::IDC_LOCATION,
     .kind = DlgKind::Edit,
     .cx = 150,
     .style = DS_SAMEROW | DS_BORDER | DS_AUTOHSCROLL,
     .limitMax = 32},
    {.id = CH323Page::IDC_H225_LABEL, .kind = DlgKind::Static, .caption = "H.225 Version:"},
    {.id = CH323Page::IDC_H225, .kind = DlgKind::Edit, .cx = 40, .style = DS_SAMEROW | DS_BORDER},
};

}  // namespace

const DialogTemplate& CH323Page::Template() {
  static const DialogTemplate tpl = {.id = 1655,
                                     .caption = "Product Info",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 110,
                                     .items = kItems,
                                     .count = sizeof kItems / sizeof kItems[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

CH323Page::CH323Page() : CNodePropertyPage(Template()) {}

bool CH323Page::IsApplicable(const CNodeSelection& selection) {
  return CNodePropertyPage::IsApplicable(selection) && FitsSelection(selection);
}

// A selection without templates fits at once. Otherwise one template is enough to have the
// accumulated kind bits tested: low bits 0x40 meet the mask 0xc1013640 and the page is refused,
// while 0x4 alone meets neither mask and the page stays.
bool CH323Page::FitsSelection(const CNodeSelection& selection) {
  bool hasTemplate = false;
  for (ItemType type : selection.Types()) hasTemplate = hasTemplate || (type & ITEM_TEMPLATE);
  if (!hasTemplate) return true;
  CNodeSelection kinds = selection;
  kinds.AccumulateMasks(false, true);
  return !((kinds.m_nodeKindOrLow & 0xc1013640u) || (kinds.m_nodeKindOrHigh & 0x80001u));
}

// Watches and positions come before the base call, so that the rows are measured as the template
// placed them, before a Refresh can hide any.
void CH323Page::OnInitDialog() {
  WatchControl(kLocationBit, control(IDC_LOCATION));
  WatchControl(kProductBit, control(IDC_PRODUCT));
  WatchControl(kVendorBit, control(IDC_VENDOR));
  WatchControl(kVersionBit, control(IDC_VERSION));
  WatchControl(kH225Bit, control(IDC_H225));
  RecordControlPositions();
  CNodePropertyPage::OnInitDialog();
}

void CH323Page::Refresh() {
  CNodePropertyPage::Refresh();
  if (!IsCreated() || m_sheet == nullptr) return;
  CKernelData* server = GetServer(0);
  CBaseData* nodes = server ? server->GetTable(kNodeBaseTableId) : nullptr;
  CBaseData* h323 = server ? server->GetTable(kH323TableId) : nullptr;
  uint32_t kindsLow = 0, kindsHigh = 0;
  bool hasTemplate = false;
  std::string location = kMultiNoneText, vendor, product, version;
  int h225 = kMultiNone;
  int withRows = 0;
  const bool several = m_sheet->m_selection.GetCount() > 1;
  for (const std::string& name : m_sheet->m_selection.Keys()) {
    if (nodes == nullptr || h323 == nullptr) break;
    const uint8_t* aliasRow = server->FindRecord(name, kH323TableId);
    const uint8_t* node = server->FindRecord(name, kNodeBaseTableId);
    // A node that lacks either row is left out altogether; withRows counts only the nodes that
    // were merged.
    if (aliasRow == nullptr || node == nullptr) continue;
    // The kind mask has 64 bits and is split in halves: 0x40000000000 gives low 0 and high 0x400,
    // which hits 0xc00 below and hides the H.225 row.
    const uint64_t mask = uint64_t(CKernelData::RowInt(nodes, node, "NodeTypeMask"));
    kindsLow |= uint32_t(mask);
    kindsHigh |= uint32_t(mask >> 32);
    if (CKernelData::RowText(nodes, node, "Description") == kTemplateName) hasTemplate = true;
    MergeMultiText(location, CKernelData::RowText(nodes, node, "NodeLocation"), several, false);
    MergeMultiValue(h225, int(CKernelData::RowInt(h323, aliasRow, "H225ProtocolVersion")));
    const std::string rowVendor = CKernelData::RowText(h323, aliasRow, "VendorID");
    const std::string rowProduct = CKernelData::RowText(h323, aliasRow, "ProductID");
    const std::string rowVersion = CKernelData::RowText(h323, aliasRow, "VersionID");
    // The first merged row sets the texts. It is found by count because an empty id is a real
    // value: an empty vendor followed by "A" has to give "N/A". Once mixed, a text stays mixed, as
    // a later "A" differs from "N/A" too.
    if (withRows == 0) {
      vendor = rowVendor;
      product = rowProduct;
      version = rowVersion;
    } else {
      if (rowVendor != vendor) vendor = kMixed;
      if (rowProduct != product) product = kMixed;
      if (rowVersion != version) version = kMixed;
    }
    ++withRows;
  }
  if (location == kMultiNoneText) location.clear();

  SetText(control(IDC_VENDOR), QString::fromStdString(vendor));
  SetText(control(IDC_PRODUCT), QString::fromStdString(product));
  SetText(control(IDC_VERSION), QString::fromStdString(version));
  if (h225 == kMultiNone)
    SetText(control(IDC_H225), QString());
  else
    SetIntText(control(IDC_H225), h225);
  SetText(control(IDC_LOCATION), QString::fromStdString(location));

  ShowControlRange(IDC_VENDOR_LABEL, IDC_LOCATION_LABEL, !(kindsLow & 0x4u), m_idRows);
  ShowControlRange(IDC_H225_LABEL, 0, !(kindsHigh & 0xc00u), m_h225Row);

  ApplyToControl(control(IDC_LOCATION), withRows > 0);
  // Equality, not a bit test: the ids are open for typing only if 0x40 is the sole kind. Adding a
  // node of kind 0x4 gives 0x44 and locks them, as does a node described as "Template".
  const bool typed = kindsLow == 0x40u && kindsHigh == 0 && !hasTemplate;
  for (int id : {int(IDC_VENDOR), int(IDC_PRODUCT), int(IDC_VERSION), int(IDC_H225)})
    ApplyToControl(control(id), typed);

  // The controls now hold server values; a bit left set would make OnOK store a field nobody
  // edited.
  m_dirtyMask = 0;
  SetModified(false);
  // Exact matches again, so a selection of mixed kinds, such as 0x80000004, falls through to 30.
  if (kindsLow == 0x80000000u && kindsHigh == 0)
    m_nIDHelp = 31;
  else if ((kindsLow == 0x40000000u && kindsHigh == 0) || (kindsLow == 0 && kindsHigh == 0x8u))
    m_nIDHelp = 33;
  else if (kindsLow == 0x4u && kindsHigh == 0)
    m_nIDHelp = 127;
  else if (kindsLow == 0x8000u && kindsHigh == 0)
    m_nIDHelp = 187;
  else
    m_nIDHelp = 30;
}

bool CH323Page::OnServerNotify(int hint, CKernelData* object) {
  const bool result = CNodePropertyPage::OnServerNotify(hint, object);
  if (hint != HINT_DB_AFTER || object == nullptr || m_sheet == nullptr ||
      !m_sheet->IsSelectedServer(object))
    return result;
  CDatabaseMsg& last = object->GetLastMessage();
  if (last.GetAction() != DB_UPDATE) return result;
  for (int16_t id : {kH323TableId, kBridgeMCUTableId, kPhysicalDeviceTableId}) {
    CBaseData* table = last.FindTableById(id);
    if (table && IsAnySelectedNodeIn(table)) Refresh();
  }
  return result;
}

// Only the version goes through the exchange; OnOK reads the other fields straight from their
// controls. An untouched version is skipped, since it may be empty or hold the mixed text, and
// neither is a number from 1 to 4.
void CH323Page::DoDataExchange(CDataExchange& dx) {
  if (!dx.m_bSaveAndValidate || !IsDirty(kH225Bit)) return;
  DDX_Text(dx, IDC_H225, m_h225);
  DDV_MinMaxInt(dx, m_h225, 1, 4);
}

void CH323Page::OnOK() {
  CKernelData* server = GetServer(0);
  if (server == nullptr || m_sheet == nullptr) return;
  CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  std::vector<const uint8_t*> aliasRows;
  server->GetRecordsByKeys(m_sheet->m_selection.Keys(), kH323TableId, aliasRows);
  CBaseData* aliasChanges = GetChangeTable(m_sheet->GetUpdates(), kH323TableId);
  CBaseData* nodeChanges = GetChangeTable(m_sheet->GetUpdates(), kNodeBaseTableId);
  if (aliasChanges == nullptr) return;
  const int h225Field = aliasChanges->GetFieldIndex("H225ProtocolVersion");
  for (const uint8_t* row : aliasRows) {
    bool added = false, changed = false;
    const uint8_t* change = GetChangeRecord(*aliasChanges, row, &added);
    if (change == nullptr) continue;
    StoreText(kVendorBit, control(IDC_VENDOR), *aliasChanges, change, "VendorID", changed);
    StoreText(kProductBit, control(IDC_PRODUCT), *aliasChanges, change, "ProductID", changed);
    StoreText(kVersionBit, control(IDC_VERSION), *aliasChanges, change, "VersionID", changed);
    // m_h225 counts only with its dirty bit set, because DoDataExchange fills it in that case
    // alone. The range check there also lets it fit into 16 bits.
    if (IsDirty(kH225Bit) && h225Field >= 0 &&
        CKernelData::RowInt(aliasChanges, change, "H225ProtocolVersion") != m_h225) {
      const int16_t value = int16_t(m_h225);
      aliasChanges->SetFieldOfRecord(change, h225Field, &value, sizeof value);
      changed = true;
    }
    // A row added just now without any difference is taken out again, so that it is not sent as a
    // change. A row that was there before stays, as it may carry other edits.
    if (!changed && added) aliasChanges->DeleteByKey(KeyImageOf(*aliasChanges, row).data());

    // The node's own row takes the location.
    const std::string number = CKernelData::RowText(server->GetTable(kH323TableId), row, "Number");
    const uint8_t* node = server->FindRecord(number, kNodeBaseTableId);
    if (node == nullptr || nodeChanges == nullptr || nodes == nullptr) continue;
    bool nodeAdded = false, nodeChanged = false;
    const uint8_t* nodeChange = GetChangeRecord(*nodeChanges, node, &nodeAdded);
    StoreText(kLocationBit, control(IDC_LOCATION), *nodeChanges, nodeChange, "NodeLocation",
              nodeChanged);
    if (!nodeChanged && nodeAdded) nodeChanges->DeleteByKey(KeyImageOf(*nodeChanges, node).data());
  }
}
