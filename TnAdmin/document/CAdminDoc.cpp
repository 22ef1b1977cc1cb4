/*
 * Holds the console's servers, grid layouts and view filters, and handles what the server
 * connections deliver. A connection report leads to LoginServer and SendLoginRequest, and an
 * accepted reply to RequestDatabase; the table messages that follow are parsed and merged into the
 * server, with hints to the views around the merge. Views, message boxes and the login prompt can
 * run code that removes a server, so many methods look the pointer up again with IndexOfServerPtr
 * before they go on. The socket manager, prompt, clipboard and password store are shared by all
 * documents of the process.
 */
#include "CAdminDoc.h"

#include "CAdminDocVersion.h"
#include "filters/CViewFilterBase.h"
#include "DocumentHints.h"
#include "IDocumentClipboard.h"
#include "IDocumentUpdateTarget.h"
#include "IFilterCombo.h"
#include "ILoginPrompt.h"
#include "ConsoleBuildNumber.h"
#include "IPasswordStore.h"
#include "SelectionRules.h"

#include "CArchiveStream.h"
#include "RegistryStore.h"
#include "data/CDatabaseMsg.h"
#include "link/CAdminKernelConnection.h"
#include "link/MsgHeader.h"
#include "messages/CDistributionStatusMsg.h"
#include "messages/CRegisterReplyMsg.h"
#include "messages/CStatusNetMsg.h"
#include "messages/CTolvanRegisterMsg.h"
#include "messages/CVersionNumber.h"
#include "net/CXRSockMgr.h"
#include "trace/DebugTrace.h"
#include "trace/PhaseMarks.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Login replies and database messages have two codes each; the message map sends both to one
// handler.
constexpr uint8_t kMsgConnectionState = 28;
constexpr uint8_t kMsgLoginReply = 8;
constexpr uint8_t kMsgLoginReply2 = 133;
constexpr uint8_t kMsgDatabase = 18;
constexpr uint8_t kMsgDatabase2 = 134;
constexpr uint8_t kMsgDistributionStatus = 24;
constexpr uint8_t kMsgNodeStatus = 76;
constexpr uint8_t kMsgDbError = 43;
constexpr uint8_t kMsgReload = 5;
constexpr int32_t kDatabaseMsgMoreInfo = 65;

// The struct supplies only the offsets; the handlers read the fields from the raw message bytes
// through ReadWire.
constexpr size_t kMoreInfoOffset = offsetof(MSG_HEADER, MoreInfo);
constexpr size_t kRemoteUniqueIdOffset = offsetof(MSG_HEADER, lRemoteUniqueID);
// Distribution status: the node Number (32 characters and its NUL) and the node word.
constexpr size_t kDistNumberOffset = 30;
constexpr size_t kDistNumberSize = 33;
constexpr size_t kDistNodeWordOffset = 67;
constexpr uint32_t kMulticastNodeBits = 0x838000;

constexpr unsigned IDS_NEWER_VERSION = 1525;
constexpr unsigned IDS_INCOMPATIBLE_VERSION = 1099;
constexpr unsigned IDS_LOGGED_ON_ELSEWHERE = 1553;
constexpr unsigned IDS_TAKEN_OVER = 1552;
constexpr unsigned IDS_CHANGE_LEVEL_LOGGED_ON = 1098;
constexpr unsigned IDS_LOGIN_FAILED = 1085;
constexpr unsigned IDS_REMOVE_ONE = 1008;
constexpr unsigned IDS_REMOVE_MANY = 1052;

constexpr const char* kVersionKey = "SOFTWARE\\Tolvan\\Zudozerovozoz\\1.0";
constexpr const char* kLocalServerKey = "SOFTWARE\\Tolvan_1\\ZLM\\1.0";
constexpr const char* kLocalServerAddress = "127.0.0.1";

// The setters only store these pointers and the document does not delete them, so whoever installs
// one must keep it alive while documents use it.
CXRSockMgr* g_socketManager = nullptr;
ILoginPrompt* g_loginPrompt = nullptr;
IDocumentClipboard* g_clipboard = nullptr;
IPasswordStore* g_passwordStore = nullptr;
bool g_appClosing = false;

// The length comes from the message itself and may be negative. The handlers clamp it to 0 before
// the conversion to size_t, which would turn -1 into a huge size.
int32_t MessageLength(const uint8_t* message) {
  return ReadWire<int32_t>(message + kMsgLengthOffset);
}

// Fills the printf-style %s / %d markers of a text in order (texts that keep them).
std::string FillMarkers(const std::string& pattern, std::initializer_list<std::string> values) {
  std::string out;
  auto next = values.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A marker is replaced only while values remain: "%s of %d" with the single value "a" gives "a
    // of %d". A % before any other character is copied as it is.
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == 's' || pattern[i + 1] == 'd') && next != values.end()) {
      out += *next++;
      ++i;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

bool IsServerItem(ItemType type) { return type == ITEM_SERVER; }

// The distinct servers of a selection in order of first appearance.
std::vector<CKernelData*> DistinctServers(const CNodeSelection& selection) {
  std::vector<CKernelData*> servers;
  // Null entries are left out as well, so callers can use each result without a test.
  for (CKernelData* server : selection.Servers())
    if (server && std::find(servers.begin(), servers.end(), server) == servers.end())
      servers.push_back(server);
  return servers;
}

// A running attempt counts too, so a server that is still connecting cannot be connected again but
// can be disconnected.
bool IsUpOrConnecting(const CKernelData* server) {
  const CAdminKernelConnection* connection = server->GetConnection();
  return connection && (connection->IsConnected() || connection->IsRunning());
}

}  // namespace

// The handlers in this file get the connection and the raw message, and first look for the server
// that owns the connection. A message whose server has left the document is dropped.
BEGIN_SERVER_MESSAGE_MAP(CAdminDoc, CServerDispInterface)
ON_SERVER_MESSAGE(kMsgConnectionState, CAdminDoc::OnServerConnectionChange)
ON_SERVER_MESSAGE(kMsgLoginReply, CAdminDoc::OnLoginReply)
ON_SERVER_MESSAGE(kMsgLoginReply2, CAdminDoc::OnLoginReply)
ON_SERVER_MESSAGE(kMsgDatabase, CAdminDoc::OnKernelDatabaseMsg)
ON_SERVER_MESSAGE(kMsgDatabase2, CAdminDoc::OnKernelDatabaseMsg)
ON_SERVER_MESSAGE(kMsgDistributionStatus, CAdminDoc::OnDistributionStatus)
ON_SERVER_MESSAGE(kMsgNodeStatus, CAdminDoc::OnEndpointStatusReport)
ON_SERVER_MESSAGE(kMsgDbError, CAdminDoc::OnServerErrorReply)
END_SERVER_MESSAGE_MAP(CAdminDoc, CServerDispInterface)

