/*
 * Formats a printf-style message and sends it to the debug output as one line with base file name,
 * line and thread id; text that is too long is cut.
 */
#include "ToolTrace.h"

#include "trace/DebugTrace.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

void ToolTrace(const char* sourceFile, int line, const char* format, ...) {
  char message[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);

  const char* slash = std::strrchr(sourceFile, '/');
  const char* fileName = slash ? slash + 1 : sourceFile;
  // The extra 1024 bytes leave room for the prefix of a full message.
  char text[4096 + 1024];
  std::snprintf(text, sizeof text, "%s(%d) : [%lX] %s", fileName, line,
                static_cast<unsigned long>(pthread_self()), message);
  dbg_OutputDebugString(text);
}
