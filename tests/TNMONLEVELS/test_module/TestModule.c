/* A trace-enabled module: re-reading its levels appends a line to the file that
   TNMON_TEST_MODULE_MARKER names, so that a test can see the call. */
#include <stdio.h>
#include <stdlib.h>

int dbg_UpdateAllDebugLevels(void) {
  const char* marker = getenv("TNMON_TEST_MODULE_MARKER");
  if (!marker) return 0;
  FILE* f = fopen(marker, "a");
  if (!f) return 0;
  fputs("dbg_UpdateAllDebugLevels\n", f);
  fclose(f);
  return 1;
}
