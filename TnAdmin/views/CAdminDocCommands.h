/*
 * Declares the adapter that lets the main view work against the IMainViewDocument interface while
 * a CAdminDoc does the work. Every override has its counterpart in the .cpp file, where the stored
 * pointer is tested and the call passed on. The object holds no other state, so the order in which
 * the methods are called does not matter to it.
 */
#pragma once

// The main view's commands on the console document: each goes to CAdminDoc.

#include "IMainViewDocument.h"

// A forward declaration is enough because only a pointer is held here; the .cpp file includes the
// full class. This keeps the document's header away from code that includes this one.
class CAdminDoc;

// Marking each method "override" makes the compiler report a signature that drifts away from the
// interface, where it would otherwise become a separate method that the view never calls.
class CAdminDocCommands : public IMainViewDocument {
 public:
  // A null document is accepted. The pointer is set here and by no other method, so an adapter
  // made without a document stays without one.
  explicit CAdminDocCommands(CAdminDoc* document) : m_document(document) {}

  // Returned by value: a list kept by the caller does not follow later changes to the set of
  // servers.
  std::vector<CKernelData*> Servers() override;
  bool CanConnectServers(const CNodeSelection& selection) override;
  bool CanDisconnectServers(const CNodeSelection& selection) override;
  bool CanRefreshServers(const CNodeSelection& selection) override;
  bool CanRemoveServers(const CNodeSelection& selection) override;
  void ConnectServers(const CNodeSelection& selection) override;
  void DisconnectServers(const CNodeSelection& selection) override;
  void RefreshServers(const CNodeSelection& selection) override;
  void RemoveServers(const CNodeSelection& selection) override;

  void OpenLoginStatusView(const CNodeSelection& selection) override;
  void OpenSystemLoggingView(const CNodeSelection& selection) override;
  void OpenLDAPServersView(const CNodeSelection& selection) override;
  void OpenParapetServersView(const CNodeSelection& selection) override;
  void OpenPBXViews(const CNodeSelection& selection) override;
  void ShowLoginRequest(const CNodeSelection& selection, const std::string& recordKey) override;
  void ViewNodeEvents(const CNodeSelection& selection) override;
  void RunSoftwareUpdateWizard(const CNodeSelection& selection) override;
  void BackupServerDatabases(const CNodeSelection& selection, int32_t moreInfo) override;

  void ShowPropertySheet(const CNodeSelection& selection, bool activate, int category,
                         const std::string& pageClass, bool refresh) override;
  void ShowPropertiesAtPage(const CNodeSelection& selection, int row, int column) override;
  bool CanShowPropertiesOfView(const CNodeSelection& selection) override;
  bool ConfirmPendingSheetChanges() override;
  unsigned ShowContextMenu(const CNodeSelection& selection, int x, int y) override;
  void ShowPropertiesOfView(const CNodeSelection& selection, int row, int column) override;

  void AddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& selection) override;
  // The parent is a reference, so "no parent" can only be expressed as an empty string, not as
  // null.
  void AddAdministrativeGroup(const std::string& parent, const CNodeSelection& selection) override;
  void AddBandwidthGroup(const std::string& parent, const CNodeSelection& selection) override;
  void AddAccordMeetingRoom(const CNodeSelection& selection) override;
  void AddMitelPhone(const CNodeSelection& selection) override;
  void AddChildNode(uint32_t kindLow, uint32_t kindHigh, const std::string& parentNumber,
                    const CNodeSelection& selection) override;
  void DeleteNodes(const CNodeSelection& selection) override;
  void ChangeNumbers(const CNodeSelection& selection) override;
  void MakePermanent(const CNodeSelection& selection) override;
  void GrantLoginPermission(CKernelData* server, const uint8_t* loginRow) override;
  void PinIntoBandwidthGroup(CKernelData* server, int32_t groupUid,
                             const std::vector<std::string>& keys) override;
  void RemoveFromGroups(const std::vector<CTreeItem*>& selected) override;
  // The result must be looked at: false also stands for a missing document.
  bool SendChanges(CKernelData* server, CDatabaseMsg& changes, int16_t action,
                   unsigned msgId) override;

  void HangUpCalls(const CNodeSelection& selection, bool confirm) override;
  void InitiateP2PCall(const CNodeSelection& selection) override;
  void InitiateISDNCall(const CNodeSelection& selection) override;
  void TestLCRRules(const CNodeSelection& selection) override;
  void RebootNode(const CNodeSelection& selection) override;
  bool SupportsWebManagement(const CNodeSelection& selection) override;
  void OpenDeviceWebPage(const CNodeSelection& selection) override;
  void OpenDeviceWebPageExternal(const CNodeSelection& selection) override;
  void PingNode(const CNodeSelection& selection) override;
  void LaunchApplication(const CNodeSelection& selection) override;
  void RunQuillUpgradeUtility(const CNodeSelection& selection) override;
  void RunKTUpgradeUtility(const CNodeSelection& selection) override;
  void RunDataUtility(const CNodeSelection& selection) override;
  void RunXQBUtility(const CNodeSelection& selection) override;
  void RunTelnet(const CNodeSelection& selection) override;
  void UpdateEndpointSoftware(const CNodeSelection& selection) override;
  void ShowInNodeStatusView(const CNodeSelection& selection) override;
  void OpenWebReporting(const CNodeSelection& selection) override;
  void OpenStewardHomePage(const CNodeSelection& selection) override;
  // The parameter is called server here, but its type is the same node selection the other
  // commands take.
  void ImportUsersFile(const CNodeSelection& server) override;

 private:
  // Not owned: nothing here deletes it. It is not reset when the document goes, so the document
  // has to outlive the last call made through this object.
  CAdminDoc* m_document;
};
