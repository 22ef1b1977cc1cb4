// Writes an error line and a TRACE3 line of module "Main" every 20 ms, for at most the number
// of seconds given (default 30) or until SIGTERM, with the level listener running.

#include "trace/DebugTrace.h"

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, OnSignal);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  dbg_UpdateAllDebugLevels();
  if (!dbg_LevelWindow("Writer")) return 2;
  dbg_PrintModule(TRC_TNADMIN, DBG_MUTE, "ready\n");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (int i = 0; !g_stop && std::chrono::steady_clock::now() < end; ++i) {
    dbg_Print(DBG_ERROR, "error line %d\n", i);
    dbg_Print(DBG_TRACE3, "trace3 line %d\n", i);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  dbg_CloseLevelWindow();
  return 0;
}
