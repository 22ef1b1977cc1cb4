/*
 * Creates the shared object on first use and never deletes it, so no destructor runs at exit.
 */
#include "CServerLoadProgress.h"

CServerLoadProgress& CServerLoadProgress::Instance() {
  static CServerLoadProgress* progress = new CServerLoadProgress;
  return *progress;
}
