// The users file's lines: split at ';', trimmed, seven fields at most, the code in any case.
#include "UsersFile.h"

#include <gtest/gtest.h>

namespace {

TEST(UsersFile, LinesSplitIntoTheirFields) {
  UsersFileLine u;
  ASSERT_EQ(ParseUsersLine("OBPR; alice; secret; Al; Ice; a@x.y; 2001", u), UsersLineKind::User);
  EXPECT_TRUE(u.pro);
  EXPECT_TRUE(u.knownCode);
  EXPECT_EQ(u.user, "alice");
  EXPECT_EQ(u.password, "secret");
  EXPECT_EQ(u.firstName, "Al");
  EXPECT_EQ(u.lastName, "Ice");
  EXPECT_EQ(u.email, "a@x.y");
  EXPECT_EQ(u.number, "2001");

  // Lower case, a Windows line end, blanks and tabs, fields after the seventh ignored.
  ASSERT_EQ(ParseUsersLine(" obpr ;\tbob;pw ; ; ;;2002; extra;more\r", u), UsersLineKind::User);
  EXPECT_TRUE(u.pro);
  EXPECT_EQ(u.user, "bob");
  EXPECT_EQ(u.password, "pw");
  EXPECT_EQ(u.firstName, "");
  EXPECT_EQ(u.number, "2002");

  // Only a name: everything else empty, a proposed Number.
  ASSERT_EQ(ParseUsersLine("OB;carol", u), UsersLineKind::User);
  EXPECT_FALSE(u.pro);
  EXPECT_TRUE(u.knownCode);
  EXPECT_EQ(u.user, "carol");
  EXPECT_EQ(u.password, "");
  EXPECT_EQ(u.number, "");

  // Another code is the plain client, without its version text.
  ASSERT_EQ(ParseUsersLine("XX;dave;pw", u), UsersLineKind::User);
  EXPECT_FALSE(u.pro);
  EXPECT_FALSE(u.knownCode);
  // A ';' inside the password splits it: the file's own format.
  ASSERT_EQ(ParseUsersLine("OB;erin;a;b;c", u), UsersLineKind::User);
  EXPECT_EQ(u.password, "a");
  EXPECT_EQ(u.firstName, "b");
}

TEST(UsersFile, LinesThatAreNoUsers) {
  const struct {
    const char* line;
    UsersLineKind kind;
  } cases[] = {
      {"", UsersLineKind::Blank},
      {"  \t\r", UsersLineKind::Blank},
      {"OB", UsersLineKind::NoUserName},
      {"OB;;secret;;;;2001", UsersLineKind::NoUserName},
      {";", UsersLineKind::NoUserName},
      {"garbage without separators", UsersLineKind::NoUserName},
      {"OB;abcdefghijklmnopqrstuvwxyz0123456;pw", UsersLineKind::TooLong},
      {"OB;abcdefghijklmnopqrstuvwxyz012345;pw", UsersLineKind::User},
      {"OB;x;;;;;123456789012345678901234567890123", UsersLineKind::TooLong},
  };
  for (const auto& c : cases) {
    UsersFileLine u;
    EXPECT_EQ(ParseUsersLine(c.line, u), c.kind) << c.line;
  }
}

}  // namespace
