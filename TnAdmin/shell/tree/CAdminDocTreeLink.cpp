/*
 * Passes the main tree's questions and commands on to the console document, and sounds on to a
 * player function. With no document the calls do nothing and answer neutrally: empty lists, filter
 * id 1, and true where a false answer would hide nodes or hold back a change of selection. The
 * outdated-version filter is asked for by its own id, apart from the filter the user has chosen.
 * The context menu is the one call with several steps: the document builds it, the group state
 * alters it, the tracker shows it and the document destroys it.
 */
#include "CAdminDocTreeLink.h"

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "NodeItemTypes.h"
#include "filters/CViewFilterBase.h"
#include "ContextMenuModel.h"
#include "util/StringTable.h"

#include <algorithm>

namespace {

constexpr int kNoPageCategory = 21;
constexpr uint32_t kOutdatedFilterId = 5;
}  // namespace

std::vector<CKernelData*> CAdminDocTreeLink::GetServers() {
  return m_document ? m_document->GetServers() : std::vector<CKernelData*>{};
}

int CAdminDocTreeLink::GetViewFilterId() {
  return m_document ? int(m_document->GetCurrentFilterId()) : 1;
}

std::string CAdminDocTreeLink::GetViewFilterName() {
  const char* name = m_document ? m_document->GetViewFilterInfo() : nullptr;
  return name ? name : "";
}

bool CAdminDocTreeLink::FilterPasses(const CNodeSelection& selection) {
  return m_document == nullptr || m_document->FilterAcceptsNode(selection);
}

void CAdminDocTreeLink::CollectFilterChanges(CKernelData* server, int hint,
                                             std::vector<std::pair<std::string, int>>& changes) {
  if (m_document == nullptr) return;
  FilterResultList results;
  m_document->ApplyViewFilter(server, results, hint);
  for (const FILTER_RESULT& r : results) changes.emplace_back(r.key, r.code);
}

void CAdminDocTreeLink::CollectOutdatedChanges(CKernelData* server,
                                               std::vector<std::pair<std::string, int>>& changes) {
  // Filter 5 is fetched by id, so these changes do not depend on which filter the tree is showing.
  // As in CollectFilterChanges, the pairs are appended: what the caller already had in the list
  // stays in front.
  CViewFilterBase* filter = m_document ? m_document->GetFilter(kOutdatedFilterId) : nullptr;
  if (filter == nullptr) return;
  FilterResultList results;
  filter->CollectChanges(server, results, 7);
  for (const FILTER_RESULT& r : results) changes.emplace_back(r.key, r.code);
}

bool CAdminDocTreeLink::IsNodeOutdated(CKernelData* server, const uint8_t* row) {
  CViewFilterBase* filter = m_document ? m_document->GetFilter(kOutdatedFilterId) : nullptr;
  if (filter == nullptr || server == nullptr || row == nullptr) return false;
  // Asked for every node of a load: a server without upgrade records answers at once.
  if (dynamic_cast<CVFSystemOutdated*>(filter) != nullptr && !CVFSystemOutdated::AnyCanPass(server))
    return false;
  CNodeSelection selection;
  // The filter judges selections, so the row is wrapped in a selection of one node, with the type,
  // Number and server a tree item of that row would carry.
  selection.Add(NodeItemTypeOrTemplate(row, server, true),
                CKernelData::RowText(server->GetTable(kNodeBaseTableId), row, "Number"), server);
  return filter->Passes(selection);
}

void CAdminDocTreeLink::PlayItemSound(const std::string& file) {
  if (m_player) m_player(file);
}

void CAdminDocTreeLink::RefreshPropertySheet(const CNodeSelection& selection) {
  if (m_document) m_document->RefreshPropertySheet(selection);
}

void CAdminDocTreeLink::ShowPropertySheet(const CNodeSelection& selection) {
  if (m_document) m_document->ShowPropertySheet(selection, true, kNoPageCategory, {}, true);
}

void CAdminDocTreeLink::ShowPropertiesAtPage(const CNodeSelection& selection, int row, int column) {
  if (m_document) m_document->ShowPropertiesAtPage(selection, row, column);
}

void CAdminDocTreeLink::ShowPropertiesOfView(const CNodeSelection& selection, int row, int column) {
  if (m_document) m_document->ShowPropertiesOfView(selection, row, column);
}

bool CAdminDocTreeLink::CanShowPropertiesOfView(const CNodeSelection& selection) {
  return m_document && m_document->CanShowPropertiesOfView(selection);
}

bool CAdminDocTreeLink::ConfirmPendingSheetChanges() {
  return m_document == nullptr || m_document->ConfirmPendingSheetChanges();
}

bool CAdminDocTreeLink::ConnectServers(const CNodeSelection& selection) {
  // False means nothing was started, so the caller can tell a refused connect from one handed to
  // the document.
  if (m_document == nullptr || !m_document->CanConnectServers(selection)) return false;
  m_document->ConnectServers(selection);
  return true;
}

unsigned CAdminDocTreeLink::TrackSelectionMenu(const CNodeSelection& selection, int groupState,
                                               int x, int y) {
  IContextMenuTracker* tracker = CAdminDoc::GetContextMenuTracker();
  if (m_document == nullptr || tracker == nullptr) return 0;
  CMenuModel* menu = m_document->BuildContextMenu(selection);
  if (menu == nullptr) return 0;
  // The menu must be altered before it is tracked, and the chosen id copied before
  // DestroyContextMenu, since the menu model belongs to the document. The result 0 stands for no
  // document, no tracker or no menu.
  ApplyGroupState(*menu, groupState);
  const unsigned chosen = tracker->TrackPopupMenu(*menu, x, y);
  m_document->DestroyContextMenu();
  return chosen;
}

void CAdminDocTreeLink::ApplyGroupState(CMenuModel& menu, int groupState) {
  if (groupState != -1) return;
  // Items inside administrative groups are taken out of the group, not deleted.
  auto& items = menu.items;
  // For group state -1, a menu of Open, Delete becomes Remove, Open. Only commands at the top
  // level of the menu are looked at; entries inside submenus stay.
  items.erase(std::remove_if(items.begin(), items.end(),
                             [](const CMenuModel& item) {
                               return item.kind == CMenuModel::Kind::Command &&
                                      item.id == kDeleteCommand;
                             }),
              items.end());
  items.insert(items.begin(), CMenuModel::Command(kRemoveGroupNodeCommand, LoadResString(2009)));
}
