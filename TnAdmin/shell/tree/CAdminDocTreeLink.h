#pragma once

// The main tree's view of the console document: servers, the active view filter (with the
// outdated-version filter's own test for the disc) and the hooks the document does not
// offer yet (sounds, the property sheet and the selection's context menu), which do nothing.

#include "IMainTreeDocument.h"

#include <functional>

class CAdminDoc;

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
  void TrackSelectionMenu(const CNodeSelection& selection, int groupState, int x, int y) override;

  // Where sounds go (the console's player); none: silent.
  void SetSoundPlayer(std::function<void(const std::string&)> player) {
    m_player = std::move(player);
  }

 private:
  CAdminDoc* m_document;
  std::function<void(const std::string&)> m_player;
};
