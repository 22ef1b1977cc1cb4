// zlmtraceview: the trace viewer. Creates the shared trace buffer with its semaphore and event
// (readable by this user only), empties it and prints every line written into it until
// interrupted; then removes the three objects. ZLM_TRACE_NAME_SUFFIX selects private objects.

#include "TraceSharedBuffer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a signal ends the wait at once
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void PrintLines(CTraceSharedBuffer& buffer) {
  std::vector<std::string> lines;
  if (!buffer.TakeLines(lines, 1000)) return;
  for (const std::string& line : lines) {
    std::fputs(line.c_str(), stdout);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::printf("usage: %s\nPrints the debug lines of the running programs until interrupted.\n",
                argv[0]);
    return 0;
  }
  InstallSignalHandlers();
  CTraceSharedBuffer buffer;
  if (!buffer.Create()) {
    std::fprintf(stderr, "zlmtraceview: cannot create the shared trace buffer %s: %s\n",
                 CTraceSharedBuffer::ObjectName(CTraceSharedBuffer::kBufferBaseName).c_str(),
                 std::strerror(errno));
    return 1;
  }
  std::fprintf(stderr, "zlmtraceview: ready\n");
  while (!g_stop) {
    // Woken by writers; the time-out only lets us notice a signal and stray lines.
    if (buffer.WaitEvent(200) || buffer.BytesInUse() > 0) PrintLines(buffer);
  }
  PrintLines(buffer);
  buffer.Close();
  CTraceSharedBuffer::Unlink();
  return 0;
}
