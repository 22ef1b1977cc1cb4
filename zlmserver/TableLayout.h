#pragma once

// Layout checks for tables that come from outside the server (its database file, a
// console's change set): every record is read and written through the catalogue's field
// offsets, so a table is only taken when its layout is exactly the catalogue's.

#include "data/CBaseData.h"

#include <string>

namespace TableLayout {

// True when both tables have the same fields (names, sizes, types, in order), record
// length and key fields; otherwise `why` names the first difference.
bool Same(const CBaseData& expected, const CBaseData& actual, std::string& why);

// True when the table is known to the catalogue by id and name and has its layout.
bool MatchesCatalogue(const CBaseData& table, std::string& why);

}  // namespace TableLayout
