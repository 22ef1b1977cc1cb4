#pragma once

// The main tree's view of the console document: servers, the active view filter (with the
// outdated-version filter's own test for the disc), the property sheet and the selection's
// context menu; sounds go to the player the view sets.

#include "IMainTreeDocument.h"

#include <functional>

class CAdminDoc;
struct CMenuModel;

class CAdminDocTreeLink : public IMainTreeDocument {
 public:
  explicit CAdminDocTreeLink(CAdminDoc* document) : m_document(document) {}

  std::vector<CKernelData*> GetServers() override;
  int GetViewFilterId() override;
  std::string GetViewFilterName() override;
  bool FilterPasses(const CNodeSelection& selection) override;
  void CollectFilterChanges(CKernelData* server, int hint,
                            std::vector<std::pair<std::string, int>>& changes) override;
  void CollectOutdatedChanges(CKernelData* server,
                              std::vector<std::pair<std::string, int>>& changes) override;
  bool IsNodeOutdated(CKernelData* server, const uint8_t* row) override;
  void PlayItemSound(const std::string& file) override;
  void RefreshPropertySheet(const CNodeSelection& selection) override;
  unsigned TrackSelectionMenu(const CNodeSelection& selection, int groupState, int x,
                              int y) override;
  void ShowPropertySheet(const CNodeSelection& selection) override;
  void ShowPropertiesAtPage(const CNodeSelection& selection, int row, int column) override;
  void ShowPropertiesOfView(const CNodeSelection& selection, int row, int column) override;
  bool CanShowPropertiesOfView(const CNodeSelection& selection) override;
  bool ConfirmPendingSheetChanges() override;
  bool ConnectServers(const CNodeSelection& selection) override;

  // Where sounds go (the console's player); none: silent.
  void SetSoundPlayer(std::function<void(const std::string&)> player) {
    m_player = std::move(player);
  }

  static constexpr unsigned kDeleteCommand = 32798;
  static constexpr unsigned kRemoveGroupNodeCommand = 33045;
  // With group state -1 Delete goes and "Remove Group No&de" comes first.
  static void ApplyGroupState(CMenuModel& menu, int groupState);

 private:
  CAdminDoc* m_document;
  std::function<void(const std::string&)> m_player;
};
