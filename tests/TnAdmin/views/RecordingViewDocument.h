/*
 * Commands do no work here: each appends one Call through Rec, so calls holds the operations in
 * the order the caller issued them. Queries append nothing and answer from the public fields a
 * test sets beforehand or from the free selection rules. Arguments that a Call has no place for
 * also go to a second list, grants or sent, which is filled just before the Call is appended. The
 * lists are not cleared here, so a test that wants only later calls must clear them itself.
 */
#pragma once

// A document for the main view's commands that records every call: the operation's name,
// the selection it got and its other arguments; change sets are copied as sent.

#include "IMainViewDocument.h"

#include "CNodeSelection.h"
#include "SelectionRules.h"
#include "data/CDatabaseMsg.h"

#include <memory>
#include <string>
#include <tuple>
#include <vector>

class CRecordingViewDocument : public IMainViewDocument {
 public:
  // The selection is held by value, so a temporary one passed by the caller may be gone when the
  // test looks at the record. Operations that get no selection leave it empty.
  struct Call {
    std::string op;
    CNodeSelection selection;
    std::string text;           // a parent Number, a page class or a key image
    std::vector<int64_t> args;  // the operation's numbers in order
  };
  // Owns its copy of the change set but not the server. The unique_ptr makes the entry movable
  // only, so sent, and with it the whole recorder, cannot be copied.
  struct Sent {
    CKernelData* server;
    int16_t action;
    unsigned msgId;
    std::unique_ptr<CDatabaseMsg> changes;
  };

  std::vector<Call> calls;
  std::vector<Sent> sent;
  // Both pointers are kept as passed, and the row's bytes are not copied. Compare the pointers
  // freely, but read the row only while the table it came from is alive.
  std::vector<std::pair<CKernelData*, const uint8_t*>> grants;
  // Handed out by Servers and not owned; it stays empty unless the test fills it.
  std::vector<CKernelData*> servers;
  // The answer of SupportsWebManagement, whatever the selection.
  bool webManagement = false;
  // The answer of CanShowPropertiesOfView, whatever the selection.
  bool canShowMembers = false;

  // Gives the names alone, in call order and with repeats, so a whole sequence can be compared in
  // one assertion. Queries never show up in it.
  std::vector<std::string> Ops() const {
    std::vector<std::string> out;
    for (const Call& c : calls) out.push_back(c.op);
    return out;
  }

