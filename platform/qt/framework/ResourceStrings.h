#pragma once

// Texts of the string table for the widget code: by id, with Qt's %1/%2 placeholders
// (QString::arg, each argument inserted once) or with printf conversions as written.

#include <QString>

#include <utility>

QString ResString(unsigned id);

// The text with its %1, %2 ... replaced in one pass: an argument holding "%1" stays as it is.
template <class... Args>
QString ResStringArg(unsigned id, Args&&... args) {
  return ResString(id).arg(std::forward<Args>(args)...);
}

// The text used as a printf format (only texts of the table are formats, never outside
// text). An unknown id gives an empty text.
QString ResStringPrintf(unsigned id, ...);
