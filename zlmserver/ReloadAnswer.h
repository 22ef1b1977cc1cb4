#pragma once

// The whole database as a reload answer (a compressed database message with the relation
// entries behind the blocks; session code and remote id 0, set per console by the caller).
// Two builders behind one interface: the plain one compresses the whole message on every
// call; the kept one compresses each table in pieces, keeps the compressed pieces of every
// table until the table changes (the table's content stamp) and joins them into one stream.
// Both inflate to the same bytes. The build picks one (ZLM_SERVER_KEPT_ANSWER; plain under the
// sanitizers); tests use both.

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <memory>
#include <vector>

class IReloadAnswer {
 public:
  virtual ~IReloadAnswer() = default;
  virtual std::vector<uint8_t> Build(CDatabaseMsg& tables,
                                     const std::vector<DB_RELATION_ENTRY>& relations) = 0;
};

std::unique_ptr<IReloadAnswer> NewPlainReloadAnswer();
std::unique_ptr<IReloadAnswer> NewKeptReloadAnswer();
// The one this build uses.
std::unique_ptr<IReloadAnswer> NewReloadAnswer();
