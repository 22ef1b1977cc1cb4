#pragma once

// The NodeBase rows of a selection, looked up once while a sheet opens: the page-set tests,
// the pages' own tests and the first page's fill all ask for the same rows. They are kept
// only while an open is under way (CSelectionRowsScope), and handed out only while the
// server's node table is as it was when they were looked up (its content stamp): a merge in
// between moves rows.

#include "CNodeSelection.h"

#include <cstdint>
#include <vector>

class CKernelData;

class CSelectionRowsScope {
 public:
  CSelectionRowsScope();
  ~CSelectionRowsScope();
  CSelectionRowsScope(const CSelectionRowsScope&) = delete;
  CSelectionRowsScope& operator=(const CSelectionRowsScope&) = delete;
};

// The rows of the selection's names in the server's node table, in the selection's order,
// names without a row skipped (as CKernelData::GetNodesByNumbers gives them). Inside an open
// they are looked up once for the selection's names; outside one, null: the caller looks up
// what it needs itself.
const std::vector<const uint8_t*>* OpenSelectionRows(const CNodeSelection& selection,
                                                     CKernelData* server);

// CanApplyToSelection's test of the nodes' parents alone (every item on the first one's
// server, no node under a parent of other kinds than `parentLow`/`parentHigh`): several
// pages ask it of the same selection as the sheet opens, which then reads each node's parent
// once. Outside an open it is CanApplyToSelection itself.
bool SelectionParentsAllow(const CNodeSelection& selection, uint32_t parentLow,
                           uint32_t parentHigh);
