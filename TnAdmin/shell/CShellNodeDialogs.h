#pragma once

// The dialogs of the document's node commands and of the main tree's group drop, as the
// console shows them.

#include "IComboHistory.h"
#include "INodeCommandDialogs.h"
#include "MainTreeDrops.h"

class CShellNodeDialogs : public INodeCommandDialogs,
                          public maindrop::IGroupDropQuestion,
                          public IComboHistory {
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
  bool RunP2PCallDialog(CAdminDoc& document, const CNodeSelection& selection,
                        std::string& watchTab) override;
  // The call dialogs' histories, through CHistoryCombo.
  void Attach(QComboBox* combo, const std::string& section, int maxCount) override;
  void AddToHistory(QComboBox* combo, const std::string& text) override;
  bool RunISDNCallDialog(CAdminDoc& document, const CNodeSelection& selection,
                         std::string& watchTab) override;
  bool Ask(bool foldersSeen, bool parentsSeen, bool& makeGroups, bool& takeContents) override;
};
