#pragma once

// A stand-in server on 127.0.0.2 with its demo nodes, and consoles that log in to it.

#include "RunningServer.h"
#include "TestEnvironment.h"
#include "ZlmConsole.h"

#include "net/CXRSockMgr.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

class StandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    manager = std::make_unique<CXRSockMgr>(0, "ZLMSTANDINTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\ZlmStandInTest");
    ZlmServerOptions options;
    options.address = "127.0.0.2";
    options.port = 0;
    options.nodes = 12;
    server = std::make_unique<zlmtest::RunningServer>(options);
    ASSERT_TRUE(server->started) << server->error;
  }

  // A console logged in as the account whose password is its name.
  std::unique_ptr<ZlmConsole> LoggedIn(const char* name) {
    auto console = std::make_unique<ZlmConsole>(manager.get(), server->Port());
    EXPECT_TRUE(console->Connect());
    EXPECT_EQ(console->Login(name, name), 1) << name;
    return console;
  }

  // Waits (bounded) until the stand-in's record holds the text.
  bool Recorded(const std::string& text) {
    for (int i = 0; i < 500; ++i) {
      if (server->Control("recorded").find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::unique_ptr<CXRSockMgr> manager;
  std::unique_ptr<zlmtest::RunningServer> server;
};