// ---------------------------------------------------------------------------------------
// Collaborators

void CAdminDoc::SetSocketManager(CXRSockMgr* manager) { g_socketManager = manager; }
CXRSockMgr* CAdminDoc::GetSocketManager() { return g_socketManager; }
void CAdminDoc::SetLoginPrompt(ILoginPrompt* prompt) { g_loginPrompt = prompt; }
ILoginPrompt* CAdminDoc::GetLoginPrompt() { return g_loginPrompt; }
void CAdminDoc::SetClipboard(IDocumentClipboard* clipboard) { g_clipboard = clipboard; }
void CAdminDoc::SetPasswordStore(IPasswordStore* store) { g_passwordStore = store; }
IPasswordStore* CAdminDoc::GetPasswordStore() { return g_passwordStore; }
void CAdminDoc::SetAppClosing(bool closing) { g_appClosing = closing; }

// All three parts identify an entry, as in "zlm:host:26505:admin", so one user on two ports has
// two entries, and a changed address, port or name leads to a different one.
std::string PasswordStoreKey(const std::string& address, unsigned port, const std::string& user) {
  return "zlm:" + address + ":" + std::to_string(port) + ":" + user;
}

// ---------------------------------------------------------------------------------------
// Construction

CAdminDoc::CAdminDoc() : CServerDispInterface(false) {
  OnCommand(ID_LOGIN_TO_NEW_SERVER, [this] { OnLoginToNewServer(); });
  OnCommand(ID_VIEW_MAIN, [this] { OnViewMainView(); });
  OnCommand(ID_VIEW_NODE_STATUS, [this] { OnViewNodeStatus(); });
  std::unique_ptr<CViewFilterBase> filters[] = {
      std::make_unique<CVFEntireSystem>(),   std::make_unique<CVFSystemInCall>(),
      std::make_unique<CVFSystemLoggedOn>(), std::make_unique<CVFSystemNotLoggedOn>(),
      std::make_unique<CVFSystemOutdated>(), std::make_unique<CVFSystemNoBWGroup>()};
  for (auto& filter : filters) {
    // The id is read before the move, which leaves filter null. Ids must differ, or a later filter
    // would replace an earlier one in the map.
    const uint32_t id = filter->GetId();
    m_filters[id] = std::move(filter);
  }
  m_currentFilterId = CVFEntireSystem::kId;
  // Messages reach the document only once it is whole.
  RegisterListener();
}

CAdminDoc::~CAdminDoc() {
  // Listening ends first, so that no message is handled while the servers are being deleted.
  UnregisterListener();
  // A sheet still open goes with its document, which it must not outlive.
  if (m_propertySheet && m_destroySheet) {
    // Both members are cleared before the callback runs, so code it reaches in the document finds
    // no sheet and cannot destroy it twice.
    m_propertySheet = nullptr;
    auto destroy = std::move(m_destroySheet);
    destroy();
  }
  // The clipboard is emptied only while it still holds this document's own format; anything copied
  // since then stays.
  if (!m_clipboardFormat.empty() && g_clipboard && g_clipboard->HasFormat(m_clipboardFormat))
    g_clipboard->Empty();
  for (CKernelData* server : m_servers) delete server;
  m_servers.clear();
}

CKernelData* CAdminDoc::GetServer(int index) const {
  return index >= 0 && index < int(m_servers.size()) ? m_servers[size_t(index)] : nullptr;
}

// Takes ownership: from here on the raw pointer in m_servers is what keeps the server, until
// RemoveServers, DeleteContents or the destructor deletes it. No view is told and the document is
// not marked modified; callers do that where it is needed.
void CAdminDoc::AddServer(std::unique_ptr<CKernelData> server) {
  server->SetDocument(this);
  m_servers.push_back(server.release());
}

// ---------------------------------------------------------------------------------------
// Hints

void CAdminDoc::UpdateAllViews(int hint, CKernelData* server) {
  CDocument::UpdateAllViews(nullptr, hint, server);
}

void CAdminDoc::NotifyServerFrames(int hint, CKernelData* server) {
  // A frame may close while it reacts: walk copies.
  const std::vector<CKernelData*> servers = m_servers;
  for (CKernelData* each : servers) {
    // An earlier frame may have caused this server to be deleted, so the copied pointer is checked
    // against the live list before it is followed.
    if (IndexOfServerPtr(each) < 0) continue;
    each->NotifyViews(hint, server);
  }
}

// Tells the open property sheet first, then the document's views, then the frames of each server.
// The server is only passed on and may be null for a change to the whole document.
void CAdminDoc::NotifyAllViews(CView* sender, int hint, CKernelData* server) {
  if (m_propertySheet) m_propertySheet->OnDocumentUpdate(hint, server);
  CDocument::UpdateAllViews(sender, hint, server);
  NotifyServerFrames(hint, server);
}

void CAdminDoc::OnServerDataChanged(CKernelData* server, bool markModified) {
  if (markModified) SetModifiedFlag();
  NotifyAllViews(nullptr, HINT_SERVER_DATA_CHANGED, server);
}

// ---------------------------------------------------------------------------------------
// Lookups

CKernelData* CAdminDoc::FindServerByName(const std::string& name) const {
  for (CKernelData* server : m_servers)
    if (server->GetSysName() == name) return server;
  return nullptr;
}

// Servers without a connection are passed over. Ports are not compared, so of two servers at one
// address the first in the list is returned.
CKernelData* CAdminDoc::FindServerByAddress(const std::string& address) const {
  for (CKernelData* server : m_servers)
    if (server->GetConnection() && server->GetConnection()->GetServerAddress() == address)
      return server;
  return nullptr;
}

CKernelData* CAdminDoc::FindServerByConnection(const CServerConnection* connection) const {
  // Without this test a null argument would match the first server that has no connection.
  if (connection == nullptr) return nullptr;
  for (CKernelData* server : m_servers)
    if (server->GetConnection() == connection) return server;
  return nullptr;
}

