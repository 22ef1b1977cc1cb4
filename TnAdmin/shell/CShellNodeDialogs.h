#pragma once

// The dialogs of the document's node commands and of the main tree's group drop, as the
// console shows them.

#include "INodeCommandDialogs.h"
#include "MainTreeDrops.h"

class CShellNodeDialogs : public INodeCommandDialogs, public maindrop::IGroupDropQuestion {
 public:
  // Installs itself for its lifetime.
  CShellNodeDialogs();
  ~CShellNodeDialogs() override;
  CShellNodeDialogs(const CShellNodeDialogs&) = delete;
  CShellNodeDialogs& operator=(const CShellNodeDialogs&) = delete;

  bool AskNewServices(const std::string& nodeName, const std::string& services) override;
  bool AskBridgeServices(CBridgeServicesAnswer& answer) override;
  void ChangeNumberRange(CAdminDoc& document, const CNodeSelection& selection) override;
  void RunLaunchDialog(const std::string& address) override;
  bool ChooseUsersFile(const std::string& title, const std::string& filter,
                       std::string& path) override;
  bool Ask(bool foldersSeen, bool parentsSeen, bool& makeGroups, bool& takeContents) override;
};
