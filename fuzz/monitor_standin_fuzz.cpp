// Feeds arbitrary bytes to the monitor stand-in as one client's stream: module-list
// requests (2750) are answered, level commands (1203) recorded, and the first message with
// another magic ends the client. What it records must be exactly the level commands that
// came before the stream ended or broke.
#include "CMonitorStandIn.h"
#include "DebugCommandHeader.h"

#include "trace/DebugTrace.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The level texts and the number of module-list requests in the stream, read by the
// headers alone.
void Expected(const uint8_t* data, size_t size, std::vector<std::string>& texts, int& requests) {
  size_t at = 0;
  while (size - at >= DebugCommandHeader::kSize) {
    const DebugCommandHeader header = DebugCommandHeader::Decode(data + at);
    const size_t total = DebugCommandHeader::kSize + header.ExtraLen;
    if (size - at < total || header.Magic != DebugCommandHeader::kMagic) return;
    if (header.Command == DBGCMD_MODULE_LIST) ++requests;
    if (header.Command == DBGCMD_SET_LEVEL) {
      std::string text(data + at + DebugCommandHeader::kSize, data + at + total);
      if (!text.empty() && text.back() == '\0') text.pop_back();
      texts.push_back(text);
    }
    at += total;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The tool's debug lines would only slow the run down.
  static const DbgOutputSink quiet = dbg_SetOutputSink([](const char*) {});
  (void)quiet;
  static CMonitorStandIn* monitor = [] {
    auto* made = new CMonitorStandIn;
    made->SetModuleList("Core;CoreClass;Core Window*Net:2:3;Audio:5:8;#Srv;;*Main:1:0;#");
    return made;
  }();
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
  // The stream waits whole in the stand-in's end; the client's end is closed, so the
  // answers fail to go out instead of filling a buffer nobody reads.
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::send(ends[1], data + done, size - done, MSG_NOSIGNAL);
    if (n <= 0) std::abort();
    done += size_t(n);
  }
  ::close(ends[1]);
  monitor->ClearSetLevelTexts();
  const int before = monitor->ModuleListRequests();
  monitor->ServeConnection(ends[0]);
  ::close(ends[0]);

  std::vector<std::string> texts;
  int requests = 0;
  Expected(data, size, texts, requests);
  if (monitor->SetLevelTexts() != texts || monitor->ModuleListRequests() - before != requests)
    std::abort();
  return 0;
}
