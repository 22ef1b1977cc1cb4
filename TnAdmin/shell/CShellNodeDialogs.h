#pragma once

// The dialogs of the document's node commands and of the main tree's group drop, as the
// console shows them. The new-item sheet comes from the sheets once they offer it; until
// then a new node gets no sheet (the command ends as if it was cancelled).

#include "INodeCommandDialogs.h"
#include "MainTreeDrops.h"

class CShellNodeDialogs : public INodeCommandDialogs, public maindrop::IGroupDropQuestion {
 public:
  // Installs itself for its lifetime.
  CShellNodeDialogs();
  ~CShellNodeDialogs() override;
  CShellNodeDialogs(const CShellNodeDialogs&) = delete;
  CShellNodeDialogs& operator=(const CShellNodeDialogs&) = delete;

  int ShowNewItemSheet(CAdminDoc& document, CKernelData* server, CDatabaseMsg& changes,
                       const std::string& captionName, ItemType type, int flag) override;
  bool AskNewServices(const std::string& nodeName, const std::string& services) override;
  bool AskBridgeServices(CBridgeServicesAnswer& answer) override;
  void ChangeNumberRange(CAdminDoc& document, const CNodeSelection& selection) override;
  bool Ask(bool foldersSeen, bool parentsSeen, bool& makeGroups, bool& takeContents) override;
};
