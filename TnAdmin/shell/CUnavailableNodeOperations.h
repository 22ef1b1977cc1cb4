#pragma once

// The node operations this console does not carry yet: each one tells the user so in a
// message box instead of doing nothing. No node is offered a web site of its own.

#include "INodeOperations.h"

class CUnavailableNodeOperations : public INodeOperations {
 public:
  // Installs itself for its lifetime (the one installed before comes back after).
  CUnavailableNodeOperations();
  ~CUnavailableNodeOperations() override;
  CUnavailableNodeOperations(const CUnavailableNodeOperations&) = delete;
  CUnavailableNodeOperations& operator=(const CUnavailableNodeOperations&) = delete;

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

 private:
  INodeOperations* m_previous = nullptr;
};
