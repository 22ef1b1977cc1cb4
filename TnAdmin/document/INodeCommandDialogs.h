#pragma once

// The dialogs the document's node commands open, as the commands need them: the offer of a
// device's services, the bridge's service count and the change-number-range dialog (the
// new-item sheet is the document's own entry point, CAdminDoc::ShowNewItemSheet). The console
// installs its widgets; without them every dialog is cancelled. Message boxes go through the user
// interaction as everywhere else.

#include <string>

class CAdminDoc;
class CNodeSelection;

// The bridge-services dialog's answer.
struct CBridgeServicesAnswer {
  int count = 1;       // services to create (0-8)
  int setup = 0;       // 0: each opens in the new-item sheet; 1: sent at once from the template
  bool later = false;  // "I will add the services later": count is 0
};

class INodeCommandDialogs {
 public:
  virtual ~INodeCommandDialogs() = default;
  // The new-services dialog over the aliases ("a;b;"); true on OK.
  virtual bool AskNewServices(const std::string& nodeName, const std::string& services) = 0;
  // The bridge-services dialog; true on OK.
  virtual bool AskBridgeServices(CBridgeServicesAnswer& answer) = 0;
  // The change-number-range dialog over the selection, which sends what it changes.
  virtual void ChangeNumberRange(CAdminDoc& document, const CNodeSelection& selection) = 0;
  // The call dialogs over the selection, modal; true on OK. watchTab: the node-status tab the
  // call is to be shown in, left empty when it is not to be watched.
  virtual bool RunP2PCallDialog(CAdminDoc& document, const CNodeSelection& selection,
                                std::string& watchTab) {
    (void)document, (void)selection, (void)watchTab;
    return false;
  }
  virtual bool RunISDNCallDialog(CAdminDoc& document, const CNodeSelection& selection,
                                 std::string& watchTab) {
    (void)document, (void)selection, (void)watchTab;
    return false;
  }
  // The launch-application dialog for a node's address, modal.
  virtual void RunLaunchDialog(const std::string& address) { (void)address; }
  // The open-file dialog of the users import (an existing file); true with the path on OK.
  virtual bool ChooseUsersFile(const std::string& title, const std::string& filter,
                               std::string& path) {
    (void)title, (void)filter, (void)path;
    return false;
  }
};
