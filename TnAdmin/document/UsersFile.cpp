/*
 * Cuts one line at its semicolons into trimmed views, copies them into the caller's struct, and
 * only then judges the user name and the lengths.
 */
#include "UsersFile.h"

#include <array>
#include <strings.h>

namespace {

std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

bool Is(std::string_view code, const char* name) {
  const size_t n = std::char_traits<char>::length(name);
  return code.size() == n && strncasecmp(code.data(), name, n) == 0;
}

}  // namespace

UsersLineKind ParseUsersLine(std::string_view line, UsersFileLine& out) {
  out = UsersFileLine{};
  if (Trim(line).empty()) return UsersLineKind::Blank;
  std::array<std::string_view, 7> fields{};
  size_t start = 0;
  // In "OB;ann;" the third round starts at 7, the line's length, where substr still gives an empty
  // field; it throws only beyond that.
  for (size_t i = 0; i < fields.size() && start <= line.size(); ++i) {
    const size_t end = line.find(';', start);
    fields[i] = Trim(line.substr(start, end == std::string_view::npos ? line.npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  out.pro = Is(fields[0], "OBPR");
  out.knownCode = out.pro || Is(fields[0], "OB");
  out.user = fields[1];
  out.password = fields[2];
  out.firstName = fields[3];
  out.lastName = fields[4];
  out.email = fields[5];
  out.number = fields[6];
  // The fields are already filled in when a line is refused here or below, so a caller must go by
  // the returned kind, not by what the struct holds.
  if (out.user.empty()) return UsersLineKind::NoUserName;
  if (out.user.size() > kUsersFileMaxName || out.number.size() > kUsersFileMaxName)
    return UsersLineKind::TooLong;
  return UsersLineKind::User;
}
