#pragma once

// The data behind the node-status window: which tabs each logged-in server stores for the
// administrator (DistributionTabs, 36) and which nodes each tab holds (DistributionGroups,
// 35), the rows those give (node row, PBX calls, lines) and the text or image of every cell.
// Writes go to the servers; nothing changes here until a server sends the rows back. Holds no
// status of its own: every text is computed from the server's CNodeStatus and tables.
// GUI thread only.

#include "INodeStatusDocument.h"
#include "INodeStatusTabHost.h"
#include "INodeStatusView.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CBaseData;
class CDatabaseMsg;
class CKernelData;
class CNodeSelection;
class CNodeStatus;

constexpr int16_t kDistributionGroupsTableId = 35;
constexpr int16_t kDistributionTabsTableId = 36;
// Permission and Mask of every member row written.
constexpr int64_t kDistributionMemberRights = 0x01FF878787878787LL;

// Columns of the node-status grid; 17 and 18 are read by the selection builder only.
enum NodeStatusColumn : int {
  NSC_HEADER = 0,
  NSC_EXPAND = 1,
  NSC_SERVER_NAME = 2,
  NSC_SERVER_ADDRESS = 3,
  NSC_DESCRIPTION = 4,
  NSC_NUMBER = 5,
  NSC_STATUS_IMAGE = 6,
  NSC_STATUS_TEXT = 7,
  NSC_DIRECTION = 8,
  NSC_BANDWIDTH = 9,
  NSC_AUDIO_CODEC = 10,
  NSC_VIDEO_CODEC = 11,
  NSC_T120 = 12,
  NSC_MLP = 13,
  NSC_HMLP = 14,
  NSC_LSD = 15,
  NSC_VIDEO_CODEC2 = 16,
  NSC_OWNER_NUMBER = 17,
  NSC_ROW_KIND = 18,
  NSC_COUNT = 19,
};

// Image indexes of the view's image list: node kinds 0-46, then the status images.
constexpr int kStatusImageBase = 47;
constexpr int kSubRowImage = 59;
constexpr int kCollapsedImage = 64;
constexpr int kExpandedImage = 65;
constexpr int kDefaultNodeImage = 10;

struct CNodeStatusServer;

// One member node of one server, shared by every tab that shows it.
struct CNodeStatusEntry {
  bool collapsed = false;
  bool singleRow = false;
  int image = kDefaultNodeImage;
  // The server itself identifies the entry's server (never its address text).
  CKernelData* server = nullptr;
  CNodeStatusServer* owner = nullptr;
  std::string description;
  std::string number;
  // Views whose array holds the entry; negative once the node is deleted on the server.
  int references = 0;
  // Rows ignoring the collapsed flag; -1 when stale.
  int rowCount = -1;
};

struct CNodeStatusServer {
  std::string address;  // the whole connection address
  std::string name;     // the system name, cut to 34 characters
  std::map<int16_t, INodeStatusView*> tabs;
  std::map<std::string, std::unique_ptr<CNodeStatusEntry>> members;
};

class CNodeStatusDB {
 public:
  // Sends one change set with its action; true on the server's acknowledgement.
  using Sender = std::function<bool(CKernelData& server, CDatabaseMsg& set, int16_t action)>;

  CNodeStatusDB(INodeStatusDocument& document, INodeStatusTabHost& host);
  ~CNodeStatusDB();
  CNodeStatusDB(const CNodeStatusDB&) = delete;
  CNodeStatusDB& operator=(const CNodeStatusDB&) = delete;

  // Replaces CKernelData::SendDBMessage (with message 1029) as the way writes leave.
  void SetSender(Sender sender) { m_sender = std::move(sender); }

  // --- Loading ---
  void LoadAllServers();
  void LoadServerTabs(CBaseData* tabs, CKernelData& server);
  void LoadTabMembers(CBaseData* members, CKernelData& server, int16_t tabIndex);
  void AddMember(INodeStatusView* view, CKernelData& server, const std::string& number);
  void RemoveServerTab(CKernelData& server, int16_t tabIndex, bool close);
  void RemoveEntry(int index, INodeStatusView* view);
  void PostRefresh(INodeStatusView* view);

  // --- Rows and cells ---
  long GetRowCount(INodeStatusView* view);
  int CountNodeRows(CNodeStatusEntry& entry, bool honourCollapsed);
  // The entry of a row and the row's offset in it (0: the node row); null outside the model.
  CNodeStatusEntry* EntryOfRow(INodeStatusView* view, long row, int* offset = nullptr,
                               long* firstRow = nullptr);
  // The first row of the entry in the view, -1 when the view does not hold it.
  long FirstRowOf(INodeStatusView* view, const CNodeStatusEntry* entry);
  // The value of one cell ("" outside the model). `given` is the cell's current text, which
  // column 16 keeps when it holds a value. `display` asks for the shown form of column 5.
  std::string GetCellText(INodeStatusView* view, long row, int column, bool display = true,
                          const std::string& given = std::string());
  void ToggleExpand(INodeStatusView* view, long row, int how);
  bool AddRowToSelection(INodeStatusView* view, long row, CNodeSelection& selection);

