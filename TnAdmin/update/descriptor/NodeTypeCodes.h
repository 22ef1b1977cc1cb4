#pragma once

// The descriptor's node-type codes and the server's 64-bit NodeTypeMask values.

#include <QString>

#include <cstdint>

// The mask of a code, compared without regard to case; 0 for an unknown code.
uint64_t NodeTypeNameToMask(const QString& code);

// The code of a stored version's mask, as the codes are written. 0 gives the empty text
// (naming it would make it read back as another kind); other unlisted masks give "KT90".
QString NodeTypeMaskToName(uint64_t mask);
