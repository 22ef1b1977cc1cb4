/*
 * Answers the tree's queries with constants or the one stored pointer, so filter, outdated-node
 * and menu calls add almost no work to a timed run.
 */
#pragma once

// The main tree's document for benchmarks: one server, every node shown, nothing else done.

#include "CMainTree.h"

namespace bench {

class COneServerTreeDocument : public IMainTreeDocument {
 public:
  explicit COneServerTreeDocument(CKernelData* server) : m_server(server) {}
  // Builds a new one-element list per call; a null server would still be listed.
  std::vector<CKernelData*> GetServers() override { return {m_server}; }
  int GetViewFilterId() override { return 1; }
  std::string GetViewFilterName() override { return {}; }
  bool FilterPasses(const CNodeSelection&) override { return true; }
  // Appends nothing and leaves entries already in the vector.
  void CollectFilterChanges(CKernelData*, int, std::vector<std::pair<std::string, int>>&) override {
  }
  void CollectOutdatedChanges(CKernelData*, std::vector<std::pair<std::string, int>>&) override {}
  bool IsNodeOutdated(CKernelData*, const uint8_t*) override { return false; }
  void PlayItemSound(const std::string&) override {}
  void RefreshPropertySheet(const CNodeSelection&) override {}
  unsigned TrackSelectionMenu(const CNodeSelection&, int, int, int) override { return 0; }

 private:
  // Not owned; must outlive its use through this document.
  CKernelData* m_server;
};

}  // namespace bench
