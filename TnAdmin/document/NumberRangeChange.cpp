/*
 * Renumbers a selection of nodes into a consecutive range and prepares the matching database
 * changes. A start text is split into a fixed prefix and a trailing number, from which the new
 * numbers are counted up or down. BuildNumberRangeChangeSet then pairs them with the selection by
 * position and fills the change set with edited copies, leaving the server's own tables untouched.
 */
#include "NumberRangeChange.h"

#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CNodeStatus.h"
#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

constexpr int16_t kH323TableId = 49;
constexpr ItemType kBridgeServiceTypes = ITEM_TNB_SERVICE | ITEM_TNB_SERVICE_B | ITEM_TNB_SERVICE_C;

// Scans the table from the start and gives the first row whose text matches exactly, or -1; the
// table must not be null.
int FindRow(const CBaseData* table, const std::string& field, const std::string& value) {
  for (int i = 0; i < table->GetRecordCount(); ++i)
    if (CKernelData::RowText(table, table->GetRecord(i), field.c_str()) == value) return i;
  return -1;
}

}  // namespace

// Only the digits at the very end count: "A1-099" gives the prefix "A1-", the digits "099" and the
// number 99.
CNumberRangeStart SplitStartNumber(const std::string& text) {
  CNumberRangeStart start;
  size_t end = text.size();
  while (end > 0 && std::isdigit(static_cast<unsigned char>(text[end - 1]))) --end;
  start.prefix = text.substr(0, end);
  start.digits = text.substr(end);
  for (char c : start.digits) start.number = start.number * 10 + (c - '0');
  return start;
}

std::string MakeRangeNumber(const CNumberRangeStart& start, int i, bool descending) {
  const int64_t value = descending ? start.number - i : start.number + i;
  char buffer[32];
  // Pads with zeros to the width of the starting digits, so "A099" is followed by "A100". The
  // width is a minimum, so "A999" goes on to "A1000".
  std::snprintf(buffer, sizeof buffer, "%0*lld", int(start.digits.size()),
                static_cast<long long>(value));
  return start.prefix + buffer;
}

std::vector<std::string> MakeRangeNumbers(const CNumberRangeStart& start, int count,
                                          bool descending) {
  std::vector<std::string> numbers;
  numbers.reserve(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) numbers.push_back(MakeRangeNumber(start, i, descending));
  return numbers;
}

bool IsRangeInvalid(const CNumberRangeStart& start, int count, bool descending) {
  // The last number of a descending range is start.number - count + 1 and must be at least 1: from
  // 5, a count of 5 ends at 1 and is accepted, while 6 would reach 0.
  return descending && start.number < count;
}

bool BuildNumberRangeChangeSet(const CKernelData& server, const CNodeSelection& selection,
                               const std::vector<std::string>& newNumbers, CDatabaseMsg& changes) {
  changes.RemoveAll();
  CBaseData* nodes = server.GetTable(kNodeBaseTableId);
  if (nodes == nullptr) return false;
  CBaseData* h323 = server.GetTable(kH323TableId);
  CBaseData* outNodes = changes.AddEmptyTableCopy(nodes);
  CBaseData* outH323 = h323 ? changes.AddEmptyTableCopy(h323) : nullptr;
  // Entries beyond the shorter of the two lists are ignored.
  const int count = std::min(selection.GetCount(), int(newNumbers.size()));
  for (int i = 0; i < count; ++i) {
    const std::string& old = selection.GetKey(i);
    const int row = FindRow(nodes, "Number", old);
    if (row < 0) continue;
    // The row keeps its old key: the server finds the node by it and moves it.
    outNodes->AddRecord(nodes->GetRecord(row), nodes->GetKey(row));
    outNodes->SetText("Number", newNumbers[size_t(i)]);
    for (const char* field : {"FollowOnNumber", "ForwardOnNoAnswerNumber", "ForwardOnBusyNumber"}) {
      const std::string target = outNodes->GetText(field);
      if (target.empty()) continue;
      // A forwarding target that is itself being renumbered follows its node. Targets are compared
      // with the old numbers and replaced once, so with 100 becoming 101 and 101 becoming 102, a
      // target of 100 ends as 101.
      for (int j = 0; j < count; ++j) {
        if (selection.GetKey(j) == target) {
          outNodes->SetText(field, newNumbers[size_t(j)]);
          break;
        }
      }
    }
    if (outH323 != nullptr) {
      const int alias = FindRow(h323, "Number", old);
      // Only an alias row of type 0 takes the new number; its Number field keeps the old one.
      if (alias >= 0 && CKernelData::RowInt(h323, h323->GetRecord(alias), "AliasType") == 0) {
        outH323->AddRecord(h323->GetRecord(alias), h323->GetKey(alias));
        outH323->SetText("Alias", newNumbers[size_t(i)]);
      }
    }
  }
  return true;
}

bool SelectionHasBridgeServiceInCall(const CNodeSelection& selection) {
  for (int i = 0; i < selection.GetCount(); ++i) {
    if ((selection.GetType(i) & kBridgeServiceTypes) == 0) continue;
    CKernelData* server = selection.GetServer(i);
    CNodeStatus* status = server ? server->FindNodeStatus(selection.GetKey(i)) : nullptr;
    // One listed call of either kind is enough; entries without a server or a status are passed
    // over.
    if (status != nullptr && !(status->GetPBXCalls().empty() && status->GetEndpointCalls().empty()))
      return true;
  }
  return false;
}
