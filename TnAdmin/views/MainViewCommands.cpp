// The main view's command table: every server and node command with its update handler.
// A handler builds the selection, hands it to one document operation and drops it; an
// update handler asks the enabling rule of the same selection and changes nothing. The
// router runs a command only after its update handler allowed it.

#include "CMainView.h"

#include "CAdminDoc.h"
#include "CAdminDocCommands.h"
#include "CKernelData.h"
#include "CMainTreeModel.h"
#include "CNodeSelection.h"
#include "CTreeItemParam.h"
#include "NodeCommandTables.h"
#include "NodeItemTypes.h"
#include "SelectionRules.h"

#include "data/CDatabaseMsg.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>

namespace {

constexpr int16_t kNodeBaseTable = 76;
constexpr int16_t kLoginStatusTable = 71;
constexpr unsigned IDS_DELETE_LOGIN_REQUESTS = 2069;
constexpr unsigned IDS_DELETE_RECORDS_FAILED = 1050;
// The sheet opened by Properties: no page category.
constexpr int kNoPageCategory = 21;

// Node kinds and item types are 64-bit masks that the rules and document operations take as two
// halves: 0x0000000500000002 splits into Lo 2 and Hi 5.
uint32_t Lo(uint64_t v) { return uint32_t(v); }
uint32_t Hi(uint64_t v) { return uint32_t(v >> 32); }
using nodecommands::kBandwidthGroupKind;
using nodecommands::Kind;
using nodecommands::kNewNodes;
using nodecommands::kNewServices;

// A missing server counts as level 0 and so fails each test for level 3.
int Level(const CKernelData* server) { return server ? server->GetAdminLevel() : 0; }

constexpr uint64_t kAdministrativeGroupKind = Kind(0, 0x40000);

// The row of the selected login request in its server's LoginStatus table: its key image
// (empty when the item or the server has none).
std::string LoginRequestKey(const CTreeItem* item) {
  const auto* request = item ? dynamic_cast<const CLSTreeItemParam*>(item->param.get()) : nullptr;
  CKernelData* server = item ? item->Server() : nullptr;
  const CBaseData* logins = server ? server->GetTable(kLoginStatusTable) : nullptr;
  if (request == nullptr || logins == nullptr) return {};
  // The key is made by the table code itself: an empty table of the same layout gets one record
  // with the request's three values, and BuildKeys turns them into the key bytes. The values must
  // be set before that call. The result can be passed to FindByKey on the server's own table.
  CDatabaseMsg scratch;
  CBaseData* row = scratch.AddEmptyTableCopy(logins);
  if (row == nullptr) return {};
  row->AddRecord();
  row->SetInt64("NodeTypeMask", int64_t(request->m_nodeTypeMask));
  row->SetText("LoginName", request->m_loginName);
  row->SetText("StrMACAddress", request->m_macAddress);
  row->BuildKeys(true);
  // The key is binary and may contain zero bytes, so it is copied with its explicit length, and
  // before `scratch` and its record go out of scope.
  return std::string(reinterpret_cast<const char*>(row->GetKey(0)), row->GetKeyLength());
}

}  // namespace

IMainViewDocument* CMainView::CommandDocument() {
  // A document set from outside takes precedence and isn't owned. Otherwise the wrapper around the
  // view's CAdminDoc is made on first use, owned by the view and reused. The result is null when
  // the view has neither, so callers must test it.
  if (m_commandDoc != nullptr) return m_commandDoc;
  if (!m_ownCommands)
    if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument()))
      m_ownCommands = std::make_unique<CAdminDocCommands>(doc);
  return m_ownCommands.get();
}

void CMainView::SetCommandDocument(IMainViewDocument* document) {
  // Just the pointer is kept, so the caller has to keep the object alive while it is set. Null
  // goes back to the view's own wrapper.
  m_commandDoc = document;
  InvalidateSelection();
}

// Nothing is rebuilt here. A cache filled at generation 7 no longer matches once the counter is 8,
// and the next CurrentSelection call builds it anew, so several changes in a row cost one rebuild.
void CMainView::InvalidateSelection() { ++m_treeGeneration; }

