#pragma once

// The relations between the server's tables: which field of one table holds the values of a
// field of another. The server sends them behind every database message; the console follows
// them to collect a node's dependent rows and to carry key changes and deletions along.
// This is the one place where the stand-in defines them.

#include "data/CDatabaseMsg.h"

#include <vector>

class CServerRelations {
 public:
  // The full list, built once from the table catalogue and the explicit links below.
  static const std::vector<DB_RELATION_ENTRY>& Entries();
};
