#pragma once

// What a deletion of nodes sends once the user has answered its questions: the rows to
// delete (NodeBase and hardware rows), the Non-Registered Devices to update instead, and the
// calls to hang up for them.

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <utility>
#include <vector>

class CKernelData;

struct CNodeDeletion {
  CKernelData* server = nullptr;
  CDatabaseMsg deletes;
  CDatabaseMsg updates;
  // {UniqueID, -1}: every call of the device.
  std::vector<std::pair<int32_t, int32_t>> hangUps;
  // The selection holds nodes the server made by itself (no zone above them).
  bool automaticH323 = false;
};
