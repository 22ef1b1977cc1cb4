#include "CAdditionalIDsPage.h"

#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "SelectionRows.h"
#include "SelectionRules.h"

namespace {

const AliasTypeEntry kTypes[] = {{0, "E.164"}, {1, "H.323 ID"}, {3, "URL"}, {4, "EMAIL"}};

// The parent test the LDAP page makes: any parent but an Accord MCU (server kind bit 35).
constexpr uint32_t kParentLow = 0xffffffffu;
constexpr uint32_t kParentHigh = 0xfffffff7u;

}  // namespace

CAdditionalIDsPage::CAdditionalIDsPage() = default;

const AliasTypeEntry* CAdditionalIDsPage::Types(int& count) {
  count = int(sizeof kTypes / sizeof kTypes[0]);
  return kTypes;
}

void CAdditionalIDsPage::OnInitDialog() {
  int count = 0;
  const AliasTypeEntry* types = Types(count);
  Grid().Configure(count, types, kHeadingId);
  setProperty("helpId", kHelpId);
  CSecondaryAliasesBasePage::OnInitDialog();
}

void CAdditionalIDsPage::OnSetActive() {
  if (m_sheet && m_sheet->IsNewItemMode() && !Grid().IsReadOnly()) {
    CBaseData* nodes = nullptr;
    const uint8_t* node = NewNodeRow(nodes);
    const uint64_t kind = node ? uint64_t(CKernelData::RowInt(nodes, node, "NodeTypeMask")) : 0;
    if ((uint32_t(kind) & kNamedKindsLow) != 0) {
      const std::string name = CKernelData::RowText(nodes, node, "Description");
      // The name follows a rename on another page; rows the user made, or a list the user
      // emptied, stay as they are.
      const bool untouched =
          m_prefilled ? Grid().GetRowCount() == 1 && Grid().GetAliasText(1) == m_prefilledName &&
                            Grid().GetTypeText(1) == Grid().GetTypeName(kNameType)
                      : Grid().GetRowCount() == 0;
      if (untouched) {
        Grid().Clear();
        Grid().AddRow(name, kNameType, true);
        Grid().SetCurrentCell(1, 1);
        m_prefilledName = name;
        m_prefilled = true;
        SetDirty(kListBit);
      }
    }
  }
  CSecondaryAliasesBasePage::OnSetActive();
}

bool CAdditionalIDsPage::IsApplicable(const CNodeSelection& selection) {
  const bool node = CSecondaryAliasesBasePage::IsApplicable(selection);
  return node && SelectionParentsAllow(selection, kParentLow, kParentHigh);
}

void RegisterAdditionalIDsPage() {
  // Page sets are built without windows (and many times over): they offer the page by the
  // node pages' rule, and the sheet, which makes the page, drops it under an Accord MCU.
  CPageClassRegistry::Register(
      CAdditionalIDsPage::kClassName, [] { return new CAdditionalIDsPage; },
      CPageClassRegistry::Rule::NodePage);
}
