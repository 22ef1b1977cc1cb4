/*
 * Keeps the installed factory in one process-wide atomic pointer, so setting and reading it need
 * no lock.
 */
#include "link/ServerHandOver.h"

#include <atomic>

namespace {
std::atomic<IServerHandOverFactory*> g_factory{nullptr};
}

// The exchange swaps in one step, so the caller gets exactly the pointer it displaced and can put
// it back later.
IServerHandOverFactory* SetServerHandOverFactory(IServerHandOverFactory* factory) {
  return g_factory.exchange(factory);
}

IServerHandOverFactory* ServerHandOverFactory() { return g_factory.load(); }
