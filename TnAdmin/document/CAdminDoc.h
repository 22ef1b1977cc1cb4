#pragma once

// The console document: every ZLM server the administrator added (each a CKernelData), the
// one listener of server messages, the merges of database and status messages, the hints
// that announce every change (to the open property sheet, the views and the per-server
// frames, in that order), the login exchange and the server commands, the view filters, the
// clipboard selection, the saved grid layouts and the ".tna" file. No widgets: the login
// dialog, the clipboard, the filter combo and the secret store come through interfaces.
// GUI thread only.

#include "CContextMenuBuilder.h"
#include "CDocument.h"
#include "CGridLayout.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "IKernelDataDocument.h"

#include "link/CServerDispInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAdminKernelConnection;
class CNodeCommand;
class CServerConnection;
class CView;
class CViewFilterBase;
class CXRSockMgr;
class IDocumentClipboard;
class IConsoleViewHost;
class IDocumentUpdateTarget;
class IFilterCombo;
class ILoginPrompt;
class INodeCommandDialogs;
struct CNodeDeletion;
class IPasswordStore;
class IPropertySheetHost;
struct FILTER_RESULT;

// Command ids of the document.
constexpr unsigned ID_LOGIN_TO_NEW_SERVER = 32787;
constexpr unsigned ID_VIEW_MAIN = 32859;
constexpr unsigned ID_VIEW_NODE_STATUS = 32860;

// The listener base comes first, so that the handlers of its message map need no adjustment
// of the object address.
class CAdminDoc : public CServerDispInterface, public CDocument, public IKernelDataDocument {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  CAdminDoc();
  ~CAdminDoc() override;

  // --- Collaborators installed by the application (process-wide; null: none) ---
  // The socket manager that new and loaded connections use.
  static void SetSocketManager(CXRSockMgr* manager);
  static CXRSockMgr* GetSocketManager();
  // The login dialog; without one every login is cancelled.
  static void SetLoginPrompt(ILoginPrompt* prompt);
  static ILoginPrompt* GetLoginPrompt();
  // The clipboard; without one the document keeps its word in memory.
  static void SetClipboard(IDocumentClipboard* clipboard);
  // The secret store of remembered passwords; without one they stay in memory.
  static void SetPasswordStore(IPasswordStore* store);
  static IPasswordStore* GetPasswordStore();
  // Whether the application is closing its main frame (SaveModified then asks nothing).
  static void SetAppClosing(bool closing);
  // Shows context menus at a point; without one no menu is shown.
  static void SetContextMenuTracker(IContextMenuTracker* tracker);
  static IContextMenuTracker* GetContextMenuTracker();
  // The page sets of the property sheets; without them menus carry no page sub-menus.
  static void SetPropertyPageSets(IPropertyPageSets* pages);
  static IPropertyPageSets* GetPropertyPageSets();
  // The property sheets themselves; without them no sheet opens.
  static void SetPropertySheetHost(IPropertySheetHost* host);
  static IPropertySheetHost* GetPropertySheetHost();

  // --- Framework overrides ---
  void Serialize(CArchiveStream& archive) override;
  void DeleteContents() override;
  bool OnSaveDocument(const std::string& path) override;
  bool OnOpenDocument(const std::string& path) override;
  void OnCloseDocument() override;
  bool CanCloseFrame(IDocFrame* frame) override;
  bool SaveModified() override;

  // --- IKernelDataDocument ---
  void SetModifiedFlag() override { CDocument::SetModifiedFlag(true); }
  IDocumentUpdateTarget* GetPropertySheet() override { return m_propertySheet; }
  void UpdateAllViews(int hint, CKernelData* server) override;
  void NotifyServerFrames(int hint, CKernelData* server) override;
  using CDocument::UpdateAllViews;

  // The open property sheet (set and cleared by the sheet itself); destroy closes its window
  // when the document closes first.
  void SetPropertySheet(IDocumentUpdateTarget* sheet, std::function<void()> destroy = {}) {
    m_propertySheet = sheet;
    m_destroySheet = std::move(destroy);
  }
  // The title of a sheet for the selection: "Room 12 Properties (Desktop)" for one item,
  // "Desktop Properties (3 Items)" for several of one kind (CAdminDocSheetTitle.cpp).
  static std::string GetSheetTitle(const CNodeSelection& selection);