// Compares pointer values without following them, so it can be asked about a server that may
// already be deleted. Other methods use it as their test that a server still belongs to the
// document.
int CAdminDoc::IndexOfServerPtr(const CKernelData* server) const {
  auto it = std::find(m_servers.begin(), m_servers.end(), server);
  return it == m_servers.end() ? -1 : int(it - m_servers.begin());
}

CKernelData* CAdminDoc::ServerOf(CServerConnection* connection) const {
  return FindServerByConnection(connection);
}

// ---------------------------------------------------------------------------------------
// Clipboard

void CAdminDoc::RegisterClipboardFormat() {
  // The name is made once and then kept, because a stored word can be found again only under the
  // same format.
  if (!m_clipboardFormat.empty()) return;
  // A number of its own per document: an address could come back for a later document,
  // which would then take an earlier one's clipboard word for its own, and any program that
  // reads the clipboard would learn where the process keeps its heap.
  static unsigned s_documents = 0;
  m_clipboardFormat = "XR_TNADMIN_DOC" + std::to_string(++s_documents);
}

void CAdminDoc::SetClipboardSelection(uint32_t word) {
  RegisterClipboardFormat();
  // Without a clipboard the word stays in the document, where GetClipboardSelection looks for it
  // under the same condition.
  if (g_clipboard)
    g_clipboard->SetWord(m_clipboardFormat, word);
  else
    m_clipboardWord = word;
}

// Gives 0 when this document has not yet registered a format and when the clipboard holds no word
// under it, so a stored 0 looks the same as none.
uint32_t CAdminDoc::GetClipboardSelection() const {
  if (m_clipboardFormat.empty()) return 0;
  if (!g_clipboard) return m_clipboardWord;
  uint32_t word = 0;
  return g_clipboard->GetWord(m_clipboardFormat, word) ? word : 0;
}

void CAdminDoc::SetClipboardNodes(std::unique_ptr<CNodeSelection> selection) {
  m_clipboardSelection = std::move(selection);
}

void CAdminDoc::PruneClipboardSelection() {
  // Rebuilds the copied selection without the entries whose server has left the document or whose
  // node record is gone. RemoveServers calls this after deleting servers, so old pointers may
  // dangle: IndexOfServerPtr has to be tested before FindRecord follows one. If nothing is left
  // the selection is dropped, otherwise the new one replaces it, marked stale when an entry went.
  if (!m_clipboardSelection) return;
  CNodeSelection& old = *m_clipboardSelection;
  auto kept = std::make_unique<CNodeSelection>();
  kept->m_kindOrLow = old.m_kindOrLow;
  kept->m_kindOrHigh = old.m_kindOrHigh;
  kept->m_nodeKindOrLow = old.m_nodeKindOrLow;
  kept->m_nodeKindOrHigh = old.m_nodeKindOrHigh;
  bool removed = false;
  for (int i = 0; i < old.GetCount(); ++i) {
    CKernelData* server = old.GetServer(i);
    const bool stays = server && IndexOfServerPtr(server) >= 0 &&
                       server->FindRecord(old.GetKey(i), kNodeBaseTableId) != nullptr;
    if (stays) {
      // The m_kindOr masks start as the old selection's and may lose only the bits of removed
      // entries, so any change that Add makes to them is undone.
      const uint32_t low = kept->m_kindOrLow, high = kept->m_kindOrHigh;
      kept->Add(old.GetType(i), old.GetKey(i), server);
      kept->m_kindOrLow = low;
      kept->m_kindOrHigh = high;
      continue;
    }
    removed = true;
    const ItemType type = old.GetType(i);
    // The 64-bit type is split to match the two 32-bit masks: 0x100000002 clears bit 1 of the low
    // mask and bit 0 of the high one.
    kept->m_kindOrLow &= ~uint32_t(type);
    kept->m_kindOrHigh &= ~uint32_t(type >> 32);
    kept->m_nodeKindOrLow &= ~uint32_t(type);
    kept->m_nodeKindOrHigh &= ~uint32_t(type >> 32);
  }
  kept->m_stale = removed ? 1 : old.m_stale;
  if (kept->IsEmpty()) {
    m_clipboardSelection.reset();
    return;
  }
  m_clipboardSelection = std::move(kept);
}

// ---------------------------------------------------------------------------------------
// Grid layouts

CObject* CAdminDoc::FindGridLayout(CKernelData* server, const std::string& name) {
  // Returns the server's own layout of that name or else copies the first one found on another
  // server into its map. The copy is then the server's own, so later changes to it do not reach
  // the model. The server keeps ownership of the returned object; null means that there was no
  // layout or the copy failed.
  if (server == nullptr) return nullptr;
  auto& own = server->GridLayouts();
  if (auto it = own.find(name); it != own.end() && it->second) return it->second.get();
  for (CKernelData* other : m_servers) {
    auto& map = other->GridLayouts();
    auto it = map.find(name);
    if (it == map.end() || !it->second) continue;
    // A new object of the model's class with the model's content, copied through the
    // archive so that any parameter class copies itself whole.
    const CObject& model = *it->second;
    std::unique_ptr<CObject> copy;
    try {
      CArchiveStream out;
      out.WriteObject(&model);
      CArchiveStream in(out.Data());
      copy = in.ReadObject(model.GetRuntimeClass());
    } catch (const std::exception&) {
      // A model that cannot be written or read back ends the search; the remaining servers are not
      // tried.
      return nullptr;
    }
    if (!copy) return nullptr;
    CObject* result = copy.get();
    own[name] = std::move(copy);
    return result;
  }
  return nullptr;
}

CGridLayout* CAdminDoc::GetGridLayout(int index) const {
  // The index is cut to 16 bits before the range test, so -1 becomes 65535, which is past the end
  // of any shorter list and gives null.
  const size_t at = uint16_t(index);
  return at < m_gridLayouts.size() ? m_gridLayouts[at].get() : nullptr;
}

// Returns the index of the new layout. Unlike renaming, removing and moving, this leaves the
// modified flag to the caller.
int CAdminDoc::AddGridLayout(std::unique_ptr<CGridLayout> layout) {
  m_gridLayouts.push_back(std::move(layout));
  return int(m_gridLayouts.size()) - 1;
}

void CAdminDoc::RenameGridLayout(int index, const std::string& name) {
  const size_t at = uint16_t(index);
  if (at >= m_gridLayouts.size()) return;
  m_gridLayouts[at]->SetName(name);
  SetModifiedFlag();
}

