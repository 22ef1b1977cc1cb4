/*
 * Expands the STRING lines of ConsoleStrings.inc into one constant array and passes it to the
 * string table.
 */
#include "ConsoleStrings.h"

#include "util/StringTable.h"

#include <iterator>

namespace {
const StringEntry kConsoleStrings[] = {
#define STRING(id, text) {id, text},
#include "ConsoleStrings.inc"
#undef STRING
};
}  // namespace

void RegisterConsoleStrings() {
  CStringTable::Instance().Add(kConsoleStrings, std::size(kConsoleStrings));
}