  // --- Writes ---
  int16_t GetTabIndex(INodeStatusView* view, const CKernelData& server) const;
  bool AddTab(INodeStatusView* view, CKernelData& server);
  bool RenameTab(INodeStatusView* view, CKernelData& server, const std::string& name);
  bool DeleteTab(INodeStatusView* view, CKernelData& server);
  bool SetTabMembers(INodeStatusView* view, const std::vector<std::string>& numbers,
                     CKernelData& server, int16_t action);
  // Several servers in step. Each runs PostRefresh after a failure and returns false then.
  // Nodes are grouped by server in order of first appearance.
  bool AddNodes(INodeStatusView* view,
                const std::vector<std::pair<CKernelData*, std::string>>& nodes);
  bool RemoveNodes(INodeStatusView* view,
                   const std::vector<std::pair<CKernelData*, std::string>>& nodes);
  bool RenameTabOnServers(INodeStatusView* view, const std::string& name);
  bool DeleteTabOnServers(INodeStatusView* view);

  // --- Updates from the servers ---
  // One document hint as the view passes it on (hint codes of DocumentHints.h).
  void OnHint(INodeStatusView* view, int hint, CKernelData* server);
  void OnTabsUpdated(CBaseData* tabs, CKernelData& server);
  void OnTabsDeleted(CBaseData* tabs, CKernelData& server);
  void OnMembersDeleted(CBaseData* members, CKernelData& server);
  void OnNodesDeleted(INodeStatusView* view, CBaseData* nodes, CKernelData& server);
  void OnNodesUpdated(INodeStatusView* view, CBaseData* nodes, CKernelData& server);
  void RemoveServer(CKernelData& server);
  void OnServerRenamed(CKernelData& server);
  void OnViewClosed(INodeStatusView* view);
  void OnNodeStatusChanged(INodeStatusView* view, CKernelData& server);

  // --- Reading the state ---
  const CNodeStatusServer* FindServer(const CKernelData& server) const;
  // The entries of a view in row order (empty when it has no array).
  std::vector<CNodeStatusEntry*> EntriesOf(INodeStatusView* view) const;
  int GetServerCount(INodeStatusView* view) const;

 private:
  struct ViewState {
    bool hasArray = false;
    std::vector<CNodeStatusEntry*> entries;
    long rowCount = -1;
    int serverCount = 0;
    std::vector<long> firstRows;  // per entry, valid with rowCount
    // Entry to its index in `entries`, made with firstRows: a status change finds its rows
    // without walking the tab.
    std::unordered_map<const CNodeStatusEntry*, size_t> indexOf;
  };

  ViewState& StateOf(INodeStatusView* view);
  void MarkViewsStale();
  void EnsureRows(INodeStatusView* view);
  // The rows the view's current row model gives entry `index` (EnsureRows first).
  long RowsInModel(const ViewState& state, size_t index) const;
  int FindEntryIndex(const ViewState& state, const CNodeStatusEntry* entry) const;
  void ReleaseView(INodeStatusView* view, bool close);
  void ClearServerFromClipboard(const CKernelData& server);
  void RemoveFromClipboard(const CKernelData& server, const std::string& number);
  void RenameInClipboard(const CKernelData& server, const std::string& from, const std::string& to);
  bool IsAdminRow(CBaseData* table, int i, const CKernelData& server) const;
  bool WriteTabRow(INodeStatusView* view, CKernelData& server, int16_t action,
                   const std::string* newName);
  bool Send(CKernelData& server, CDatabaseMsg& set, int16_t action);
  void FullRefresh(INodeStatusView* view);

  // Cell texts (CNodeStatusCells.cpp).
  std::string NodeCell(CNodeStatusEntry& entry, CNodeStatus& status, int column, bool display,
                       const std::string& given);
  std::string SubRowCell(CNodeStatusEntry& entry, CNodeStatus& status, int offset, int column);
  void StatusOf(CNodeStatusEntry& entry, CNodeStatus& status, int offset, int& code,
                std::string& text);

  INodeStatusDocument& m_document;
  INodeStatusTabHost& m_host;
  Sender m_sender;
  std::map<const CKernelData*, std::unique_ptr<CNodeStatusServer>> m_servers;
  std::map<INodeStatusView*, ViewState> m_views;
  // Tab rows a server acknowledged but has not sent back yet: members written meanwhile
  // go under that index, not under -1.
  std::map<std::pair<const CKernelData*, INodeStatusView*>, int16_t> m_written;
};

// One of the node's status tables (STATUS_TABLE_...), null when it has none.
CBaseData* StatusTableOf(const CNodeStatus& status, int16_t tableId);

// Status texts without the layer, for the tests and the benchmark: the status code (image
// 47 + code) and the text of one call state, line state or node conversation.
struct NodeStatusText {
  int code = 10;
  std::string text;
};
// The row of a call in a state (64-bit state value) with the remote party's text.
NodeStatusText CallStateText(uint64_t state, const std::string& remote);
// A line row: its state byte and remote party's text.
NodeStatusText LineStateText(int state, const std::string& remote);
// "a" alone when both are equal, else "[in: a, out: b]".
std::string JoinInOut(const std::string& in, const std::string& out);
