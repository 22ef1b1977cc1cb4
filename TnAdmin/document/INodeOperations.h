#pragma once

// The node operations of the console document that act outside the tree: calls and their
// hang-up, the routing test, reboots, device web pages, ping, launching programs and outside
// tools, the node-status view, web reports and endpoint software. Until
// the document carries them, the console installs operations that tell the user so.

class CNodeSelection;

class INodeOperations {
 public:
  virtual ~INodeOperations() = default;

  // Asks (when confirm is set) and sends the hang-up requests of the selection's calls.
  virtual void HangUpCalls(const CNodeSelection& selection, bool confirm) = 0;
  virtual void InitiateP2PCall(const CNodeSelection& selection) = 0;
  virtual void InitiateISDNCall(const CNodeSelection& selection) = 0;
  virtual void TestLCRRules(const CNodeSelection& selection) = 0;
  virtual void RebootNode(const CNodeSelection& selection) = 0;
  // Whether the one selected node has a web site of its own.
  virtual bool SupportsWebManagement(const CNodeSelection& selection) = 0;
  virtual void OpenDeviceWebPage(const CNodeSelection& selection) = 0;
  virtual void OpenDeviceWebPageExternal(const CNodeSelection& selection) = 0;
  virtual void PingNode(const CNodeSelection& selection) = 0;
  virtual void LaunchApplication(const CNodeSelection& selection) = 0;
  virtual void RunQuillUpgradeUtility(const CNodeSelection& selection) = 0;
  virtual void RunKTUpgradeUtility(const CNodeSelection& selection) = 0;
  virtual void RunDataUtility(const CNodeSelection& selection) = 0;
  virtual void RunXQBUtility(const CNodeSelection& selection) = 0;
  virtual void RunTelnet(const CNodeSelection& selection) = 0;
  virtual void UpdateEndpointSoftware(const CNodeSelection& selection) = 0;
  virtual void ShowInNodeStatusView(const CNodeSelection& selection) = 0;
  virtual void OpenWebReporting(const CNodeSelection& selection) = 0;
  virtual void OpenStewardHomePage(const CNodeSelection& selection) = 0;
};
