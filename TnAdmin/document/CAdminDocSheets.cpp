/*
 * Passes the document's property sheet requests to a single host object that does the actual
 * showing. A request by row and column is first resolved to a category and page class through the
 * page sets, and a request on groups is first turned into a selection of their members before it
 * takes the same path. Without a host the calls do nothing or return a fixed answer.
 */
#include "CAdminDoc.h"
#include "IPropertyPageSets.h"
#include "IPropertySheetHost.h"
#include "SelectionRules.h"

namespace {

// One host serves all documents. The pointer is borrowed: nothing here deletes it, so the host
// must be reset to null before it goes away.
IPropertySheetHost* g_sheetHost = nullptr;

// Passed together with an empty page class when no particular page is asked for.
constexpr int kNoCategory = 21;

// The category and class of entry `row`, page `column` of the selection's page set; false
// when the set has no such page.
bool PageAt(IPropertyPageSets* pages, const CNodeSelection& selection, int row, int column,
            int& category, std::string& pageClass) {
  // On every false return category and pageClass keep the values the caller gave them.
  if (pages == nullptr || row < 0 || column < 0) return false;
  const CPageSet set = pages->GetPageSet(selection);
  if (size_t(row) >= set.categories.size()) return false;
  const CategoryPages& entry = set.categories[size_t(row)];
  if (size_t(column) >= entry.pageClasses.size()) return false;
  category = entry.category;
  pageClass = entry.pageClasses[size_t(column)];
  return true;
}

// Used by both the check and the command for member pages, so that the two accept the same
// selections.
bool GroupsOfOneServer(const CNodeSelection& selection) {
  return CanApplyToSelection(selection, uint32_t(ITEM_GROUP), 0, false, true, 2, true);
}

}  // namespace

void CAdminDoc::SetPropertySheetHost(IPropertySheetHost* host) { g_sheetHost = host; }

IPropertySheetHost* CAdminDoc::GetPropertySheetHost() { return g_sheetHost; }

void CAdminDoc::ShowPropertySheet(const CNodeSelection& selection, bool activate, int category,
                                  const std::string& pageClass, bool refresh) {
  if (g_sheetHost)
    g_sheetHost->ShowPropertySheet(*this, selection, activate, category, pageClass, refresh);
}

void CAdminDoc::ShowPropertiesAtPage(const CNodeSelection& selection, int row, int column) {
  int category = kNoCategory;
  std::string pageClass;
  if (!PageAt(GetPropertyPageSets(), selection, row, column, category, pageClass)) return;
  ShowPropertySheet(selection, true, category, pageClass, true);
}

bool CAdminDoc::CanShowPropertiesOfView(const CNodeSelection& selection) const {
  if (!GroupsOfOneServer(selection)) return false;
  CNodeSelection members;
  // The groups have to be expanded here, because a group without members has no pages to offer.
  GetGroupMembersSelection(selection, members);
  return !members.IsEmpty();
}

void CAdminDoc::ShowPropertiesOfView(const CNodeSelection& selection, int row, int column) {
  if (!GroupsOfOneServer(selection)) return;
  CNodeSelection members;
  GetGroupMembersSelection(selection, members);
  if (members.IsEmpty()) return;
  // Row -1 opens the members' sheet without naming a page. Any other negative row goes on to
  // PageAt, which rejects it.
  if (row == -1) {
    ShowPropertySheet(members, true, kNoCategory, {}, true);
    return;
  }
  ShowPropertiesAtPage(members, row, column);
}

bool CAdminDoc::ShowPropertySheetModal(const CNodeSelection& selection, int category,
                                       const std::string& pageClass, bool wizard) {
  // False can mean a missing host as well as the host's own answer.
  return g_sheetHost &&
         g_sheetHost->ShowPropertySheetModal(*this, selection, category, pageClass, wizard);
}

bool CAdminDoc::ShowNewItemSheet(CKernelData* server, CDatabaseMsg& newRows,
                                 const std::string& name, ItemType type, bool variant) {
  if (name.empty() || g_sheetHost == nullptr) return false;
  return g_sheetHost->ShowNewItemSheet(*this, server, newRows, name, type, variant);
}

bool CAdminDoc::ConfirmPendingSheetChanges() {
  // With no open sheet or no host nothing can be pending, so the caller may go on.
  if (m_propertySheet == nullptr || g_sheetHost == nullptr) return true;
  return g_sheetHost->ConfirmPendingSheetChanges(*this);
}

void CAdminDoc::RefreshPropertySheet(const CNodeSelection& selection) {
  if (m_propertySheet && g_sheetHost) g_sheetHost->RefreshPropertySheet(*this, selection);
}

void CAdminDoc::ForgetPropertySheet() { SetPropertySheet(nullptr); }

void CAdminDoc::GetPageTitles(const std::vector<std::string>& pageClasses,
                              std::vector<std::string>& titles) {
  // Without page sets titles is left as it was.
  if (IPropertyPageSets* pages = GetPropertyPageSets()) pages->GetPageTitles(pageClasses, titles);
}
