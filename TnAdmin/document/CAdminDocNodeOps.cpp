// Calls, hang-up, backup, the routing test, connection and call state, web access and endpoint
// software: the node operations that stay inside the server link.
#include "CAdminDoc.h"
#include "IConsoleViews.h"
#include "INodeCommandDialogs.h"
#include "INodeStatusTabTarget.h"
#include "NodeItemTypes.h"
#include "NodeOpsPending.h"
#include "NodeOpsRequests.h"
#include "NodeRows.h"
#include "SelectionRules.h"

#include "CView.h"

#include "link/MsgHeader.h"
#include "messages/CDistributionStatusMsg.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <thread>

using namespace noderows;

namespace {

constexpr unsigned IDS_HANG_UP_SELECTION = 1185;
constexpr unsigned IDS_HANG_UP_ALL = 1186;
constexpr unsigned kHangUpHelpId = 128;
constexpr unsigned IDS_UPDATE_FAILED = 1029;
constexpr uint8_t kBackupMsgId = 18;
constexpr int kEndpointSoftwarePages = 10;
constexpr int16_t kQuillUser = 42;
constexpr int16_t kKTProperties = 57;
// Kinds that take no part in a call: groups, services, zones, gatekeepers and the like.
constexpr uint64_t kNonEndpointKinds = 0x0036559EC0048881ull;

// The node status of an entry, or null when the server keeps none for it (reads as empty).
const CNodeStatus* StatusOf(const CNodeSelection& selection, int i) {
  CKernelData* server = selection.GetServer(i);
  return server ? server->FindNodeStatus(selection.GetKey(i)) : nullptr;
}

bool IsDataConnected(const CNodeStatus* status) {
  return status != nullptr && (status->GetNodeWord() & TEL_DATA_CONNECT_STATE) != 0;
}

// A node that can be a party of a call: present, an endpoint kind, not a template.
bool IsCallParty(CKernelData* server, const std::string& number) {
  if (server == nullptr) return false;
  const CBaseData* nodes = server->GetTable(kNodeBase);
  const uint8_t* row = server->FindRecord(number, kNodeBase);
  if (row == nullptr) return false;
  if ((uint64_t(CKernelData::RowInt(nodes, row, "NodeTypeMask")) & kNonEndpointKinds) != 0)
    return false;
  return CKernelData::RowTextView(nodes, row, "Description") != "Template";
}

// Turns the first node's web access on (Quill remote access, KT 70 web server): the row of
// `tableId` by the node's Number gets `field` set to 1 after the user agreed.
bool EnableWebAccess(CAdminDoc& doc, const CNodeSelection& selection, int16_t tableId,
                     const char* field, unsigned messageId, int seconds) {
  if (selection.IsEmpty() || selection.GetServer(0) == nullptr) return false;
  // A node that is not connected is left alone: it takes the setting when it comes back.
  if (!IsDataConnected(StatusOf(selection, 0))) return true;
  CKernelData* server = selection.GetServer(0);
  const CBaseData* table = server->GetTable(tableId);
  if (table == nullptr) return false;
  const std::vector<int> rows = RowsWithValue(*table, "Number", selection.GetKey(0));
  if (rows.size() != 1) return false;
  if (Int(*table, rows.front(), field) != 0) return true;
  if (ShowMessageBox(LoadResString(messageId), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  std::unique_ptr<CBaseData> row = CopyOfRows(*table, rows);
  SetInt(*row, 0, field, 1);
  CDatabaseMsg changes;
  changes.AddTable(row.release());
  const bool sent = doc.SendNodeChanges(server, changes, DB_UPDATE, IDS_UPDATE_FAILED);
  // The device needs a moment to open its web service.
  if (sent && seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return sent;
}

// The call dialogs run over the selection with the entries that cannot be a party keeping
// their place but no key; OK with a watch tab shows the node-status view on it.
void RunCallDialog(CAdminDoc& doc, const CNodeSelection& selection, bool isdn) {
  CNodeSelection parties(selection);
  for (int i = parties.GetCount() - 1; i >= 0; --i)
    if (!IsCallParty(parties.GetServer(i), parties.GetKey(i))) parties.SetKey(i, std::string());
  INodeCommandDialogs* dialogs = CAdminDoc::GetNodeCommandDialogs();
  if (dialogs == nullptr) return;
  std::string watchTab;
  const bool ok = isdn ? dialogs->RunISDNCallDialog(doc, parties, watchTab)
                       : dialogs->RunP2PCallDialog(doc, parties, watchTab);
  if (ok && !watchTab.empty()) doc.OpenNodeStatusView(watchTab);
}

}  // namespace

namespace nodeops {

std::vector<CallPair> HangUpPairs(const CNodeSelection& selection) {
  std::vector<CallPair> pairs;
  if (selection.IsEmpty()) return pairs;
  CKernelData* server = selection.GetServer(0);
  const CBaseData* nodes = server ? server->GetTable(kNodeBase) : nullptr;
  // The server's entry asks for every call: the nodes' own pairs would only repeat some.
  for (int i = 0; i < selection.GetCount(); ++i)
    if (selection.GetServer(i) == server && (selection.GetType(i) & ITEM_SERVER) != 0)
      return {{-1, -1}};
  for (int i = 0; i < selection.GetCount(); ++i) {
    if (selection.GetServer(i) != server || nodes == nullptr) continue;
    const ItemType type = selection.GetType(i);
    std::string number = selection.GetKey(i);
    int32_t callId = -1;
    if ((type & ITEM_CALL) != 0) {
      // "Number\tcall id": a call whose id cannot be read is left running rather than taken
      // for every call of its node.
      const size_t tab = number.find('\t');
      if (tab == std::string::npos) continue;
      const std::string id = number.substr(tab + 1);
      char* end = nullptr;
      const long value = std::strtol(id.c_str(), &end, 10);
      if (id.empty() || *end != '\0' || value < INT32_MIN || value > INT32_MAX) continue;
      callId = int32_t(value);
      number.resize(tab);
    }
    const uint8_t* node = server->FindRecord(number, kNodeBase);
    if (node == nullptr) continue;
    pairs.emplace_back(int32_t(CKernelData::RowInt(nodes, node, "UniqueID")), callId);
  }
  return pairs;
}

std::array<uint8_t, 30> BackupRequest(int32_t sessionCode, int32_t moreInfo) {
  static_assert(kMsgHeaderSize == 30);
  std::array<uint8_t, 30> request = {};
  request[0] = kBackupMsgId;
  WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, code), sessionCode);
  WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, Length), int32_t(kMsgHeaderSize));
  WriteWire<int32_t>(request.data() + offsetof(MSG_HEADER, MoreInfo), moreInfo);
  return request;
}

}  // namespace nodeops

