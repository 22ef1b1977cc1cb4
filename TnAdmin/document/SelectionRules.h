#pragma once

// What the document's node commands may do with a selection: the common test
// CanApplyToSelection, the helpers that derive selections, and one enabling rule per
// command. Masks are given as in the item-type table (64-bit values, high word first).

#include "CNodeSelection.h"

#include <cstdint>
#include <functional>
#include <vector>

class CKernelData;

// No parent test.
constexpr uint32_t kAnyParent = 0xFFFFFFFFu;

bool CanApplyToSelection(const CNodeSelection& selection, uint32_t typeLow, uint32_t typeHigh,
                         bool templates, bool rejectFolders, uint8_t minLevel, bool sameServer,
                         uint32_t parentLow = kAnyParent, uint32_t parentHigh = kAnyParent);
bool CanApplyToSelectionKind(const CNodeSelection& selection, uint32_t typeLow, bool templates);

// Appends one server entry per distinct server not yet in `out`, in order of appearance.
void GetSelectionServers(const CNodeSelection& selection, CNodeSelection& out);
// Appends the members of the selected groups (nested groups and entries already there
// skipped), on the first entry's server.
void GetGroupMembersSelection(const CNodeSelection& selection, CNodeSelection& out);
bool IsSameKindSelection(const CNodeSelection& selection);
int IndexOfServer(const std::vector<CKernelData*>& servers, const CKernelData* server,
                  int start = 0);

// Enabling rules of the commands.
bool CanConnectServers(const CNodeSelection& selection);
bool CanDisconnectServers(const CNodeSelection& selection);
bool CanRefreshServers(const CNodeSelection& selection);
bool CanRemoveServers(const CNodeSelection& selection);
bool CanDeleteNodes(const CNodeSelection& selection);
bool CanChangeNumbers(const CNodeSelection& selection);

// What the Delete and Change Numbers rules read of each entry's NodeBase row and its parent,
// read once for one selection on first use and kept with it (the main view keeps it with its
// shared selection, both dropped when the selection or the tree changes).
struct NodeRowFacts {
  bool hasRow = false;
  bool defaultName = false;  // a default group's name
  bool attendant = false;    // "Attendant"
  bool hasParent = false;
  uint64_t parentKinds = 0;  // the parent's NodeTypeMask
  bool parentAtTop = false;  // the parent has no parent
};

class CSelectionRowFacts {
 public:
  // The facts of `selection`'s entries, read on the first call: every later call must pass
  // the same selection, unchanged, over unchanged tables.
  const std::vector<NodeRowFacts>& Of(const CNodeSelection& selection);
  void Clear() {
    m_read = false;
    m_facts.clear();
  }

 private:
  bool m_read = false;
  std::vector<NodeRowFacts> m_facts;
};

bool CanDeleteNodes(const CNodeSelection& selection, CSelectionRowFacts& facts);
bool CanChangeNumbers(const CNodeSelection& selection, CSelectionRowFacts& facts);
bool CanAddNode(uint32_t kindLow, uint32_t kindHigh, const CNodeSelection& selection);
bool CanAddChildNode(uint32_t kindLow, uint32_t kindHigh, const std::string& parentNumber,
                     const CNodeSelection& selection);
bool CanAddAccordMeetingRoom(const CNodeSelection& selection);
bool CanAddMitelPhone(const CNodeSelection& selection);
bool CanMakePermanent(const CNodeSelection& selection);
bool CanHangUpCalls(const CNodeSelection& selection);
bool CanInitiateP2PCall(const CNodeSelection& selection);
bool CanInitiateISDNCall(const CNodeSelection& selection);
bool CanTestLCRRules(const CNodeSelection& selection);
bool CanRebootNode(const CNodeSelection& selection);
bool CanRunQuillUpgradeUtility(const CNodeSelection& selection);
bool CanRunKTUpgradeUtility(const CNodeSelection& selection);
bool CanRunDataUtility(const CNodeSelection& selection);
bool CanRunXQBUtility(const CNodeSelection& selection);
bool CanRunTelnet(const CNodeSelection& selection);
// Login-status, system-logging, LDAP-servers and Parapet-servers views.
bool CanOpenServerTableView(const CNodeSelection& selection);
// `documentServers`: every server of the document.
bool CanOpenMitelPBXView(const CNodeSelection& selection,
                         const std::vector<CKernelData*>& documentServers);
bool CanOpenWebPages(const CNodeSelection& selection);
bool CanRunSoftwareUpdateWizard(const CNodeSelection& selection);
// One node whose events can be shown: level 2, a NodeBase row that is not a template.
bool CanViewNodeEvents(const CNodeSelection& selection);
// One Orbis, MiRO, software-only, KT 90 or Orbis Pro node (templates by their node), level 3.
bool CanUpdateEndpointSoftware(const CNodeSelection& selection);
// One item: a Quill, a KT 70 or a zone have a web page of their own; anything else only
// when the document says so (asked last, since it may look at the node's registration).
bool CanOpenDeviceWebPage(const CNodeSelection& selection,
                          const std::function<bool()>& supportsWebManagement);
