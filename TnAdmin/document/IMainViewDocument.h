#pragma once

// Everything the main view's commands hand to the console document: the server commands,
// the server views, the property sheets, node creation and deletion, the change sets the
// view builds itself and the node operations. The console implements it over CAdminDoc;
// tests record the calls.

#include "INodeOperations.h"

#include <cstdint>
#include <string>
#include <vector>

class CDatabaseMsg;
class CKernelData;
class CNodeSelection;
struct CTreeItem;

class IMainViewDocument : public INodeOperations {
 public:
  // The document's servers in document order.
  virtual std::vector<CKernelData*> Servers() = 0;

  // --- Servers ---
  virtual bool CanConnectServers(const CNodeSelection& selection) = 0;
  virtual bool CanDisconnectServers(const CNodeSelection& selection) = 0;
  virtual bool CanRefreshServers(const CNodeSelection& selection) = 0;
  virtual bool CanRemoveServers(const CNodeSelection& selection) = 0;
  virtual void ConnectServers(const CNodeSelection& selection) = 0;
  virtual void DisconnectServers(const CNodeSelection& selection) = 0;
  virtual void RefreshServers(const CNodeSelection& selection) = 0;
  virtual void RemoveServers(const CNodeSelection& selection) = 0;

  // --- Views ---
  virtual void OpenLoginStatusView(const CNodeSelection& selection) = 0;
  virtual void OpenSystemLoggingView(const CNodeSelection& selection) = 0;
  virtual void OpenLDAPServersView(const CNodeSelection& selection) = 0;
  virtual void OpenParapetServersView(const CNodeSelection& selection) = 0;
  virtual void OpenPBXViews(const CNodeSelection& selection) = 0;
  // recordKey: the LoginStatus row's key image.
  virtual void ShowLoginRequest(const CNodeSelection& selection, const std::string& recordKey) = 0;
  virtual void ViewNodeEvents(const CNodeSelection& selection) = 0;
  virtual void RunSoftwareUpdateWizard(const CNodeSelection& selection) = 0;
  // The database backup request to each server of the selection (one entry per server).
  virtual void BackupServerDatabases(const CNodeSelection& selection, int32_t moreInfo) {
    (void)selection, (void)moreInfo;
  }

  // --- Property sheets ---
  virtual void ShowPropertySheet(const CNodeSelection& selection, bool activate, int category,
                                 const std::string& pageClass, bool refresh) = 0;
  virtual void ShowPropertiesAtPage(const CNodeSelection& selection, int row, int column) = 0;
  virtual bool CanShowPropertiesOfView(const CNodeSelection& selection) = 0;
  // Whether unapplied changes of the open sheet are settled (saved or dropped), so that it may
  // show another selection; false when the user cancelled.
  virtual bool ConfirmPendingSheetChanges() { return true; }
  // The document's node menu of the selection at a screen point; the chosen command goes
  // through the command route. Returns the command chosen, 0 for none.
  virtual unsigned ShowContextMenu(const CNodeSelection& /*selection*/, int /*x*/, int /*y*/) {
    return 0;
  }
  virtual void ShowPropertiesOfView(const CNodeSelection& selection, int row, int column) = 0;

  // --- Nodes ---
  virtual void AddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& selection) = 0;
  // parent: the enclosing group's Number, empty for a group at the top.
  virtual void AddAdministrativeGroup(const std::string& parent,
                                      const CNodeSelection& selection) = 0;
  virtual void AddBandwidthGroup(const std::string& parent, const CNodeSelection& selection) = 0;
  virtual void AddAccordMeetingRoom(const CNodeSelection& selection) = 0;
  virtual void AddMitelPhone(const CNodeSelection& selection) = 0;
  virtual void AddChildNode(uint32_t kindLow, uint32_t kindHigh, const std::string& parentNumber,
                            const CNodeSelection& selection) = 0;
  virtual void DeleteNodes(const CNodeSelection& selection) = 0;
  virtual void ChangeNumbers(const CNodeSelection& selection) = 0;
  virtual void MakePermanent(const CNodeSelection& selection) = 0;
  // The server's entry, or the one zone the users are created under.
  virtual void ImportUsersFile(const CNodeSelection& selection) = 0;
  // loginRow: the server's LoginStatus row, or null.
  virtual void GrantLoginPermission(CKernelData* server, const uint8_t* loginRow) = 0;
  // The selected nodes pinned into the bandwidth group of that UniqueID (-1: unpinned).
  virtual void PinIntoBandwidthGroup(CKernelData* server, int32_t groupUid,
                                     const std::vector<std::string>& keys) = 0;
  // The selected nodes taken out of the groups they sit under.
  virtual void RemoveFromGroups(const std::vector<CTreeItem*>& selected) = 0;
  // A change set the view built, sent and its answer awaited (failures shown with msgId).
  virtual bool SendChanges(CKernelData* server, CDatabaseMsg& changes, int16_t action,
                           unsigned msgId) = 0;
};