  std::vector<CKernelData*> Servers() override { return servers; }
  // The server tests as the document's rules give them.
  bool CanConnectServers(const CNodeSelection& s) override { return ::CanConnectServers(s); }
  // The leading :: reaches the free rule function; without it the name would find this member
  // again and recurse without end.
  bool CanDisconnectServers(const CNodeSelection& s) override { return ::CanDisconnectServers(s); }
  bool CanRefreshServers(const CNodeSelection& s) override { return ::CanRefreshServers(s); }
  bool CanRemoveServers(const CNodeSelection& s) override { return ::CanRemoveServers(s); }
  void ConnectServers(const CNodeSelection& s) override { Rec("ConnectServers", s); }
  void DisconnectServers(const CNodeSelection& s) override { Rec("DisconnectServers", s); }
  void RefreshServers(const CNodeSelection& s) override { Rec("RefreshServers", s); }
  void RemoveServers(const CNodeSelection& s) override { Rec("RemoveServers", s); }
  void OpenLoginStatusView(const CNodeSelection& s) override { Rec("OpenLoginStatusView", s); }
  void OpenSystemLoggingView(const CNodeSelection& s) override { Rec("OpenSystemLoggingView", s); }
  void OpenLDAPServersView(const CNodeSelection& s) override { Rec("OpenLDAPServersView", s); }
  void OpenParapetServersView(const CNodeSelection& s) override {
    Rec("OpenParapetServersView", s);
  }
  void OpenPBXViews(const CNodeSelection& s) override { Rec("OpenPBXViews", s); }
  void ShowLoginRequest(const CNodeSelection& s, const std::string& key) override {
    Rec("ShowLoginRequest", s, key);
  }
  void ViewNodeEvents(const CNodeSelection& s) override { Rec("ViewNodeEvents", s); }
  void RunSoftwareUpdateWizard(const CNodeSelection& s) override {
    Rec("RunSoftwareUpdateWizard", s);
  }
  void BackupServerDatabases(const CNodeSelection& s, int32_t moreInfo) override {
    Rec("BackupServerDatabases", s, {}, {moreInfo});
  }
  // The two flags are stored as 1 or 0 around the category: activate true, category 4 and refresh
  // false give args {1, 4, 0}, with the page class in text.
  void ShowPropertySheet(const CNodeSelection& s, bool activate, int category,
                         const std::string& pageClass, bool refresh) override {
    Rec("ShowPropertySheet", s, pageClass, {activate, category, refresh});
  }
  void ShowPropertiesAtPage(const CNodeSelection& s, int row, int column) override {
    Rec("ShowPropertiesAtPage", s, {}, {row, column});
  }
  bool CanShowPropertiesOfView(const CNodeSelection&) override { return canShowMembers; }
  void ShowPropertiesOfView(const CNodeSelection& s, int row, int column) override {
    Rec("ShowPropertiesOfView", s, {}, {row, column});
  }
  // The low half comes first. int64_t holds each uint32_t unchanged, so 0x80000000 is recorded as
  // 2147483648 and not as a negative number.
  void AddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& s) override {
    Rec("AddNode", s, {}, {kindLow, kindHigh});
  }
  // The interface passes the parent before the selection while Rec takes the selection first, so
  // the two swap places here.
  void AddAdministrativeGroup(const std::string& parent, const CNodeSelection& s) override {
    Rec("AddAdministrativeGroup", s, parent);
  }
  void AddBandwidthGroup(const std::string& parent, const CNodeSelection& s) override {
    Rec("AddBandwidthGroup", s, parent);
  }
  void AddAccordMeetingRoom(const CNodeSelection& s) override { Rec("AddAccordMeetingRoom", s); }
  void AddMitelPhone(const CNodeSelection& s) override { Rec("AddMitelPhone", s); }
  void AddChildNode(uint32_t kindLow, uint32_t kindHigh, const std::string& parent,
                    const CNodeSelection& s) override {
    Rec("AddChildNode", s, parent, {kindLow, kindHigh});
  }
  void DeleteNodes(const CNodeSelection& s) override { Rec("DeleteNodes", s); }
  void ChangeNumbers(const CNodeSelection& s) override { Rec("ChangeNumbers", s); }
  void MakePermanent(const CNodeSelection& s) override { Rec("MakePermanent", s); }
  // The server and row go to grants and the Call carries an empty selection. The n-th entry of
  // grants belongs to the n-th Call with this name, as long as both lists are cleared together.
  void GrantLoginPermission(CKernelData* server, const uint8_t* row) override {
    grants.emplace_back(server, row);
    Rec("GrantLoginPermission", {});
  }
  // The keys are put into a selection so that a test can check them as it does for other
  // operations. The zeros passed with each key are fixed and tell nothing about the items; the
  // group's uid is the single number in args.
  void PinIntoBandwidthGroup(CKernelData* server, int32_t uid,
                             const std::vector<std::string>& keys) override {
    CNodeSelection s;
    for (const std::string& key : keys) s.Add(0, 0, key.c_str(), server);
    Rec("PinIntoBandwidthGroup", s, {}, {uid});
  }
  // Only the number of items is kept, not the pointers, so the record does not depend on how long
  // the tree items live: three items give args {3}.
  void RemoveFromGroups(const std::vector<CTreeItem*>& items) override {
    Rec("RemoveFromGroups", {}, {}, {int64_t(items.size())});
  }
  // Reports success each time, so the caller goes on as after an accepted change. The action and
  // message id are in both lists, the server and the rows only in sent.
  bool SendChanges(CKernelData* server, CDatabaseMsg& changes, int16_t action,
                   unsigned msgId) override {
    // The caller owns changes and may refill or destroy it after this returns, so the record needs
    // a change set of its own.
    auto copy = std::make_unique<CDatabaseMsg>();
    copy->CopyConstruct(changes);
    sent.push_back({server, action, msgId, std::move(copy)});
    Rec("SendChanges", {}, {}, {action, msgId});
    return true;
  }
  void HangUpCalls(const CNodeSelection& s, bool confirm) override {
    Rec("HangUpCalls", s, {}, {confirm});
  }
  void InitiateP2PCall(const CNodeSelection& s) override { Rec("InitiateP2PCall", s); }
  void InitiateISDNCall(const CNodeSelection& s) override { Rec("InitiateISDNCall", s); }
  void TestLCRRules(const CNodeSelection& s) override { Rec("TestLCRRules", s); }
  void RebootNode(const CNodeSelection& s) override { Rec("RebootNode", s); }
  bool SupportsWebManagement(const CNodeSelection&) override { return webManagement; }
  void OpenDeviceWebPage(const CNodeSelection& s) override { Rec("OpenDeviceWebPage", s); }
  void OpenDeviceWebPageExternal(const CNodeSelection& s) override {
    Rec("OpenDeviceWebPageExternal", s);
  }
  void PingNode(const CNodeSelection& s) override { Rec("PingNode", s); }
  void LaunchApplication(const CNodeSelection& s) override { Rec("LaunchApplication", s); }
  void RunQuillUpgradeUtility(const CNodeSelection& s) override {
    Rec("RunQuillUpgradeUtility", s);
  }
  void RunKTUpgradeUtility(const CNodeSelection& s) override { Rec("RunKTUpgradeUtility", s); }
  void RunDataUtility(const CNodeSelection& s) override { Rec("RunDataUtility", s); }
  void RunXQBUtility(const CNodeSelection& s) override { Rec("RunXQBUtility", s); }
  void RunTelnet(const CNodeSelection& s) override { Rec("RunTelnet", s); }
  void UpdateEndpointSoftware(const CNodeSelection& s) override {
    Rec("UpdateEndpointSoftware", s);
  }
  void ShowInNodeStatusView(const CNodeSelection& s) override { Rec("ShowInNodeStatusView", s); }
  void OpenWebReporting(const CNodeSelection& s) override { Rec("OpenWebReporting", s); }
  void OpenStewardHomePage(const CNodeSelection& s) override { Rec("OpenStewardHomePage", s); }
  void ImportUsersFile(const CNodeSelection& s) override { Rec("ImportUsersFile", s); }

 private:
  // Builds the Call for every recorded operation. The defaults leave text and args empty, so an
  // empty text can mean either that the operation has none or that it was given an empty one. The
  // args are taken by value and moved in.
  void Rec(const char* op, const CNodeSelection& s, const std::string& text = {},
           std::vector<int64_t> args = {}) {
    calls.push_back({op, s, text, std::move(args)});
  }
};
