#pragma once

// The answer of a node operation this console does not carry yet.

#include "util/StringTable.h"
#include "util/UserInteraction.h"

namespace nodeops {

inline void TellNotAvailable() {
  constexpr unsigned IDS_COMMAND_NOT_AVAILABLE = 39002;
  ShowMessageBox(LoadResString(IDS_COMMAND_NOT_AVAILABLE), MB_OK | MB_ICONINFORMATION);
}

}  // namespace nodeops
