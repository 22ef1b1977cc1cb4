/*
 * Finds the display name of a mask by turning its single set bit into a bit number and searching a
 * constant table for it.
 */
#include "NodeKinds.h"

namespace {

// The bit numbers have gaps, so the position in the table is not the bit: bit 13 stands at index
// 10.
constexpr NodeKind kNodeKinds[] = {
    {0, "Zudozerovozoz"},
    {2, "Zone"},
    {4, "Short Dial"},
    {5, "Non-Registered Device"},
    {6, "Permanent Non-Registered Device"},
    {7, "Mitel Phone"},
    {8, "H.323 MCU Service"},
    {9, "DeskTop"},
    {10, "CS12"},
    {12, "Orbis"},
    {13, "KT90"},
    {15, "Tolvan Conference Bridge"},
    {16, "KT70"},
    {17, "Hunting Group"},
    {18, "Administrative Group"},
    {24, "H.323 End Point"},
    {27, "H.323 Gatekeeper"},
    {29, "H.323 Gateway Service"},
    {30, "H.323 MCU"},
    {31, "H.323 Gateway"},
    {32, "Quill"},
    {33, "Gateway Service Hunting Group"},
    {34, "LDAPProxy"},
    {35, "Accord MCU"},
    {36, "MCU Service Permission Group"},
    {37, "Accord MCU Hunting Group"},
    {38, "Accord Meeting Room"},
    {39, "Accord GW"},
    {42, "SIP Proxy"},
    {43, "SIP User Agent"},
    {46, "Ad-Hoc Permission Group"},
    {47, "TnBService"},
    {51, "OrbisPro"},
    {52, "Vaultis Proxy"},
    {53, "BWGroup"},
};

}  // namespace

std::span<const NodeKind> NodeKinds() { return kNodeKinds; }

const char* NodeKindName(uint64_t nodeTypeMask) {
  // Subtracting 1 and masking clears the lowest set bit: 6 & 5 leaves 4, so 6 has several bits.
  // Zero must be caught first, as __builtin_ctzll is undefined for it.
  if (nodeTypeMask == 0 || (nodeTypeMask & (nodeTypeMask - 1)) != 0) return nullptr;
  const int bit = __builtin_ctzll(nodeTypeMask);
  for (const NodeKind& kind : kNodeKinds)
    if (kind.bit == bit) return kind.name;
  return nullptr;
}
