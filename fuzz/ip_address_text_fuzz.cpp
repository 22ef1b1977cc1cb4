// Feeds arbitrary text to the address forms of the address edits: the first byte's low bit
// is the allow-empty setting, the rest is the text. Whatever the text, normalising and
// formatting end; an address that validates keeps its text through the mask form and back.
#include "IPAddressText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 1024) return 0;
  const bool allowEmpty = (data[0] & 1) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  ipaddress::IsValid(text, allowEmpty);
  const std::string normal = ipaddress::Normalise(text, allowEmpty);
  Check(normal.find(' ') == std::string::npos);
  const std::string shown = ipaddress::Format(normal);
  if (!ipaddress::IsValid(normal, allowEmpty)) return 0;

  // A valid address fills the mask exactly; the blank mask stands for the empty one.
  if (normal.empty()) {
    Check(allowEmpty);
  } else {
    Check(shown.size() == ipaddress::kMaskLength);
    for (size_t i = 0; i < shown.size(); ++i) Check((shown[i] == '.') == (i % 4 == 3));
  }
  Check(ipaddress::Normalise(shown, allowEmpty) == normal);
  Check(ipaddress::IsValid(ipaddress::Normalise(shown, allowEmpty), allowEmpty));
  Check(ipaddress::Format(ipaddress::Normalise(shown, allowEmpty)) == shown);
  return 0;
}
