/*
 * Translates in both directions by scanning one table, so a listed mask turned into its code reads
 * back as the same mask.
 */
#include "NodeTypeCodes.h"

namespace {

struct NodeTypeCode {
  const char* code;
  uint64_t mask;
};

// In the order the codes are compared.
const NodeTypeCode kCodes[] = {
    {"ZRT", 0x400},                       // NTM_CS12
    {"ADMIN", 0x1},                       // NTM_ZUDOZEROVOZOZ
    {"TnB", 0x8000},                      // NTM_CONFERENCE_BRIDGE
    {"DT", 0x200},                        // NTM_DESKTOP
    {"LTXN-SERVER", 0x0000100000000000},  // bit 44
    {"LTXN-CLIENT", 0x0001000000000000},  // bit 48
    {"OB", 0x1000},                       // NTM_ORBIS
    {"GR", 0x0010000000000000},           // NTM_VAULTIS_PROXY, bit 52
    {"KT90", 0x2000},                     // NTM_KT90
    {"KT70", 0x10000},                    // NTM_KT70
    {"OrbisPro", 0x0008000000000000},     // NTM_ORBIS_PRO, bit 51
};

}  // namespace

uint64_t NodeTypeNameToMask(const QString& code) {
  for (const NodeTypeCode& entry : kCodes) {
    // The whole text must match: "tnb" gives 0x8000, but "TnB2" gives 0.
    if (code.compare(QLatin1String(entry.code), Qt::CaseInsensitive) == 0) return entry.mask;
  }
  return 0;
}

QString NodeTypeMaskToName(uint64_t mask) {
  if (mask == 0) return {};
  for (const NodeTypeCode& entry : kCodes) {
    // Compares the whole mask, not single bits: 0x3 equals no entry although it contains 0x1, so
    // it becomes "KT90", which reads back as 0x2000.
    if (entry.mask == mask) return QLatin1String(entry.code);
  }
  return QStringLiteral("KT90");
}