  // --- Property sheets (CAdminDocSheets.cpp) ---
  // The modeless sheet for the selection: non-registered devices dropped, pages of the
  // selection's page set at the category (21: none), the page of the class made active (an
  // empty class: none); activate brings an existing sheet to the front.
  void ShowPropertySheet(const CNodeSelection& selection, bool activate, int category,
                         const std::string& pageClass, bool refresh);
  // The sheet at the category of page-set entry `row` and its page `column`.
  void ShowPropertiesAtPage(const CNodeSelection& selection, int row, int column);
  // Administrative groups of one server (level 2 or more) with at least one member.
  bool CanShowPropertiesOfView(const CNodeSelection& selection) const;
  // The sheet of the selected groups' members: at the first page for row -1, else at entry
  // `row`, page `column` of the members' page set.
  void ShowPropertiesOfView(const CNodeSelection& selection, int row, int column);
  // A temporary modal sheet; false when cancelled (or no sheets are installed).
  bool ShowPropertySheetModal(const CNodeSelection& selection, int category,
                              const std::string& pageClass, bool wizard);
  // The new-item wizard over the rows; false without a name or when not finished.
  bool ShowNewItemSheet(CKernelData* server, CDatabaseMsg& newRows, const std::string& name,
                        ItemType type, bool variant);
  // Before a view's selection changes: false keeps the selection (Cancel, or a failed apply).
  bool ConfirmPendingSheetChanges();
  // Reloads an open modeless sheet for the selection.
  void RefreshPropertySheet(const CNodeSelection& selection);
  // The sheet's window is gone.
  void ForgetPropertySheet();
  void GetPageTitles(const std::vector<std::string>& pageClasses, std::vector<std::string>& titles);

  // --- Servers ---
  const std::vector<CKernelData*>& GetServers() const { return m_servers; }
  int GetServerCount() const { return int(m_servers.size()); }
  CKernelData* GetServer(int index) const;
  // Appends a server (the document owns it from now on) and makes it announce through the
  // document.
  void AddServer(std::unique_ptr<CKernelData> server);

  // --- Document-wide operations ---
  // Sheet, views, per-server frames, in this order.
  void NotifyAllViews(CView* sender, int hint, CKernelData* server);
  void OnServerDataChanged(CKernelData* server, bool markModified);
  CKernelData* FindServerByName(const std::string& name) const;
  CKernelData* FindServerByAddress(const std::string& address) const;
  CKernelData* FindServerByConnection(const CServerConnection* connection) const;
  int IndexOfServerPtr(const CKernelData* server) const;

  // --- Clipboard ---
  void RegisterClipboardFormat();
  const std::string& GetClipboardFormatName() const { return m_clipboardFormat; }
  void SetClipboardSelection(uint32_t word);
  uint32_t GetClipboardSelection() const;
  // The nodes last cut or copied (owned; null when none).
  CNodeSelection* GetClipboardNodes() const { return m_clipboardSelection.get(); }
  void SetClipboardNodes(std::unique_ptr<CNodeSelection> selection);
  void PruneClipboardSelection();

  // --- Grid layouts of the node-status view ---
  CObject* FindGridLayout(CKernelData* server, const std::string& name);
  CGridLayout* GetGridLayout(int index) const;
  int AddGridLayout(std::unique_ptr<CGridLayout> layout);
  void RenameGridLayout(int index, const std::string& name);
  void RemoveGridLayout(int index);
  void GetGridLayoutNames(std::vector<std::string>& names) const;
  void MoveGridLayout(int a, int b);
  int FindGridLayoutIndex(const std::string& name) const;
  int GetGridLayoutCount() const { return int(m_gridLayouts.size()); }

