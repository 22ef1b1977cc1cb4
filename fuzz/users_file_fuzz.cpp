// Feeds arbitrary text to the users file's line reader: every line ends in one of the kinds,
// and a user line holds a name and fields that fit.
#include "UsersFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    UsersFileLine user;
    if (ParseUsersLine(line, user) == UsersLineKind::User) {
      if (user.user.empty() || user.user.size() > kUsersFileMaxName ||
          user.number.size() > kUsersFileMaxName)
        std::abort();
      if (user.pro && !user.knownCode) std::abort();
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}
