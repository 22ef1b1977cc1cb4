/*
 * Keeps one process-wide keeper pointer that installing swaps for the previous one, without taking
 * ownership.
 */
#include "IComboHistory.h"

namespace {
IComboHistory* g_history = nullptr;
}  // namespace

IComboHistory* IComboHistory::Install(IComboHistory* history) {
  IComboHistory* previous = g_history;
  g_history = history;
  return previous;
}

IComboHistory* IComboHistory::Installed() { return g_history; }
