#pragma once

// What the main tree needs from the console document: its servers, the active view filter,
// the outdated-version test, sounds, the property sheet and the context menu; the sheet's
// entry points do nothing unless the document overrides them. The document
// implements it; tests script it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CKernelData;
class CNodeSelection;

class IMainTreeDocument {
 public:
  virtual ~IMainTreeDocument() = default;
  // The document's servers in document order.
  virtual std::vector<CKernelData*> GetServers() = 0;
  // The active view filter: its id (1 = entire system) and name.
  virtual int GetViewFilterId() = 0;
  virtual std::string GetViewFilterName() = 0;
  // Whether the active view filter shows the selection's first entry.
  virtual bool FilterPasses(const CNodeSelection& selection) = 0;
  // The nodes entering (code 1) or leaving (code 2) the filtered view through this update.
  virtual void CollectFilterChanges(CKernelData* server, int hint,
                                    std::vector<std::pair<std::string, int>>& changes) = 0;
  // The outdated-version filter's results for the database message just merged: 1 now
  // outdated, 2 no longer.
  virtual void CollectOutdatedChanges(CKernelData* server,
                                      std::vector<std::pair<std::string, int>>& changes) = 0;
  // True when the node row runs an outdated version (the outdated-version filter's test).
  virtual bool IsNodeOutdated(CKernelData* server, const uint8_t* row) = 0;
  // Plays a wave file of an item style; errors are not shown.
  virtual void PlayItemSound(const std::string& file) = 0;
  // The selection of the tree changed under an open property sheet.
  virtual void RefreshPropertySheet(const CNodeSelection& selection) = 0;
  // Builds and tracks the context menu of a selection; groupState -1 asks for the group
  // form of the menu (Delete replaced by "Remove Group Node"). The chosen command, 0: none.
  virtual unsigned TrackSelectionMenu(const CNodeSelection& selection, int groupState, int x,
                                      int y) = 0;
  // The property sheet of the selection (the Properties command, a double click, Enter).
  virtual void ShowPropertySheet(const CNodeSelection&) {}
  // The numbered pages of the context menu: the selection's own (34400-34699), the members'
  // of selected administrative groups (34003 with row -1, 34100-34399).
  virtual void ShowPropertiesAtPage(const CNodeSelection&, int /*row*/, int /*column*/) {}
  virtual void ShowPropertiesOfView(const CNodeSelection&, int /*row*/, int /*column*/) {}
  virtual bool CanShowPropertiesOfView(const CNodeSelection&) { return false; }
  // Asked before the selection changes; false keeps it.
  virtual bool ConfirmPendingSheetChanges() { return true; }
  // A double click on a server item: connects it when it is neither up nor connecting
  // (true), otherwise false.
  virtual bool ConnectServers(const CNodeSelection&) { return false; }
};
