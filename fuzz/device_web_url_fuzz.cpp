// Feeds a node's address and its registration's web path, as a server sends them, to the
// device web address and the command-line splitter. Whatever they hold, an address that is
// built has the scheme http, a host that is the address itself, at most a port after it, and
// no character a browser would read as ending or changing the authority.
#include "OutsideServices.h"
#include "UpgradeCommand.h"

#include "net/HostLookup.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  // The address up to the first line break, the path after it.
  const auto cut = input.find('\n');
  const std::string address = input.substr(0, cut);
  const std::string path = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  std::string url;
  if (outside::DeviceWebUrl(address, path, url)) {
    Check(IsIPv4Address(address));
    const std::string head = "http://" + address;
    Check(url.compare(0, head.size(), head) == 0);
    for (unsigned char c : url) Check(c > 0x20 && c < 0x7F && c != '\\');
    const std::string rest = url.substr(head.size());
    size_t i = 0;
    if (!rest.empty() && rest[0] == ':') {
      i = 1;
      while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') ++i;
      Check(i > 1);
    }
    Check(i == rest.size() || rest[i] == '/' || rest[i] == '?');
  } else {
    Check(url.empty());
  }

  std::vector<std::string> argv;
  if (SplitUpgradeCommandLine(input, argv))
    for (const std::string& word : argv) Check(word.find('"') == std::string::npos);
  return 0;
}