const CNodeSelection& CMainView::CurrentSelection(int* groupState) {
  const std::vector<CTreeItem*>& items = m_tree.Selection();
  // Update handlers ask often, so the selection is rebuilt only on a change. Comparing the item
  // pointers notices a different selection; the generation covers changes that leave the same
  // items selected. The returned reference lasts until the next rebuild, so it should not be held
  // across calls that may alter the tree.
  if (!m_cache.valid || m_cache.generation != m_treeGeneration || m_cache.items != items) {
    m_cache.selection = CNodeSelection();
    m_cache.groupState = 0;
    // The row facts were gathered for the old selection and would give wrong answers for the new
    // one.
    m_cache.rowFacts.Clear();
    m_tree.BuildSelection(m_cache.selection, false, false, &m_cache.groupState);
    m_cache.items = items;
    m_cache.generation = m_treeGeneration;
    m_cache.valid = true;
  }
  if (groupState != nullptr) *groupState = m_cache.groupState;
  return m_cache.selection;
}

CNodeSelection CMainView::CommandSelection(int* groupState) {
  // The tree's selection, the one the update handler allowed.
  CNodeSelection selection;
  // Built afresh and returned by value, so a running operation keeps its own selection even if the
  // tree changes and the cache is rebuilt meanwhile.
  int state = 0;
  m_tree.BuildSelection(selection, false, false, &state);
  if (groupState != nullptr) *groupState = state;
  return selection;
}

const std::vector<unsigned>& CMainView::CommandIds() {
  // Built once, on the first call; the returned reference stays valid for the rest of the program.
  // Ids of the new-node commands are appended from their table, so an entry added there needs no
  // second edit here.
  static const std::vector<unsigned> ids = [] {
    std::vector<unsigned> out = {
        32790, 32789, 32791, 32793, 33154, 33123, 33093, 33097, 33022, 32844, 32845, 33069, 33070,
        33126, 33148, 33155, 33087, 34001, 33042, 32799, 33091, 33094, 33043, 33044, 32792, 34003,
        32798, 33045, 32811, 34008, 34002, 34010, 33085, 33095, 33125, 33082, 33121, 33074, 33077,
        33139, 33141, 33083, 33146, 33150, 33152, 33153, 33133, 33032, 33033, 57607, 57609};
    for (const nodecommands::NewNode& c : kNewNodes) out.push_back(c.id);
    return out;
  }();
  return ids;
}

