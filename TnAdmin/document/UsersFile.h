#pragma once

// One line of a users file: "code; user; password; first name; last name; e-mail; Number".
// Fields are split at ';', trimmed of blanks, missing ones are empty and those after the
// seventh are ignored. The file holds passwords in the clear: nothing here traces a line.

#include <string>
#include <string_view>

struct UsersFileLine {
  bool pro = false;        // "OBPR": the higher edition; any other code is the plain client
  bool knownCode = false;  // "OB" or "OBPR" (any case)
  std::string user;
  std::string password;
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string number;
};

enum class UsersLineKind {
  Blank,       // nothing but blanks: not a user
  User,        // read into the line
  NoUserName,  // text without a user name
  TooLong,     // the user name or the Number does not fit its field
};

// The longest user name (a node's Description) and Number the server keeps.
constexpr size_t kUsersFileMaxName = 32;

UsersLineKind ParseUsersLine(std::string_view line, UsersFileLine& out);