  // --- View filters ---
  bool OnFilterComboChange(IFilterCombo& combo, bool userChanged);
  bool FilterAcceptsNode(const CNodeSelection& node);
  // Lets the current filter report the nodes entering or leaving the view after a hint.
  void ApplyViewFilter(CKernelData* server, std::vector<FILTER_RESULT>& results, int hint);
  // The current filter's display name, or null.
  const char* GetViewFilterInfo() const;
  uint32_t GetCurrentFilterId() const { return m_currentFilterId; }
  void SetCurrentFilterId(uint32_t id) { m_currentFilterId = id; }
  CViewFilterBase* GetFilter(uint32_t id) const;
  CViewFilterBase* GetCurrentFilter() const { return GetFilter(m_currentFilterId); }

  // --- Server message handlers ---
  void OnServerConnectionChange(CServerConnection* connection, const uint8_t* message);
  void OnLoginReply(CServerConnection* connection, const uint8_t* message);
  void OnKernelDatabaseMsg(CServerConnection* connection, const uint8_t* message);
  void OnDistributionStatus(CServerConnection* connection, const uint8_t* message);
  void OnEndpointStatusReport(CServerConnection* connection, const uint8_t* message);
  // An error reply (43) that no request waits for: a request sent without waiting was refused
  // (CAdminDocRefusals.cpp).
  void OnServerErrorReply(CServerConnection* connection, const uint8_t* message);

  // --- Login exchange and server commands ---
  // Command 32787.
  void OnLoginToNewServer();
  // Returns the connection when no request was sent because it is not up, else null.
  CAdminKernelConnection* LoginServer(CKernelData* server, bool ask, bool force);
  void SendLoginRequest(CKernelData* server, bool force);
  void SetServerConnected(CKernelData* server, bool up);
  static void RequestDatabase(CKernelData* server);
  bool CanConnectServers(const CNodeSelection& selection) const;
  void ConnectServers(const CNodeSelection& selection);
  bool CanDisconnectServers(const CNodeSelection& selection) const;
  void DisconnectServers(const CNodeSelection& selection);
  void DisconnectServer(CKernelData* server);
  bool CanRefreshServers(const CNodeSelection& selection) const;
  void RefreshServers(const CNodeSelection& selection);
  // --- Context menu of a selection (CAdminDocContextMenu.cpp) ---
  // Builds the menu of the selection, held until the next build or DestroyContextMenu;
  // null for an empty selection.
  CMenuModel* BuildContextMenu(const CNodeSelection& selection);
  void DestroyContextMenu();
  bool HoldsContextMenu() const { return m_contextMenu.HoldsMenu(); }
  // Builds, tracks through the installed tracker and destroys the menu; the chosen id, 0
  // for none.
  unsigned ShowContextMenu(const CNodeSelection& selection, int x, int y);

  bool CanRemoveServers(const CNodeSelection& selection) const;
  int RemoveServers(const CNodeSelection& selection);
  bool HasIdleDisconnectableServer() const;
  void DisconnectIdleServers();

  // --- Remembered passwords ---
  // Stores or forgets the server's remembered password as its remember flag says.
  void StoreRememberedPassword(CKernelData* server);
  // Takes a remembered password from the store for a loaded server without one.
  void LoadRememberedPassword(CKernelData* server);

  // --- Server views and frames (CAdminDocViews.cpp) ---
  // Makes, finds and activates the frames; without one no window opens.
  static void SetViewHost(IConsoleViewHost* host);
  static IConsoleViewHost* GetViewHost();
  // The application's template whose window title equals the name exactly, or null.
  CDocTemplate* FindDocTemplate(const std::string& name) const;
  // Tracks the menu through the context-menu tracker (over the main window) and keeps it
  // until the next call or the document's end; the chosen id, 0 for none.
  unsigned TrackPopupMenu(std::unique_ptr<CMenuModel> menu, int x, int y);
  // Brings the document-wide window of that name ("Main View", "Node Status", "Web Browser")
  // to the front or opens one.
  void OpenDocumentView(const std::string& name);
  // Brings the server's window of that name to the front or opens one bound to the server.
  void OpenServerView(CKernelData* server, const std::string& name);
  void OpenServerViews(const CNodeSelection& selection, const std::string& name);
  // Commands 32859 and 32860.
  void OnViewMainView();
  void OnViewNodeStatus();
  // Commands 32844, 32845, 33069, 33070, 33126 and 33148.
  void OpenLoginStatusView(const CNodeSelection& selection);
  void OpenSystemLoggingView(const CNodeSelection& selection);
  void OpenLDAPServersView(const CNodeSelection& selection);
  void OpenParapetServersView(const CNodeSelection& selection);
  void OpenPBXViews(const CNodeSelection& selection);
  // Command 34001: the login-status views, then the record with that key selected.
  void ShowLoginRequest(const CNodeSelection& selection, const std::string& recordKey);
  // Command 33087.
  void ViewNodeEvents(const CNodeSelection& selection);
  // Command 33123.
  void RunSoftwareUpdateWizard(const CNodeSelection& selection);