void CAdminDoc::RemoveGridLayout(int index) {
  const size_t at = uint16_t(index);
  if (at >= m_gridLayouts.size()) return;
  // The layouts behind it move down by one, so an index kept from before the call may now name
  // another layout.
  m_gridLayouts.erase(m_gridLayouts.begin() + std::ptrdiff_t(at));
  m_gridLayouts.shrink_to_fit();
  SetModifiedFlag();
}

void CAdminDoc::GetGridLayoutNames(std::vector<std::string>& names) const {
  for (const auto& layout : m_gridLayouts) names.push_back(layout->GetName());
}

void CAdminDoc::MoveGridLayout(int a, int b) {
  const size_t i = uint16_t(a), j = uint16_t(b);
  if (i == j || i >= m_gridLayouts.size() || j >= m_gridLayouts.size()) return;
  // The two entries change places and those between them stay: moving 0 to 2 in A, B, C gives C,
  // B, A.
  std::swap(m_gridLayouts[i], m_gridLayouts[j]);
  SetModifiedFlag();
}

int CAdminDoc::FindGridLayoutIndex(const std::string& name) const {
  // The search runs from the end, so of two layouts with the same name the one with the higher
  // index is found.
  for (int i = int(m_gridLayouts.size()) - 1; i >= 0; --i)
    if (m_gridLayouts[size_t(i)]->GetName() == name) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------
// View filters

CViewFilterBase* CAdminDoc::GetFilter(uint32_t id) const {
  auto it = m_filters.find(id);
  return it == m_filters.end() ? nullptr : it->second.get();
}

bool CAdminDoc::OnFilterComboChange(IFilterCombo& combo, bool userChanged) {
  // Fills an empty combo from the filters, or takes over the choice from a filled one, and returns
  // whether a filter id is set. When the selection differs and userChanged is false, the document
  // wins and the combo is put back to the current filter's name.
  if (!combo.IsInMainTreeFrame()) {
    combo.ResetContent();
    return false;
  }
  if (combo.GetCount() == 0) {
    combo.SetRedraw(false);
    for (const auto& [id, filter] : m_filters) {
      const int index = combo.AddString(filter->GetName(), id);
      if (id == m_currentFilterId) combo.SetCurSel(index);
    }
    combo.SetRedraw(true);
    // No entry had the current id, for instance because a document file named an unknown filter.
    // The first entry takes over, without marking the document modified.
    if (combo.GetCurSel() < 0) {
      if (combo.GetCount() > 0) {
        combo.SetCurSel(0);
        m_currentFilterId = combo.GetItemData(0);
      } else {
        m_currentFilterId = 0;
        return false;
      }
    }
  } else if (!combo.GetDroppedState()) {
    // Reached only while the list is closed, so moving through an open list does not refresh the
    // views at each step.
    const int selected = combo.GetCurSel();
    if (selected >= 0 && combo.GetItemData(selected) != m_currentFilterId) {
      if (userChanged) {
        m_currentFilterId = combo.GetItemData(selected);
        SetModifiedFlag();
        NotifyAllViews(nullptr, HINT_REFRESH_ALL, nullptr);
      } else if (const char* name = GetViewFilterInfo()) {
        for (int i = 0; i < combo.GetCount(); ++i)
          if (combo.GetLBText(i) == name) {
            combo.SetCurSel(i);
            break;
          }
      }
    }
  }
  return m_currentFilterId != 0;
}

// Without a current filter each node passes; ApplyViewFilter then adds nothing to the results.
bool CAdminDoc::FilterAcceptsNode(const CNodeSelection& node) {
  CViewFilterBase* filter = GetCurrentFilter();
  return filter == nullptr || filter->Passes(node);
}

void CAdminDoc::ApplyViewFilter(CKernelData* server, std::vector<FILTER_RESULT>& results,
                                int hint) {
  if (CViewFilterBase* filter = GetCurrentFilter()) filter->CollectChanges(server, results, hint);
}

const char* CAdminDoc::GetViewFilterInfo() const {
  CViewFilterBase* filter = GetCurrentFilter();
  return filter ? filter->GetName() : nullptr;
}

// ---------------------------------------------------------------------------------------
// Server messages

void CAdminDoc::OnServerConnectionChange(CServerConnection* connection, const uint8_t* message) {
  CKernelData* server = ServerOf(connection);
  if (server == nullptr) return;
  // MoreInfo carries the new state: zero for down, any other value for up.
  SetServerConnected(server, ReadWire<int32_t>(message + kMoreInfoOffset) != 0);
}

// A new connection gets fresh tables and a login at once, with a prompt only when no password is
// held. When the connection is lost the data is dropped, and so is a password that is not to be
// remembered, so the next login asks for it.
void CAdminDoc::SetServerConnected(CKernelData* server, bool up) {
  if (up) {
    server->SetConnected(true);
    NotifyAllViews(nullptr, HINT_SERVER_CONNECTED, server);
    server->ResetData();
    LoginServer(server, false, false);
    return;
  }
  server->DropData();
  if (!server->GetRememberPassword()) server->SetPassword(std::string());
  NotifyAllViews(nullptr, HINT_SERVER_DISCONNECTED, server);
}

// Parses a table message into the server's last message and merges it between two hints: at
// HINT_DB_BEFORE the views can compare the parsed rows with tables that do not have them yet, and
// HINT_DB_AFTER follows the merge if the connection is still up.
void CAdminDoc::OnKernelDatabaseMsg(CServerConnection* connection, const uint8_t* message) {
  CKernelData* server = ServerOf(connection);
  if (server == nullptr) return;
  // Any other MoreInfo ends here, before parsing, so the server's last message stays as it was.
  if (ReadWire<int32_t>(message + kMoreInfoOffset) != kDatabaseMsgMoreInfo) return;
  const size_t length = size_t(std::max<int32_t>(MessageLength(message), 0));
  phase::Mark("handle-begin", int64_t(length));
  const bool parsed = server->ParseDatabaseMessage(message, length);
  phase::Mark("parsed", int64_t(length));
  CDatabaseMsg& last = server->GetLastMessage();
  dbg_PrintModule(TRC_DBIN, DBG_TRACE6,
                  "========Start CAdminDoc::OnKernelDatabaseMsg DB content========\n");
  last.TraceContent(TRC_DBIN, DBG_TRACE6);
  dbg_PrintModule(TRC_DBIN, DBG_TRACE6,
                  "========End CAdminDoc::OnKernelDatabaseMsg DB content========\n");
  const int16_t action = parsed ? last.GetAction() : 0;
  // A load that arrives after the tables were dropped starts a new table set.
  if (action == DB_ADDNEW && !server->GetTables()) server->ResetData();
  // Relations are copied only while the tables have none, so the first message that brings some
  // supplies them and later ones do not replace them.
  if (server->GetTables() && server->GetTables()->GetRelationCount() == 0 &&
      last.GetRelationCount() > 0)
    server->GetTables()->CopyRelations(last);
  // When this returns true, handling ends before the rows are merged and before any hint about
  // them goes out.
  if (CheckConsoleUpgrade(server)) return;
  NotifyAllViews(nullptr, HINT_DB_BEFORE, server);
  if (IndexOfServerPtr(server) < 0) return;
  if (action == DB_ADDNEW) {
    // While a first load is pending, rows are merged only if the message's unique id equals the
    // session code that RequestDatabase sent. After that, added rows are merged without this test.
    // HINT_SERVER_DATA_CHANGED goes out in both cases.
    if (!server->IsFirstLoadPending() ||
        ReadWire<int32_t>(message + kRemoteUniqueIdOffset) == server->GetSessionCode())
      server->ApplyLastMessage();
    phase::Mark("merged", int64_t(length));
    NotifyAllViews(nullptr, HINT_SERVER_DATA_CHANGED, server);
  } else if (action == DB_UPDATE || action == DB_DELETE || action == DB_DESTROY ||
             action == DB_REFRESH) {
    if (server->GetTables()) server->ApplyLastMessage();
  }
  if (server->GetConnection() && server->GetConnection()->IsConnected())
    NotifyAllViews(nullptr, HINT_DB_AFTER, server);
}

void CAdminDoc::OnDistributionStatus(CServerConnection* connection, const uint8_t* message) {
  // Applies the status to its node and, unless the node word has one of the multicast bits, a
  // second time to the node's mirror. For the mirror, its number is written into a copy of the raw
  // message, which is parsed like a received one. A hint follows each of the two.
  CKernelData* server = ServerOf(connection);
  if (server == nullptr) return;
  const size_t length = size_t(std::max<int32_t>(MessageLength(message), 0));
  CDistributionStatusMsg status;
  if (!status.Parse(message, length)) return;
  server->ApplyDistributionStatus(status, true);
  NotifyAllViews(nullptr, HINT_DISTRIBUTION_STATUS, server);
  if (IndexOfServerPtr(server) < 0) return;
  const uint32_t nodeWord = ReadWire<uint32_t>(message + kDistNodeWordOffset);
  if (nodeWord & kMulticastNodeBits) return;
  const uint8_t* mirror = server->GetMirrorNode(status.nodeNumber);
  if (mirror == nullptr) return;
  const std::string mirrorNumber =
      CKernelData::RowText(server->GetTable(kNodeBaseTableId), mirror, "Number");
  std::vector<uint8_t> copy(message, message + length);
  // The whole 33-byte field is cleared and at most 32 characters are copied, so the last byte
  // stays NUL and nothing of a longer old number is left behind.
  std::memset(copy.data() + kDistNumberOffset, 0, kDistNumberSize);
  std::memcpy(copy.data() + kDistNumberOffset, mirrorNumber.data(),
              std::min<size_t>(mirrorNumber.size(), kDistNumberSize - 1));
  CDistributionStatusMsg mirrored;
  if (!mirrored.Parse(copy.data(), copy.size())) return;
  server->ApplyDistributionStatus(mirrored, false);
  NotifyAllViews(nullptr, HINT_DISTRIBUTION_STATUS, server);
}

void CAdminDoc::OnEndpointStatusReport(CServerConnection* connection, const uint8_t* message) {
  CKernelData* server = ServerOf(connection);
  if (server == nullptr) return;
  const size_t length = size_t(std::max<int32_t>(MessageLength(message), 0));
  CStatusNetMsg status;
  if (!status.Parse(message, length)) return;
  // Sets the last status node, creates a missing entry and applies the report.
  server->ApplyEndpointStatusReport(status);
  NotifyAllViews(nullptr, HINT_ENDPOINT_STATUS, server);
}

// ---------------------------------------------------------------------------------------
// Login exchange

void CAdminDoc::OnLoginToNewServer() {
  // The server is built outside the list and joins it only when the prompt is accepted. On a
  // cancel the unique_ptr frees it together with its connection.
  auto server = std::make_unique<CKernelData>();
  auto connection = std::make_unique<CAdminKernelConnection>(std::string(), nullptr);
  CAdminKernelConnection* raw = connection.get();
  server->SetConnection(std::move(connection));
  // Only the first server of a document gets a proposal. The presence of the key decides; none of
  // its values is read.
  if (m_servers.empty()) {
    CRegistryKey key;
    // A server installed on this computer is proposed.
    if (key.Open(RegHive::LocalMachine, kLocalServerKey))
      raw->SetServerAddress(kLocalServerAddress);
  }
  CLoginPromptResult result;
  if (g_loginPrompt == nullptr || !g_loginPrompt->PromptLogin(*this, nullptr, raw, false, result))
    return;
  CKernelData* added = server.get();
  AddServer(std::move(server));
  added->SetUserName(result.userName);
  added->SetPassword(result.scrambledPassword);
  added->SetRememberPassword(result.remember);
  raw->SetPort(uint16_t(result.port));
  raw->SetServerAddress(result.address);
  // Comes after the address, port and user name are set, since those three form the key of the
  // stored password.
  StoreRememberedPassword(added);
  // A failed connect is only traced: the server stays in the document and can be connected later.
  if (!raw->Connect(nullptr, g_socketManager))
    dbg_PrintModule(TRC_NETWORK, DBG_ERROR, "CKernelConnection::Connect failed\n");
  NotifyAllViews(nullptr, HINT_SERVER_ADDED, added);
  SetModifiedFlag();
}

// Makes sure there is a password and sends the login. It prompts when ask is set or the password
// is empty, and a refused prompt drops the connection. If the connection is up, the request is
// sent and null returned; otherwise the connection that is still to be made is returned. Null
// therefore does not mean failure by itself.
CAdminKernelConnection* CAdminDoc::LoginServer(CKernelData* server, bool ask, bool force) {
  if (server == nullptr) return nullptr;
  CAdminKernelConnection* connection = server->GetConnection();
  if (ask || server->GetPassword().empty()) {
    CLoginPromptResult result;
    const bool ok = g_loginPrompt != nullptr &&
                    g_loginPrompt->PromptLogin(*this, server, connection, ask, result);
    // The dialog ran a modal loop: the server may be gone.
    if (IndexOfServerPtr(server) < 0) return nullptr;
    if (!ok) {
      DropServer(server);
      return nullptr;
    }
    // Only the name and the remember flag mark the document modified. The password is left out of
    // the saved file, so a new password alone changes nothing there.
    if (result.userName != server->GetUserName() ||
        result.remember != server->GetRememberPassword()) {
      server->SetUserName(result.userName);
      server->SetRememberPassword(result.remember);
      NotifyAllViews(nullptr, HINT_SERVER_DATA_CHANGED, server);
      SetModifiedFlag();
    }
    server->SetPassword(result.scrambledPassword);
    StoreRememberedPassword(server);
  }
  if (connection && connection->IsConnected()) {
    SendLoginRequest(server, force);
    return nullptr;
  }
  return connection;
}

void CAdminDoc::SendLoginRequest(CKernelData* server, bool force) {
  CAdminKernelConnection* connection = server ? server->GetConnection() : nullptr;
  if (connection == nullptr) return;
  CVersionNumber version(kVersionKey, ConsoleBuiltNumber());
  CTolvanRegisterMsg request(1, 0);
  request.SetAppVersion(int32_t(version.GetApplicationVersion()));
  request.SetBuildNumber(version.GetBuildNumber());
  request.SetZRTVersion(kConsoleZRTVersion);
  request.SetLoginName(server->GetUserName());
  request.SetPassword(server->GetPassword());
  // The connection's own socket manager goes before the shared one. With neither, the address
  // field is sent empty.
  CXRSockMgr* manager =
      connection->GetSocketManager() ? connection->GetSocketManager() : g_socketManager;
  request.SetIPAddress(manager ? manager->GetLocalIPAddress(false) : std::string());
  request.SetForce(force);
  const uint8_t* built = request.BuildMessage(true, 1);
  if (built == nullptr) return;
  std::vector<uint8_t> bytes(built, built + request.GetMessageLength());
  connection->SendNoWait(bytes.data());
}

// Asks for the tables with a bare header that holds only the message code, session code and
// length. The session code must be set beforehand, as OnLoginReply does. The pending flag is
// raised before the send, so that a quick answer already meets the session test in
// OnKernelDatabaseMsg, and CanRefreshServers refuses a second request meanwhile.
void CAdminDoc::RequestDatabase(CKernelData* server) {
  CAdminKernelConnection* connection = server ? server->GetConnection() : nullptr;
  if (connection == nullptr) return;
  uint8_t header[kMsgHeaderSize] = {};
  header[0] = kMsgReload;
  WriteWire<int32_t>(header + offsetof(MSG_HEADER, code), server->GetSessionCode());
  WriteWire<int32_t>(header + kMsgLengthOffset, int32_t(kMsgHeaderSize));
  server->SetFirstLoadPending(true);
  connection->SendNoWait(header);
}

// Stops the connection but leaves the server in the document, ready to be connected again. Its
// data goes, and so does its password unless it is to be remembered.
void CAdminDoc::DropServer(CKernelData* server) {
  if (server->GetConnection()) server->GetConnection()->Stop(0);
  server->DropData();
  if (!server->GetRememberPassword()) server->SetPassword(std::string());
  NotifyAllViews(nullptr, HINT_SERVER_DISCONNECTED, server);
}

// Records the reply code and then acts on it: code 1 goes on to the database request, codes 3, 9
// and 10 can start another login, and the others end with the server dropped and a message shown.
void CAdminDoc::OnLoginReply(CServerConnection* connection, const uint8_t* message) {
  CKernelData* server = ServerOf(connection);
  if (server == nullptr) return;
  CRegisterReplyMsg reply;
  const size_t length = size_t(std::max<int32_t>(MessageLength(message), 0));
  const bool parsed = reply.ParseMessage(message, length);
  // A reply that cannot be parsed counts as code 0, which ends in the default case as a failed
  // login.
  const int32_t code = parsed ? reply.GetResult() : 0;
  server->SetConnected(false);
  server->SetLoginReplyCode(code);
  const std::string address =
      server->GetConnection() ? server->GetConnection()->GetServerAddress() : std::string();
  dbg_PrintModule(TRC_NETWORK, DBG_TRACE1, "Login To server %s failed with code %d\n",
                  address.c_str(), int(code));
  NotifyAllViews(nullptr, HINT_LOGIN_REPLY, server);
  if (IndexOfServerPtr(server) < 0) return;
  std::string loggedIp;
  if (parsed) reply.GetCurrentlyLoggedIP(loggedIp);

  std::string failure;
  switch (code) {
    case 1:
      if (reply.GetNewVersionFlag() == 1)
        ShowMessageBox(LoadResString(IDS_NEWER_VERSION), MB_OK | MB_ICONINFORMATION);
      if (IndexOfServerPtr(server) < 0) return;
      // Has to come before RequestDatabase, which puts this code into its message.
      server->SetSessionCode(reply.GetSessionCode());
      RequestDatabase(server);
      return;
    case 2:
      failure = LoadResString(IDS_INCOMPATIBLE_VERSION);
      break;
    case 3: {
      // Yes repeats the login with the password already held and the force flag set. No leaves
      // failure empty, so the server is dropped without another message.
      const int answer = ShowMessageBox(
          FormatResString(IDS_LOGGED_ON_ELSEWHERE, {server->GetUserName(), loggedIp}),
          MB_YESNO | MB_ICONQUESTION);
      if (IndexOfServerPtr(server) < 0) return;
      if (answer == IDYES) {
        LoginServer(server, false, true);
        return;
      }
      break;
    }
    case 4:
      failure =
          FillMarkers(LoadResString(IDS_TAKEN_OVER), {address, server->GetUserName(), loggedIp});
      break;
    case 7:
      failure = LoadResString(IDS_CHANGE_LEVEL_LOGGED_ON);
      break;
    case 9:
    case 10:
      // The refused password leaves the secret store too: a cancelled dialog must not leave
      // it there to be tried again at the next start.
      server->SetPassword(std::string());
      // With the password now empty this removes the stored entry. It has to run before the
      // prompt, where the user may change the name and with it the key.
      StoreRememberedPassword(server);
      LoginServer(server, true, false);
      return;
    default:
      failure = LoadResString(IDS_LOGIN_FAILED);
      break;
  }
  // The connection is stopped before the box opens, so nothing waits for the user's answer. The
  // text was built beforehand and does not need the server any more.
  DropServer(server);
  if (!failure.empty()) ShowMessageBox(failure, MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------------------
// Server commands

bool CAdminDoc::CanConnectServers(const CNodeSelection& selection) const {
  // All entries must be servers with a connection that is neither up nor being made: one running
  // server in the selection refuses the command for the others too.
  if (selection.IsEmpty()) return false;
  for (int i = 0; i < selection.GetCount(); ++i) {
    CKernelData* server = selection.GetServer(i);
    if (!IsServerItem(selection.GetType(i)) || server == nullptr || !server->GetConnection())
      return false;
    if (IsUpOrConnecting(server)) return false;
  }
  return true;
}

void CAdminDoc::ConnectServers(const CNodeSelection& selection) {
  if (!CanConnectServers(selection)) return;
  for (CKernelData* server : selection.Servers()) {
    // Tested again for each entry, because the hint for one server may lead a view to remove
    // another, and a server that is already running must not be started twice.
    if (IndexOfServerPtr(server) < 0 || server->GetConnection()->IsRunning()) continue;
    if (server->GetConnection()->Connect(nullptr, g_socketManager))
      NotifyAllViews(nullptr, HINT_SERVER_CONNECTED, server);
    else
      dbg_PrintModule(TRC_NETWORK, DBG_ERROR, "CKernelConnection::Connect failed\n");
  }
}

// Entry types are not tested, so nodes may be selected as well: they stand for the servers they
// belong to, and each of those must be up or connecting.
bool CAdminDoc::CanDisconnectServers(const CNodeSelection& selection) const {
  const std::vector<CKernelData*> servers = DistinctServers(selection);
  if (servers.empty()) return false;
  for (CKernelData* server : servers)
    if (!IsUpOrConnecting(server)) return false;
  return true;
}

void CAdminDoc::DisconnectServers(const CNodeSelection& selection) {
  if (!CanDisconnectServers(selection)) return;
  for (CKernelData* server : DistinctServers(selection))
    if (IndexOfServerPtr(server) >= 0) DisconnectServer(server);
}

void CAdminDoc::DisconnectServer(CKernelData* server) {
  if (server) DropServer(server);
}

bool CAdminDoc::CanRefreshServers(const CNodeSelection& selection) const {
  if (selection.IsEmpty()) return false;
  for (CKernelData* server : selection.Servers()) {
    // A pending first load refuses the refresh, so a second load is not requested on top of it.
    if (server == nullptr || !server->GetConnection() || !server->GetConnection()->IsConnected() ||
        server->IsFirstLoadPending())
      return false;
  }
  return true;
}

void CAdminDoc::RefreshServers(const CNodeSelection& selection) {
  if (!CanRefreshServers(selection)) return;
  CWaitCursor wait;
  for (CKernelData* server : DistinctServers(selection)) {
    if (IndexOfServerPtr(server) < 0) continue;
    // The tables are reset before the request goes out, so the new rows do not mix with the old
    // ones.
    server->ResetData();
    RequestDatabase(server);
    NotifyAllViews(nullptr, HINT_SERVER_RELOAD, server);
  }
}

bool CAdminDoc::CanRemoveServers(const CNodeSelection& selection) const {
  return CanApplyToSelection(selection, uint32_t(ITEM_SERVER), 0, false, true, 0, false);
}

// Returns 0 when the selection does not allow removal and 1 otherwise, also when the user answers
// no. A result of 1 means that the command was handled, not that a server went.
int CAdminDoc::RemoveServers(const CNodeSelection& selection) {
  if (!CanRemoveServers(selection)) return 0;
  std::string question;
  if (selection.GetCount() == 1) {
    CKernelData* server = selection.GetServer(0);
    const std::string address =
        server->GetConnection() ? server->GetConnection()->GetServerAddress() : std::string();
    question = FormatResString(IDS_REMOVE_ONE, {server->GetSysName(), address});
  } else {
    question = FillMarkers(LoadResString(IDS_REMOVE_MANY), {std::to_string(selection.GetCount())});
  }
  if (ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return 1;
  CWaitCursor wait;
  for (CKernelData* server : selection.Servers()) {
    const int index = IndexOfServerPtr(server);
    if (index < 0) continue;
    NotifyAllViews(nullptr, HINT_SERVER_REMOVED, server);
    SetModifiedFlag();
    // Looked up a second time because the views react to the hint and may have changed the list,
    // which would make the first index wrong.
    const int now = IndexOfServerPtr(server);
    if (now < 0) continue;
    // The pointer leaves the list before the server is deleted, so code that runs during the
    // deletion does not find it there.
    m_servers.erase(m_servers.begin() + now);
    delete server;
  }
  PruneClipboardSelection();
  return 1;
}

// The admin level alone decides here and in DisconnectIdleServers; the two tests have to stay
// alike, or the command would be offered with nothing to do.
bool CAdminDoc::HasIdleDisconnectableServer() const {
  for (CKernelData* server : m_servers)
    if (server->GetAdminLevel() > 2) return true;
  return false;
}

void CAdminDoc::DisconnectIdleServers() {
  // A copy is walked, since the hint sent for one disconnect may lead a view to change m_servers.
  const std::vector<CKernelData*> servers = m_servers;
  for (CKernelData* server : servers)
    if (IndexOfServerPtr(server) >= 0 && server->GetAdminLevel() > 2) DisconnectServer(server);
}

// ---------------------------------------------------------------------------------------
// Remembered passwords

void CAdminDoc::StoreRememberedPassword(CKernelData* server) {
  // Brings the store in line with the server: a password that is held and to be remembered is
  // written, and in any other case the entry is removed. Clearing the password or the flag and
  // then calling this is therefore how an entry is deleted. Without an available store nothing
  // happens.
  if (g_passwordStore == nullptr || server == nullptr || !server->GetConnection()) return;
  const std::string key =
      PasswordStoreKey(server->GetConnection()->GetServerAddress(),
                       server->GetConnection()->GetPort(), server->GetUserName());
  if (!g_passwordStore->IsAvailable()) return;
  if (server->GetRememberPassword() && !server->GetPassword().empty())
    g_passwordStore->Write(key, server->GetPassword());
  else
    g_passwordStore->Remove(key);
}

void CAdminDoc::LoadRememberedPassword(CKernelData* server) {
  // A password already held goes before the stored one. One that is found in the store also turns
  // the remember flag on, so a later disconnect does not clear it.
  if (server == nullptr || !server->GetConnection()) return;
  if (!server->GetPassword().empty()) {
    // A password read from the file moves to the store when one answers.
    server->SetRememberPassword(true);
    StoreRememberedPassword(server);
    return;
  }
  if (g_passwordStore == nullptr || !g_passwordStore->IsAvailable()) return;
  std::string scrambled;
  if (g_passwordStore->Read(
          PasswordStoreKey(server->GetConnection()->GetServerAddress(),
                           server->GetConnection()->GetPort(), server->GetUserName()),
          scrambled) &&
      !scrambled.empty()) {
    server->SetPassword(scrambled);
    server->SetRememberPassword(true);
  }
}

// ---------------------------------------------------------------------------------------
// Framework overrides and the document file

void CAdminDoc::Serialize(CArchiveStream& archive) {
  // Both directions must keep the same order: version, servers with their count, layouts with
  // their count, filter id. Loading collects everything in local lists and changes the document
  // only after the last read, so an exception on the way leaves it as it was and frees what was
  // read.
  if (archive.IsStoring()) {
    CAdminDocVersion version;
    archive.WriteObject(&version);
    archive.WriteCount(uint32_t(m_servers.size()));
    for (CKernelData* server : m_servers) {
      // The password field stays empty: remembered passwords live in the secret store.
      const std::string password = server->GetPassword();
      // The live password is put back after the write and also on an exception, so that saving
      // does not make the next login ask for it.
      server->SetPassword(std::string());
      try {
        archive.WriteObject(server);
      } catch (...) {
        server->SetPassword(password);
        throw;
      }
      server->SetPassword(password);
    }
    archive.WriteCount(uint32_t(m_gridLayouts.size()));
    for (const auto& layout : m_gridLayouts) archive.WriteObject(layout.get());
    archive << m_currentFilterId;
    return;
  }

  std::unique_ptr<CObject> versionObject = archive.ReadObject(&CAdminDocVersion::classInfo);
  auto* version = dynamic_cast<CAdminDocVersion*>(versionObject.get());
  if (version == nullptr) throw CArchiveException("document version missing");
  const uint32_t fileVersion = version->GetVersion();

  const uint32_t count = archive.ReadCount();
  // A damaged count is refused before the loop starts: 1000 servers with 200 bytes left throws
  // here.
  if (count > archive.Remaining()) throw CArchiveException("server count past the end");
  std::vector<std::unique_ptr<CKernelData>> servers;
  for (uint32_t i = 0; i < count; ++i) {
    std::unique_ptr<CObject> object = archive.ReadObject(&CKernelData::classInfo);
    auto* server = dynamic_cast<CKernelData*>(object.get());
    if (server == nullptr) throw CArchiveException("server expected");
    // Released only after the cast has succeeded; until then object still frees what was read.
    object.release();
    servers.emplace_back(server);
  }
  const uint32_t layoutCount = archive.ReadCount();
  if (layoutCount > archive.Remaining()) throw CArchiveException("layout count past the end");
  std::vector<std::unique_ptr<CGridLayout>> layouts;
  for (uint32_t i = 0; i < layoutCount; ++i) {
    std::unique_ptr<CObject> object = archive.ReadObject(&CGXGridParam::classInfo);
    if (object == nullptr) throw CArchiveException("grid layout expected");
    if (auto* layout = dynamic_cast<CGridLayout*>(object.get())) {
      object.release();
      layouts.emplace_back(layout);
    } else {
      // Parameters of a grid this console does not know: kept as an unnamed layout.
      layouts.push_back(std::make_unique<CGridLayout>());
    }
  }
  uint32_t filterId = m_currentFilterId;
  // A file of the oldest schema ends without a filter id, so the current one is kept.
  if (fileVersion > CAdminDocVersion::kOldestSchema) archive >> filterId;

  for (auto& server : servers) AddServer(std::move(server));
  for (auto& layout : layouts) m_gridLayouts.push_back(std::move(layout));
  m_currentFilterId = filterId;
  for (CKernelData* server : m_servers) LoadRememberedPassword(server);
}

bool CAdminDoc::OnOpenDocument(const std::string& path) {
  if (!CDocument::OnOpenDocument(path)) return false;
  // Connecting waits until the base class has read the whole file; a failed open starts no
  // connection.
  ConnectLoadedServers();
  return true;
}

void CAdminDoc::ConnectLoadedServers() {
  for (CKernelData* server : m_servers) {
    CAdminKernelConnection* connection = server->GetConnection();
    if (connection == nullptr) continue;
    // Set whether or not the server connects by itself, because SendLoginRequest later asks the
    // connection for it. A failed start is traced and the remaining servers still get their turn.
    connection->SetSocketManager(g_socketManager);
    if (server->GetAutoConnect() && !connection->IsRunning() &&
        !connection->Connect(nullptr, g_socketManager))
      dbg_PrintModule(TRC_NETWORK, DBG_ERROR, "CKernelConnection::Connect failed\n");
  }
}

void CAdminDoc::DeleteContents() {
  std::vector<CKernelData*> servers;
  // The swap empties the list before any server is deleted, so code reached during a deletion sees
  // a document without servers.
  servers.swap(m_servers);
  for (CKernelData* server : servers) delete server;
  // The copied selection may point to the servers just deleted, so it is dropped whole.
  m_clipboardSelection.reset();
  // The first layout decides for the whole list: if it is bound to a grid, all of them stay.
  if (m_gridLayouts.empty() || !m_gridLayouts.front()->IsBoundToGrid()) m_gridLayouts.clear();
  DestroyContextMenu();
  CDocument::DeleteContents();
}

bool CAdminDoc::OnSaveDocument(const std::string& path) {
  // Sent before the file is written, so what views change in the document on this hint is still
  // saved. It goes out even if the save then fails.
  NotifyAllViews(nullptr, HINT_DOCUMENT_SAVED, nullptr);
  return CDocument::OnSaveDocument(path);
}

void CAdminDoc::OnCloseDocument() {
  if (m_propertySheet) {
    // The sheet has to go before the base class closes the document. With the pointer cleared, the
    // destructor does not try to destroy it again.
    m_propertySheet = nullptr;
    if (m_destroySheet) {
      auto destroy = std::move(m_destroySheet);
      destroy();
    }
  }
  CDocument::OnCloseDocument();
}

bool CAdminDoc::SaveModified() {
  // Returning true lets the close go on without the base class's check for unsaved changes.
  if (g_appClosing) return true;
  return CDocument::SaveModified();
}
