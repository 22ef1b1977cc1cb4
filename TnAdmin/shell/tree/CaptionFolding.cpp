/*
 * Goes through UTF-16, where QString can fold beyond ASCII letters.
 */
#include "CaptionFolding.h"

#include <QString>

std::string CaseFoldedCaption(const char* caption) {
  return QString::fromUtf8(caption).toCaseFolded().toStdString();
}
