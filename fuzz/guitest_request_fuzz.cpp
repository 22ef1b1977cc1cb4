// The GUI-test responder on outside input: a request stream from the test tool's socket and
// the parameter block it wrote, answered by a small tree and the File toolbar held in memory.
// Input: one byte n, then n bytes of requests, then the block's content (the rest, at most
// 4096 bytes; zeros after it).

#include "CWRAgentSvc.h"
#include "GuiTestProtocol.h"
#include "MemoryGuiTestTargets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace guitest;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t requestBytes = std::min<size_t>(data[0], size - 1);
  const uint8_t* requests = data + 1;
  const uint8_t* content = requests + requestBytes;
  const size_t contentSize = std::min(size - 1 - requestBytes, kBlockSize);
  // Exactly the block, so the sanitizer sees any access past it.
  std::vector<uint8_t> block(kBlockSize, 0);
  std::memcpy(block.data(), content, contentSize);

  inmemory::Tree tree;
  const uint32_t server = tree.Add(0, "ZLM 1");
  const uint32_t system = tree.Add(server, "System Items");
  const uint32_t zones = tree.Add(system, "Zones", 0);
  tree.Add(zones, "Zone A", 2);
  tree.Add(zones, "Zone B", 1);
  tree.Add(server, "Groups", 3);
  tree.Add(0, "ZLM 2");
  inmemory::ToolBar bar;
  bar.entries = {{57600, 0}, {57601, 0},
                 {57603, 0}, {0, ToolBarEntry::kSeparator},
                 {57607, 0}, {34021, ToolBarEntry::kSeparator | ToolBarEntry::kControl}};
  bar.strings = {{57600, "Start a new, empty configuration\nNew"},
                 {57601, "Open\n"},
                 {57603, "Save"},
                 {57607, "Print the active window\nPrint"}};

  CWRAgentSvc agent([&] { return block.data(); }, [] { return std::string(";"); });
  RequestReader reader;
  reader.Feed(requests, requestBytes, [&](const Request& request) {
    if (request.window == kTreeWindow)
      agent.TreeRequest(tree, request.code);
    else
      agent.ToolBarRequest(bar, request.code);
  });
  return 0;
}
