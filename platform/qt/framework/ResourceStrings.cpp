/*
 * Turns table texts, read as UTF-8, into QStrings, either as they are or as printf formats.
 */
#include "ResourceStrings.h"

#include "util/StringTable.h"

#include <cstdarg>

QString ResString(unsigned id) { return QString::fromUtf8(LoadResString(id)); }

QString ResStringPrintf(unsigned id, ...) {
  const std::string format = LoadResString(id);
  if (format.empty()) return {};
  va_list args;
  va_start(args, id);
  const QString text = QString::vasprintf(format.c_str(), args);
  va_end(args);
  return text;
}
