// Feeds arbitrary bytes to the debug-level tool's reader of the monitor's module list (the
// extra data of command 2750). Whatever the text, every component kept has a plain name
// (it becomes a file name) and every level lies in 0..8.
#include "CModuleListParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> extra(data, data + size);  // exact bounds
  const std::string text = CModuleListParser::TextFromExtra(extra.data(), extra.size());
  if (text.size() + 3 > size && !text.empty()) std::abort();
  std::vector<std::string> refused;
  for (const std::string& input : {text, std::string(extra.begin(), extra.end())}) {
    for (const ParsedComponent& component : CModuleListParser::Parse(input, &refused)) {
      if (!CModuleListParser::IsPlainName(component.name)) std::abort();
      for (const ParsedModule& module : component.modules)
        if (module.level < 0 || module.level > 8 || module.name.empty()) std::abort();
    }
  }
  CModuleListParser::LeadingNumber(text);
  return 0;
}
