#pragma once

// Renumbering a selection of nodes from a start number: the new numbers, the change set
// (NodeBase and H323 rows of the selected nodes, forwards between them carried along)
// and the test for conferencing-bridge services in a call. No widgets; the dialog calls it.

#include <cstdint>
#include <string>
#include <vector>

class CDatabaseMsg;
class CKernelData;
class CNodeSelection;

struct CNumberRangeStart {
  std::string prefix;  // everything before the trailing digits
  std::string digits;  // the trailing run of digits, possibly empty
  int64_t number = 0;  // its value, 0 without digits
};

CNumberRangeStart SplitStartNumber(const std::string& text);

// The i-th new number: prefix and number + i (ascending) or - i (descending), zero-padded
// to the width of the start's digit run so that "0012" continues as "0013".
std::string MakeRangeNumber(const CNumberRangeStart& start, int i, bool descending);
std::vector<std::string> MakeRangeNumbers(const CNumberRangeStart& start, int count,
                                          bool descending);

// A descending range that would reach zero or below.
bool IsRangeInvalid(const CNumberRangeStart& start, int count, bool descending);

// Fills `changes` (emptied first) with the selected nodes' NodeBase rows under their new
// Numbers, the H323 rows of alias type 0 with the new Number as Alias, and the follow-on and
// forward numbers that named a selected node moved to that node's new Number. False when the
// server has no NodeBase table (nothing to send).
bool BuildNumberRangeChangeSet(const CKernelData& server, const CNodeSelection& selection,
                               const std::vector<std::string>& newNumbers, CDatabaseMsg& changes);

// True when a selected conferencing-bridge service has a call in its node status.
bool SelectionHasBridgeServiceInCall(const CNodeSelection& selection);