void CMainView::RegisterCommands() {
  // An operation of the document on the plain selection.
  auto command = [this](unsigned id, void (IMainViewDocument::*operation)(const CNodeSelection&)) {
    // Document and selection are fetched when the command runs, not when it is registered, so a
    // document set later is the one used. Without a document the command does nothing.
    OnCommand(id, [this, operation] {
      if (IMainViewDocument* doc = CommandDocument()) (doc->*operation)(CommandSelection());
    });
  };
  // An enabling rule of the plain selection.
  auto rule = [this](unsigned id, std::function<bool(const CNodeSelection&)> test) {
    OnUpdateCommand(id, [this, test = std::move(test)](CCmdUI& ui) {
      // The document is tested first and the rule runs only if there is one. The rules below rely
      // on this order when they use CommandDocument() without a test of their own.
      ui.Enable(CommandDocument() != nullptr && test(CurrentSelection()));
    });
  };
  auto single = [](const CNodeSelection& s) { return s.GetCount() == 1; };

  // --- Servers ---
  command(32790, &IMainViewDocument::ConnectServers);
  rule(32790, [this](const CNodeSelection& s) { return CommandDocument()->CanConnectServers(s); });
  command(32789, &IMainViewDocument::DisconnectServers);
  rule(32789,
       [this](const CNodeSelection& s) { return CommandDocument()->CanDisconnectServers(s); });
  command(32791, &IMainViewDocument::RefreshServers);
  rule(32791, [this](const CNodeSelection& s) { return CommandDocument()->CanRefreshServers(s); });
  command(32793, &IMainViewDocument::RemoveServers);
  rule(32793, [this](const CNodeSelection& s) { return CommandDocument()->CanRemoveServers(s); });
  OnCommand(33154, [this] {
    IMainViewDocument* doc = CommandDocument();
    const CNodeSelection selection = CommandSelection();
    if (doc == nullptr || selection.IsEmpty()) return;
    // One selected zone goes as it is: the users are created under it.
    if (selection.GetCount() == 1 && selection.GetType(0) == ITEM_ZONE)
      return doc->ImportUsersFile(selection);
    // Any other selection is reduced to the server of its first entry: three users selected on one
    // server import into that server, not under a user.
    CNodeSelection server;
    server.Add(ITEM_SERVER, std::string(), selection.GetServer(0));
    doc->ImportUsersFile(server);
  });
  rule(33154, [](const CNodeSelection& s) {
    // The import creates nodes: Super User only, like every other command that adds them.
    const CKernelData* server = s.IsEmpty() ? nullptr : s.GetServer(0);
    // The order matters: the server is tested before its connection, and the connection before it
    // is asked for its state.
    return server != nullptr && server->GetConnection() != nullptr &&
           server->GetConnection()->IsConnected() && Level(server) >= 3;
  });
  command(33123, &IMainViewDocument::RunSoftwareUpdateWizard);
  rule(33123, [](const CNodeSelection& s) { return CanRunSoftwareUpdateWizard(s); });
  command(33093, &IMainViewDocument::OpenWebReporting);
  rule(33093, [](const CNodeSelection& s) { return CanOpenWebPages(s); });
  command(33097, &IMainViewDocument::OpenStewardHomePage);
  rule(33097, [](const CNodeSelection& s) { return CanOpenWebPages(s); });
  // Backup of the selected servers' databases. No menu, toolbar or key carries it and its
  // update handler keeps it disabled, as the console has always had it.
  OnCommand(33022, [this] {
    IMainViewDocument* doc = CommandDocument();
    if (doc == nullptr) return;
    // The selection may hold nodes of several servers; the backup is given the servers, not the
    // nodes.
    CNodeSelection servers;
    GetSelectionServers(CommandSelection(), servers);
    constexpr int32_t kBackupMoreInfo = 8;
    if (!servers.IsEmpty()) doc->BackupServerDatabases(servers, kBackupMoreInfo);
  });
  OnUpdateCommand(33022, [](CCmdUI& ui) { ui.Enable(false); });

  // --- Views ---
  command(32844, &IMainViewDocument::OpenLoginStatusView);
  command(32845, &IMainViewDocument::OpenSystemLoggingView);
  command(33069, &IMainViewDocument::OpenLDAPServersView);
  command(33070, &IMainViewDocument::OpenParapetServersView);
  for (unsigned id : {32844u, 32845u, 33069u, 33070u})
    rule(id, [](const CNodeSelection& s) { return CanOpenServerTableView(s); });
  for (unsigned id : {33126u, 33148u}) {
    command(id, &IMainViewDocument::OpenPBXViews);
    rule(id, [this](const CNodeSelection& s) {
      return CanOpenMitelPBXView(s, CommandDocument()->Servers());
    });
  }
  command(33155, &IMainViewDocument::ShowInNodeStatusView);
  command(33087, &IMainViewDocument::ViewNodeEvents);
  rule(33087, [](const CNodeSelection& s) { return CanViewNodeEvents(s); });
  OnCommand(34001, [this] {
    IMainViewDocument* doc = CommandDocument();
    const CNodeSelection selection = CommandSelection();
    // The rule for this command admits a single entry, so the first tree item is the request
    // meant. The tree item is needed because the row key is built from its parameters, which the
    // node selection doesn't supply.
    if (doc == nullptr || m_tree.Selection().empty()) return;
    doc->ShowLoginRequest(selection, LoginRequestKey(m_tree.Selection().front()));
  });
  rule(34001, [single](const CNodeSelection& s) {
    return single(s) && s.GetType(0) == ITEM_LOGIN_REQUEST &&
           CanApplyToSelection(s, 0, 0, false, false, 2, false);
  });

  // --- New nodes ---
  for (const nodecommands::NewNode& c : kNewNodes) {
    // The kind is captured by value, so each handler keeps its own and doesn't depend on the loop
    // variable.
    const uint64_t kind = c.kind;
    OnCommand(c.id, [this, kind] {
      if (IMainViewDocument* doc = CommandDocument())
        doc->AddNode(Lo(kind), Hi(kind), CommandSelection());
    });
    rule(c.id, [kind](const CNodeSelection& s) { return CanAddNode(Lo(kind), Hi(kind), s); });
  }
  OnCommand(33042, [this] {
    IMainViewDocument* doc = CommandDocument();
    const CNodeSelection selection = CommandSelection();
    if (doc == nullptr) return;
    // Only a single selected group becomes the parent, through its key. Any other selection passes
    // an empty key, and the selection itself goes along in both cases.
    const bool inGroup = selection.GetCount() == 1 && selection.GetType(0) == ITEM_GROUP;
    doc->AddAdministrativeGroup(inGroup ? selection.GetKey(0) : std::string(), selection);
  });
  rule(33042, [](const CNodeSelection& s) {
    return CanAddNode(Lo(kAdministrativeGroupKind), Hi(kAdministrativeGroupKind), s);
  });
  OnCommand(32799, [this] {
    IMainViewDocument* doc = CommandDocument();
    const CNodeSelection selection = CommandSelection();
    if (doc == nullptr) return;
    // Works like the administrative group above, but the parent has to be a bandwidth group.
    const bool inGroup = selection.GetCount() == 1 && selection.GetType(0) == ITEM_BANDWIDTH_GROUP;
    doc->AddBandwidthGroup(inGroup ? selection.GetKey(0) : std::string(), selection);
  });
  rule(32799, [](const CNodeSelection& s) {
    return CanAddNode(Lo(kBandwidthGroupKind), Hi(kBandwidthGroupKind), s);
  });
  command(33091, &IMainViewDocument::AddAccordMeetingRoom);
  rule(33091, [](const CNodeSelection& s) { return CanAddAccordMeetingRoom(s); });
  command(33094, &IMainViewDocument::AddMitelPhone);
  rule(33094, [](const CNodeSelection& s) { return CanAddMitelPhone(s); });
  for (const nodecommands::NewService& c : kNewServices) {
    // One copy per entry serves both handlers, so the test and the action work with the same kind
    // and the same permitted parents.
    const nodecommands::NewService service = c;
    OnCommand(c.id, [this, service] {
      AddChildToSelection(Lo(service.kind), Hi(service.kind), Lo(service.parents),
                          Hi(service.parents));
    });
    OnUpdateCommand(c.id, [this, service](CCmdUI& ui) {
      ui.Enable(CanAddChildToSelection(Lo(service.kind), Hi(service.kind), Lo(service.parents),
                                       Hi(service.parents)));
    });
  }

  // --- Node editing ---
  OnCommand(ID_PROPERTIES, [this] { OnProperties(); });
  rule(ID_PROPERTIES, [](const CNodeSelection& s) { return !s.IsEmpty(); });
  // One command id carries two numbers: its distance from the first id, divided by the pages per
  // category, gives the category, and the remainder the page. With ten pages per category, say,
  // distance 23 means category 2, page 3. Whoever builds such ids has to use the same formula.
  OnCommandRange(ID_FIRST_PAGE, ID_LAST_PAGE, [this](unsigned id) {
    if (IMainViewDocument* doc = CommandDocument())
      doc->ShowPropertiesAtPage(CommandSelection(), int((id - ID_FIRST_PAGE) / kPagesPerCategory),
                                int((id - ID_FIRST_PAGE) % kPagesPerCategory));
  });
  // Without a page id there is nothing to decode, so -1 stands in for both category and page.
  OnCommand(ID_MEMBER_PROPERTIES, [this] {
    if (IMainViewDocument* doc = CommandDocument())
      doc->ShowPropertiesOfView(CommandSelection(), -1, -1);
  });
  rule(ID_MEMBER_PROPERTIES,
       [this](const CNodeSelection& s) { return CommandDocument()->CanShowPropertiesOfView(s); });
  // The same encoding as for the node pages, counted from this range's own first id.
  OnCommandRange(ID_FIRST_MEMBER_PAGE, ID_LAST_MEMBER_PAGE, [this](unsigned id) {
    if (IMainViewDocument* doc = CommandDocument())
      doc->ShowPropertiesOfView(CommandSelection(),
                                int((id - ID_FIRST_MEMBER_PAGE) / kPagesPerCategory),
                                int((id - ID_FIRST_MEMBER_PAGE) % kPagesPerCategory));
  });
  command(32798, &IMainViewDocument::DeleteNodes);
  OnUpdateCommand(32798, [this](CCmdUI& ui) {
    int groupState = 0;
    const CNodeSelection& s = CurrentSelection(&groupState);
    // The group state computed along with the selection decides between two commands: 1 admits
    // deleting, -1 admits removing from groups, and 0 neither, so they can't both be enabled for
    // one selection. CurrentSelection has to run before m_cache.rowFacts is used, since it clears
    // facts of an older selection.
    ui.Enable(CommandDocument() != nullptr && groupState == 1 &&
              CanDeleteNodes(s, m_cache.rowFacts));
  });
  OnCommand(33045, [this] {
    // Hands over the tree items themselves: the entries of a node selection are added as type, key
    // and server, which doesn't tell under which group an item was selected.
    if (IMainViewDocument* doc = CommandDocument()) doc->RemoveFromGroups(m_tree.Selection());
  });
  OnUpdateCommand(33045, [this](CCmdUI& ui) {
    int groupState = 0;
    const CNodeSelection& s = CurrentSelection(&groupState);
    ui.Enable(CommandDocument() != nullptr && groupState == -1 && !s.IsEmpty() &&
              Level(s.GetServer(0)) >= 3);
  });
  command(32811, &IMainViewDocument::ChangeNumbers);
  // `rule` fetches the current selection just before this test, so the cached row facts belong to
  // the same selection as `s`.
  rule(32811, [this](const CNodeSelection& s) { return CanChangeNumbers(s, m_cache.rowFacts); });
  command(34008, &IMainViewDocument::MakePermanent);
  rule(34008, [](const CNodeSelection& s) { return CanMakePermanent(s); });
  OnCommand(34002, [this] { OnNodesGrantLoginPermission(); });
  OnCommand(34010, [this] { OnNodesDeleteLoginRequest(); });
  for (unsigned id : {34002u, 34010u})
    rule(id, [](const CNodeSelection& s) {
      // Without this test an empty selection would pass the loop and enable the command. Each
      // entry is checked against its own server, so a single request on a server with a lower
      // level disables it for the whole selection.
      if (s.IsEmpty()) return false;
      for (int i = 0; i < s.GetCount(); ++i)
        if (s.GetType(i) != ITEM_LOGIN_REQUEST || Level(s.GetServer(i)) < 3) return false;
      return true;
    });
  OnCommandRange(ID_UNPIN_BANDWIDTH_GROUP, ID_LAST_BANDWIDTH_GROUP,
                 [this](unsigned id) { OnNodesPinIntoBandwidthGroup(id); });
  // The entries stay as the menu built them, but pinning writes the nodes: Super User only,
  // as for a drag onto a group.
  OnUpdateCommandRange(ID_UNPIN_BANDWIDTH_GROUP, ID_LAST_BANDWIDTH_GROUP, [this](CCmdUI& ui) {
    // This handler can disable an entry but doesn't enable one; with nothing selected it leaves
    // the entry as it is.
    const CNodeSelection& s = CurrentSelection();
    if (!s.IsEmpty() && Level(s.GetServer(0)) < 3) ui.Enable(false);
  });

  // --- Node actions ---
  command(33085, &IMainViewDocument::InitiateP2PCall);
  rule(33085, [](const CNodeSelection& s) { return CanInitiateP2PCall(s); });
  command(33095, &IMainViewDocument::InitiateISDNCall);
  rule(33095, [](const CNodeSelection& s) { return CanInitiateISDNCall(s); });
  command(33125, &IMainViewDocument::TestLCRRules);
  rule(33125, [](const CNodeSelection& s) { return CanTestLCRRules(s); });
  OnCommand(33082, [this] { OnNodesHangUpCalls(); });
  rule(33082, [](const CNodeSelection& s) { return CanHangUpCalls(s); });
  command(33121, &IMainViewDocument::RebootNode);
  rule(33121, [](const CNodeSelection& s) { return CanRebootNode(s); });
  command(33074, &IMainViewDocument::OpenDeviceWebPage);
  command(33077, &IMainViewDocument::OpenDeviceWebPageExternal);
  for (unsigned id : {33074u, 33077u})
    rule(id, [this](const CNodeSelection& s) {
      // Web support is passed as a question, not as an answer, so the rule decides whether the
      // document is asked at all.
      return CanOpenDeviceWebPage(s, [&] { return CommandDocument()->SupportsWebManagement(s); });
    });
  command(33139, &IMainViewDocument::PingNode);
  rule(33139, single);
  command(33141, &IMainViewDocument::LaunchApplication);
  rule(33141, single);
  command(33083, &IMainViewDocument::RunQuillUpgradeUtility);
  rule(33083, [](const CNodeSelection& s) { return CanRunQuillUpgradeUtility(s); });
  command(33146, &IMainViewDocument::RunKTUpgradeUtility);
  rule(33146, [](const CNodeSelection& s) { return CanRunKTUpgradeUtility(s); });
  command(33150, &IMainViewDocument::RunDataUtility);
  rule(33150, [](const CNodeSelection& s) { return CanRunDataUtility(s); });
  command(33152, &IMainViewDocument::RunXQBUtility);
  rule(33152, [](const CNodeSelection& s) { return CanRunXQBUtility(s); });
  command(33153, &IMainViewDocument::RunTelnet);
  rule(33153, [](const CNodeSelection& s) { return CanRunTelnet(s); });
  command(33133, &IMainViewDocument::UpdateEndpointSoftware);
  rule(33133, [](const CNodeSelection& s) { return CanUpdateEndpointSoftware(s); });

  // --- Tree ---
  // The drop menu's entries: the menu's own tracker acts on the choice.
  OnCommand(33032, [] {});
  OnCommand(33033, [] {});
  OnCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
  OnCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

void CMainView::OnProperties() {
  IMainViewDocument* doc = CommandDocument();
  const CNodeSelection selection = CommandSelection();
  if (doc != nullptr && !selection.IsEmpty())
    doc->ShowPropertySheet(selection, true, kNoPageCategory, std::string(), true);
}

bool CMainView::CanAddChildToSelection(uint32_t kindLow, uint32_t kindHigh, uint32_t parentLow,
                                       uint32_t parentHigh) {
  // Shares the cached selection with the other update handlers; the command itself takes a fresh
  // one.
  const CNodeSelection& selection = CurrentSelection();
  if (CommandDocument() == nullptr || selection.GetCount() != 1) return false;
  const ItemType type = selection.GetType(0);
  // The type is accepted as a parent if it shares a bit with the mask in either half. A type with
  // low half 0x8 fits a low parent mask of 0x18, but not one of 0x10 unless the high halves meet.
  if ((Lo(type) & parentLow) == 0 && (Hi(type) & parentHigh) == 0) return false;
  return CanAddChildNode(kindLow, kindHigh, selection.GetKey(0), selection);
}

void CMainView::AddChildToSelection(uint32_t kindLow, uint32_t kindHigh, uint32_t parentLow,
                                    uint32_t parentHigh) {
  IMainViewDocument* doc = CommandDocument();
  const CNodeSelection selection = CommandSelection();
  // Count and parent type are tested again on the fresh selection, because GetKey(0) below needs
  // an entry to read. The full rule, CanAddChildNode, has been asked by the update handler.
  if (doc == nullptr || selection.GetCount() != 1) return;
  const ItemType type = selection.GetType(0);
  if ((Lo(type) & parentLow) == 0 && (Hi(type) & parentHigh) == 0) return;
  doc->AddChildNode(kindLow, kindHigh, selection.GetKey(0), selection);
}

void CMainView::AddHangUpTargets(const CTreeItem* item, CNodeSelection& selection) {
  for (const auto& child : item->children) {
    // An item without a key names no node, so its children take its place, at any depth. A keyless
    // item holding A and another keyless item with B and C yields A, B and C. An item with a key
    // is added as it is, and its own children aren't visited.
    if (child->Key().empty())
      AddHangUpTargets(child.get(), selection);
    else
      selection.Add(child->Type(), child->Key(), child->Server());
  }
}

void CMainView::OnNodesHangUpCalls() {
  IMainViewDocument* doc = CommandDocument();
  const CNodeSelection selection = CommandSelection();
  if (doc == nullptr || !CanHangUpCalls(selection)) return;
  // The targets are gathered from the tree items, not from the selection, because keyless items
  // have to be replaced by the nodes below them.
  CNodeSelection targets;
  for (const CTreeItem* item : m_tree.Selection()) {
    if ((Lo(item->Type()) & Lo(ITEM_SERVER)) != 0) {
      // A server wins: all of its calls.
      targets = CNodeSelection();
      targets.Add(item->Type(), item->Key(), item->Server());
      // Targets gathered earlier are thrown away and later items aren't looked at: a user, a
      // server and a zone selected together give that server alone. With two servers selected, the
      // first in selection order is taken.
      break;
    }
    if (!item->Key().empty())
      targets.Add(item->Type(), item->Key(), item->Server());
    else
      AddHangUpTargets(item, targets);
  }
  doc->HangUpCalls(targets, true);
}

void CMainView::OnNodesGrantLoginPermission() {
  IMainViewDocument* doc = CommandDocument();
  if (doc == nullptr) return;
  for (const CTreeItem* item : m_tree.Selection()) {
    CKernelData* server = item->Server();
    const CBaseData* logins = server ? server->GetTable(kLoginStatusTable) : nullptr;
    // Each request is granted on its own server. One whose server is missing or has no such table
    // is passed over, and the loop goes on with the rest.
    if (logins == nullptr) continue;
    const std::string key = LoginRequestKey(item);
    // The document is called even when no key could be built, with a null row in its place; an
    // empty key must not reach FindByKey, which takes a bare pointer without a length.
    doc->GrantLoginPermission(server, key.empty() ? nullptr : logins->FindByKey(key.data()));
  }
}

void CMainView::OnNodesDeleteLoginRequest() {
  IMainViewDocument* doc = CommandDocument();
  if (doc == nullptr || m_tree.Selection().empty()) return;
  // The question comes before any work; an answer other than Yes leaves everything as it was.
  if (ShowMessageBox(LoadResString(IDS_DELETE_LOGIN_REQUESTS), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The first item's server only.
  CKernelData* server = m_tree.Selection().front()->Server();
  const CBaseData* logins =
      server && server->GetTables() ? server->GetTable(kLoginStatusTable) : nullptr;
  if (logins == nullptr) return;
  // The rows to delete are collected in a message of their own, in a table with the layout of
  // LoginStatus, and sent together, so a failure is reported once for the whole set.
  CDatabaseMsg changes;
  CBaseData* rows = changes.AddEmptyTableCopy(logins);
  if (rows == nullptr) return;
  for (const CTreeItem* item : m_tree.Selection()) {
    // A request of another server is never looked up here: its key may name a row of this one.
    if (item->Server() != server) continue;
    const std::string key = LoginRequestKey(item);
    const uint8_t* row = key.empty() ? nullptr : logins->FindByKey(key.data());
    // The record goes in with its key. Requests whose row is gone by now are left out: of three
    // selected, one on another server and one without a row, a single row is sent.
    if (row != nullptr) rows->AddRecord(row, reinterpret_cast<const uint8_t*>(key.data()));
  }
  // With no row left there is nothing to send, and the document isn't called.
  if (rows->GetRecordCount() > 0)
    doc->SendChanges(server, changes, DB_DELETE, IDS_DELETE_RECORDS_FAILED);
}

void CMainView::OnNodesPinIntoBandwidthGroup(unsigned id) {
  IMainViewDocument* doc = CommandDocument();
  const CNodeSelection selection = CommandSelection();
  if (doc == nullptr || selection.IsEmpty()) return;
  CKernelData* server = selection.GetServer(0);
  // The first id of the range means unpin and passes -1 in place of a group's id. It is handled
  // before the table is needed, so it works without one.
  if (id == ID_UNPIN_BANDWIDTH_GROUP) {
    doc->PinIntoBandwidthGroup(server, -1, selection.Keys());
    return;
  }
  const CBaseData* nodes = server ? server->GetTable(kNodeBaseTable) : nullptr;
  if (nodes == nullptr) return;
  // The server's bandwidth groups counted from the table's end, as the menu counted them.
  std::vector<int> groups;
  const int64_t kind = int64_t(kBandwidthGroupKind);
  // Collects the numbers of the rows whose type mask equals the bandwidth-group kind as a whole,
  // not merely shares a bit with it.
  nodes->FindRowsWithValue(nodes->GetFieldIndex("NodeTypeMask"), &kind, false, groups);
  // The id after the unpin entry has index 0. Counted from the end, rows 4, 9 and 15 give row 15
  // for index 0 and row 4 for index 2. This must stay in step with the way the menu numbers its
  // entries.
  const long index = long(id) - long(ID_UNPIN_BANDWIDTH_GROUP) - 1;
  // The table may have fewer groups now than when the menu was built; an index past the end pins
  // nothing.
  if (index < 0 || index >= long(groups.size())) return;
  const int row = groups[groups.size() - 1 - size_t(index)];
  const int32_t uid = int32_t(CKernelData::RowInt(nodes, nodes->GetRecord(row), "UniqueID"));
  doc->PinIntoBandwidthGroup(server, uid, selection.Keys());
}

// --- Printing ---

void CMainView::PrintTree(QPrinter& printer) {
  QPainter painter;
  // Starting can fail, for instance when the printer or output file can't be opened; then nothing
  // is printed.
  if (!painter.begin(&printer)) return;
  QFont font = m_view->font();
  font.setPointSize(9);
  painter.setFont(font);
  // Measured for the printer, not the screen: nine points are 75 units at 600 dots per inch but 12
  // at 96, and screen metrics would squeeze the lines together.
  const QFontMetrics metrics(font, &printer);
  const QRect page = painter.viewport();
  const int line = metrics.lineSpacing();
  const int indent = metrics.horizontalAdvance(QStringLiteral("MMM"));
  // Fixed columns for number and state: on a page 5000 units wide they start at 3000 and 4000,
  // whatever the indentation of the caption.
  const int numberX = page.width() * 3 / 5;
  const int stateX = page.width() * 4 / 5;
  // drawText takes the baseline, so the first line starts one line down; at 0 its letters would
  // lie above the page.
  int y = line;
  // Every item the tree shows, each below its parent and indented by its depth.
  std::function<void(const CTreeItem*, int)> print = [&](const CTreeItem* item, int depth) {
    // Tested before drawing, so a full last page isn't followed by an empty one. With a height of
    // 1000 and lines of 80, a baseline at 920 still fits and one at 960 moves to a new page, which
    // leaves room for the parts below the baseline.
    if (y + line > page.height()) {
      printer.newPage();
      y = line;
    }
    // The cast merely satisfies IndexOf's parameter type. Number and state are read from the
    // model's columns 1 and 2, so the paper shows the same texts as the tree.
    const QModelIndex index = m_model->IndexOf(const_cast<CTreeItem*>(item));
    painter.drawText(depth * indent, y, QString::fromStdString(item->caption));
    painter.drawText(numberX, y, index.siblingAtColumn(1).data().toString());
    painter.drawText(stateX, y, index.siblingAtColumn(2).data().toString());
    y += line;
    // Follows the items, not the view's expanded state, so the children of collapsed rows are
    // printed too.
    for (const auto& child : item->children) print(child.get(), depth + 1);
  };
  // The root itself isn't printed; the servers below it start at depth 0.
  for (const auto& server : m_tree.Root()->children) print(server.get(), 0);
  painter.end();
}

void CMainView::OnFilePrint() {
  // On the heap because open() returns at once and the dialog goes on using the printer after this
  // function has ended.
  auto* printer = new QPrinter(QPrinter::HighResolution);
  auto* dialog = new QPrintDialog(printer, this);
  dialog->setObjectName(QStringLiteral("printDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // `finished` comes for accepting and for cancelling alike, so the printer is deleted in both
  // cases, and after the printing.
  connect(dialog, &QDialog::finished, this, [this, printer](int result) {
    if (result == QDialog::Accepted) PrintTree(*printer);
    delete printer;
  });
  dialog->open();
}

void CMainView::OnFilePrintPreview() {
  auto* dialog = new QPrintPreviewDialog(this);
  dialog->setObjectName(QStringLiteral("printPreview"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The preview brings its own printer and can ask again, for example after a change of page
  // layout. PrintTree therefore has to start from scratch on each call and keep nothing between
  // calls.
  connect(dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { PrintTree(*printer); });
  dialog->open();
}