  // --- Node creation and deletion (CAdminDocNodes.cpp, CAdminDocDelete.cpp) ---
  // The dialogs of the node commands; without them every dialog is cancelled.
  static void SetNodeCommandDialogs(INodeCommandDialogs* dialogs);
  static INodeCommandDialogs* GetNodeCommandDialogs();
  // The template's rows under a new Number into `changes`; false without exactly one
  // template. `number` in: a Number to use (empty: proposed), out: the Number used.
  bool CreateNodeFromTemplate(uint32_t kindLow, uint32_t kindHigh, CDatabaseMsg& changes,
                              CKernelData* server, std::string* number, int32_t parentUid,
                              bool proposalFlag);
  // The rows of the source that hang off (tableId, field) = oldKey, under newKey.
  static void CollectDependentRows(int16_t tableId, const std::string& field,
                                   const std::string& oldKey, const std::string& newKey,
                                   const CDatabaseMsg& source, CDatabaseMsg& changes);
  // The new-item sheet over the change set's rows; IDOK when it finished.
  int EditNewNode(CKernelData* server, CDatabaseMsg& changes, const std::string& captionName,
                  ItemType type, int flag);
  void AddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& selection);
  void AddMitelPhone(const CNodeSelection& selection);
  void AddAdministrativeGroup(const std::string* enclosingGroup, const CNodeSelection& selection);
  void AddBandwidthGroup(const std::string* parentNumber, const CNodeSelection& selection);
  void MakePermanent(const CNodeSelection& selection);
  void AddChildNode(uint32_t kindLow, uint32_t kindHigh, const std::string& parentNumber,
                    const CNodeSelection& selection);
  void AddAccordMeetingRoom(const CNodeSelection& selection);
  bool CreateMeetingRoomHuntingGroup(std::string& number, CKernelData* server);
  void Delete_Accord_MR_HG(const std::string& number, CKernelData* server);
  bool CopyNodeWithDependents(CKernelData* source, const std::string& sourceNumber,
                              CKernelData* target, const std::string& targetParent, bool setParent,
                              CDatabaseMsg& changes, const std::string* reuseNumber);
  bool GrantLoginPermission(CKernelData* server, const uint8_t* loginRow);
  void ChangeNumbers(const CNodeSelection& selection);
  void DeleteNodes(const CNodeSelection& selection);
  // Asks the deletion's questions and fills the plan; false when nothing is to be sent.
  bool CollectNodesToDelete(const CNodeSelection& selection, CNodeDeletion& plan);
  static void RemoveEmptyTables(CDatabaseMsg& changes);

  // --- Users file import (CAdminDocImport.cpp) ---
  // Command 33154: asks for the file, then imports it.
  void ImportUsersFile(const CNodeSelection& selection);
  // One desktop client per user line on the selection's server (under the zone when the
  // selection is exactly one zone), then a summary box; false when the file cannot be read.
  bool ImportUsersFromPath(const CNodeSelection& selection, const std::string& path);

  // --- Node operations on live nodes and servers ---
  // Calls, hang-up, backup, the routing test, connection and call state, web access, endpoint
  // software (CAdminDocNodeOps.cpp).
  void HangUpCalls(const CNodeSelection& selection, bool confirm);
  void BackupServerDatabases(const CNodeSelection& selection, int32_t moreInfo);
  void InitiateP2PCall(const CNodeSelection& selection);
  void InitiateISDNCall(const CNodeSelection& selection);
  void TestLCRRules(const CNodeSelection& selection);
  void OpenNodeStatusView(const std::string& tabName);
  void UpdateEndpointSoftware(const CNodeSelection& selection);
  bool AreNodesConnected(const CNodeSelection& selection);
  bool IsAnyNodeInCall(const CNodeSelection& selection);
  bool EnableQuillRemoteAccess(const CNodeSelection& selection, unsigned messageId, int seconds);
  bool EnableKTWebServer(const CNodeSelection& selection, unsigned messageId, int seconds);
  // Watching nodes in the node-status view (CAdminDocCallStatus.cpp).
  void ShowInNodeStatusView(const CNodeSelection& selection);
  // Reboot through a node command (CAdminDocReboot.cpp).
  void RebootNode(const CNodeSelection& selection);
  // What reaches outside the console: ping, launch, web pages and reports, the makers' tools
  // and telnet (CAdminDocOutsideOps.cpp). The path out is the registration's web path.
  bool SupportsWebManagement(const CNodeSelection& selection, std::string* path = nullptr);
  void OpenDeviceWebPage(const CNodeSelection& selection);
  void OpenDeviceWebPageExternal(const CNodeSelection& selection);
  void PingNode(const CNodeSelection& selection);
  void LaunchApplication(const CNodeSelection& selection);
  void RunQuillUpgradeUtility(const CNodeSelection& selection);
  void RunKTUpgradeUtility(const CNodeSelection& selection);
  void RunDataUtility(const CNodeSelection& selection);
  void RunXQBUtility(const CNodeSelection& selection);
  void RunTelnet(const CNodeSelection& selection);
  void OpenWebReporting(const CNodeSelection& selection);
  void OpenStewardHomePage(const CNodeSelection& selection);

  // --- Self-upgrade (CAdminDocUpgrade.cpp) ---
  // The installed update agent, the one program a server may have the console start (empty:
  // none, every upgrade is refused).
  static void SetUpdateAgentPath(std::string path);
  static const std::string& GetUpdateAgentPath();
  // Closes the application once the agent started; without one the console stays open.
  static void SetApplicationCloser(std::function<void()> close);
  // Sends one change set of a node command (the server's answer shown by the server object).
  virtual bool SendNodeChanges(CKernelData* server, CDatabaseMsg& changes, int16_t action,
                               unsigned msgId);
  // Sends a built request on the server's connection without waiting for an answer (node
  // commands); false when it did not go out (CAdminDocReboot.cpp).
  virtual bool SendWithoutWaiting(CKernelData* server, std::vector<uint8_t>& message);
  // Builds the command for the node of that UniqueID and sends it without waiting.
  bool SendNodeCommand(CKernelData* server, int32_t uniqueId, CNodeCommand& command);

 protected:
  // The self-upgrade check run on every database message; true when it acted (no merge).
  virtual bool CheckConsoleUpgrade(CKernelData* server);

 private:
  CKernelData* ServerOf(CServerConnection* connection) const;
  // Stop (linger 0), drop the data, forget an unremembered password, hint 4.
  void DropServer(CKernelData* server);
  void ConnectLoadedServers();

  std::vector<CKernelData*> m_servers;  // owned
  std::string m_clipboardFormat;
  uint32_t m_clipboardWord = 0;  // kept here when no clipboard is installed
  std::unique_ptr<CNodeSelection> m_clipboardSelection;
  std::vector<std::unique_ptr<CGridLayout>> m_gridLayouts;
  IDocumentUpdateTarget* m_propertySheet = nullptr;
  std::function<void()> m_destroySheet;
  uint32_t m_currentFilterId = 0;
  std::map<uint32_t, std::unique_ptr<CViewFilterBase>> m_filters;
  CContextMenuBuilder m_contextMenu;
  std::unique_ptr<CMenuModel> m_popupMenu;  // the last one tracked through the document
};
