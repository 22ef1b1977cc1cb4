/*
 * Checks that console texts can be looked up and formatted by id once they are registered.
 */
#include "ConsoleStrings.h"

#include "util/StringTable.h"

#include <gtest/gtest.h>

namespace {

TEST(ConsoleStrings, RegisteredBesideTheCommonTexts) {
  // Holds only if nothing earlier in this process has registered the strings.
  EXPECT_EQ(LoadResString(1042), "");
  RegisterConsoleStrings();
  EXPECT_EQ(LoadResString(1042),
            "Would you like to apply the change you made to the item properties?");
  // The single argument, Alpha, is inserted into the stored text.
  EXPECT_EQ(FormatResString(1030, {"Alpha"}),
            "ZLM Alpha didn't respond to the update request.\n"
            "Please check your network connection to this ZLM. ");
  EXPECT_EQ(LoadResString(25515), "Version");
}

}  // namespace
