/*
 * Sets up an isolated environment before the linked GoogleTest tests run.
 */
#include "TestEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  zlmtest::SetUpIsolatedEnvironment();
  return RUN_ALL_TESTS();
}
