#pragma once

// The server's node kinds: a NodeTypeMask bit and its display name, which is also the Number
// of the kind's template row. One table for the console and the stand-in server.

#include <cstdint>
#include <span>

struct NodeKind {
  int bit;
  const char* name;
};

// In bit order.
std::span<const NodeKind> NodeKinds();

// The name of a mask with exactly one kind bit set; null for none, several or an unnamed bit.
const char* NodeKindName(uint64_t nodeTypeMask);
