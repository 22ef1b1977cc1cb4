#pragma once

// What the node operations put on the server link, apart from the sending: the pairs of a
// hang-up request and the header-only backup request.

#include "CNodeSelection.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace nodeops {

using CallPair = std::pair<int32_t, int32_t>;  // {node UniqueID, call id}

// The calls a hang-up of the selection ends, read from the first entry's server. With a server
// entry: only (-1, -1), every call of the server. Else a call entry ("Number\tid") gives its
// node's UniqueID and the call id, any other entry its node's UniqueID and -1, every call of
// the node. Entries without a node row, of another server, or a call entry without a readable
// call id give nothing.
std::vector<CallPair> HangUpPairs(const CNodeSelection& selection);

// The database backup request: message 18 with nothing but the header, the session code and
// MoreInfo.
std::array<uint8_t, 30> BackupRequest(int32_t sessionCode, int32_t moreInfo);

}  // namespace nodeops
