/*
 * Checks that the event stays signalled until one successful wait or a Reset clears it. A wait of
 * 0 ms only polls, which keeps the single-threaded tests free of delays.
 */
#include "CAutoResetEvent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

TEST(AutoResetEvent, OneWaitConsumesTheSignal) {
  CAutoResetEvent event;
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0ms));
  event.Set();
  EXPECT_TRUE(event.IsSet());
  EXPECT_TRUE(event.Wait(0ms));
  EXPECT_FALSE(event.IsSet());
  EXPECT_FALSE(event.Wait(0ms));
}

TEST(AutoResetEvent, ResetClearsAPendingSignal) {
  CAutoResetEvent event(true);
  EXPECT_TRUE(event.IsSet());
  event.Reset();
  EXPECT_FALSE(event.Wait(0ms));
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
  CAutoResetEvent event;
  // The thread may signal before the wait begins; the signal then stays pending, so either order
  // passes.
  std::thread setter([&] { event.Set(); });
  EXPECT_TRUE(event.Wait(30s));
  setter.join();
  EXPECT_FALSE(event.IsSet());
}