void CAdminDoc::HangUpCalls(const CNodeSelection& selection, bool confirm) {
  // One request goes to one server; the server itself checks that the administrator may.
  if (selection.IsEmpty() || selection.GetServer(0) == nullptr) return;
  bool all = false;
  for (ItemType type : selection.Types()) all = all || (type & ITEM_SERVER) != 0;
  if (confirm &&
      ShowMessageBoxWithHelp(LoadResString(all ? IDS_HANG_UP_ALL : IDS_HANG_UP_SELECTION),
                             MB_YESNO | MB_ICONQUESTION, kHangUpHelpId) != IDYES)
    return;
  const std::vector<nodeops::CallPair> pairs = nodeops::HangUpPairs(selection);
  if (!pairs.empty()) selection.GetServer(0)->SendHangUp(pairs);
}

void CAdminDoc::BackupServerDatabases(const CNodeSelection& selection, int32_t moreInfo) {
  for (CKernelData* server : selection.Servers()) {
    if (server == nullptr || server->GetConnection() == nullptr) continue;
    std::array<uint8_t, 30> request = nodeops::BackupRequest(server->GetSessionCode(), moreInfo);
    server->GetConnection()->SendNoWait(request.data());
  }
}

void CAdminDoc::InitiateP2PCall(const CNodeSelection& selection) {
  if (CanInitiateP2PCall(selection)) RunCallDialog(*this, selection, false);
}

void CAdminDoc::InitiateISDNCall(const CNodeSelection& selection) {
  if (CanInitiateISDNCall(selection)) RunCallDialog(*this, selection, true);
}

void CAdminDoc::TestLCRRules(const CNodeSelection& selection) {
  // The dialing simulator is not part of this console yet.
  if (CanTestLCRRules(selection) && selection.GetServer(0)->GetTables() != nullptr)
    nodeops::TellNotAvailable();
}

void CAdminDoc::OpenNodeStatusView(const std::string& tabName) {
  OpenDocumentView("Node Status");
  IConsoleViewHost* host = GetViewHost();
  IConsoleFrame* active = host ? host->GetActiveFrame() : nullptr;
  if (active == nullptr || active->GetFrameKind() != IDR_FRAME_NODE_STATUS) return;
  for (CView* view : GetViews()) {
    if (dynamic_cast<IConsoleFrame*>(view->GetParentFrame()) != active) continue;
    if (auto* window = dynamic_cast<INodeStatusTabTarget*>(view)) {
      window->ShowNodeStatusTab(tabName);
      return;
    }
  }
}

void CAdminDoc::UpdateEndpointSoftware(const CNodeSelection& selection) {
  if (!selection.IsEmpty())
    ShowPropertySheetModal(selection, kEndpointSoftwarePages, std::string(), false);
}

bool CAdminDoc::AreNodesConnected(const CNodeSelection& selection) {
  for (int i = 0; i < selection.GetCount(); ++i)
    if (!IsDataConnected(StatusOf(selection, i))) return false;
  return true;
}

bool CAdminDoc::IsAnyNodeInCall(const CNodeSelection& selection) {
  for (int i = 0; i < selection.GetCount(); ++i) {
    if (!IsDataConnected(StatusOf(selection, i))) continue;
    // A KT 90 reports no conversation state: a connected one is taken as busy.
    if (selection.GetType(i) == ITEM_KT90) return true;
    CKernelData* server = selection.GetServer(i);
    const uint8_t* general = server->FindHardwareRecord(selection.GetKey(i), kQuillGeneral);
    if (general != nullptr &&
        CKernelData::RowInt(server->GetTable(kQuillGeneral), general, "InConversation") != 0)
      return true;
  }
  return false;
}

bool CAdminDoc::EnableQuillRemoteAccess(const CNodeSelection& selection, unsigned messageId,
                                        int seconds) {
  return EnableWebAccess(*this, selection, kQuillUser, "EnableRemoteAccess", messageId, seconds);
}

bool CAdminDoc::EnableKTWebServer(const CNodeSelection& selection, unsigned messageId,
                                  int seconds) {
  return EnableWebAccess(*this, selection, kKTProperties, "EnableWebServer", messageId, seconds);
}
