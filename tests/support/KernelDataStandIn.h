#pragma once

// A CKernelData connected to the stand-in server on 127.0.0.2 (free port), for fixtures that
// derive from it beside their test base: the test thread dispatches handed-over messages to
// the fixture's own Document (a CServerDispInterface taking the CKernelData) while it waits.

#include "CKernelData.h"
#include "TestEnvironment.h"
#include "RunningServer.h"
#include "StandInHandOver.h"

#include "link/CAdminKernelConnection.h"
#include "link/ServerHandOver.h"
#include "net/CXRSockMgr.h"
#include "ConsoleLoginRequest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zlmtest {

template <typename Document>
class KernelDataStandIn {
 protected:
  // Starts the stand-in with `options` (address and port are set here) and connects `server`
  // to it as "admin"; `name` and `key` are the socket manager's application name and key.
  void StartStandIn(ZlmServerOptions options, const char* name, const char* key) {
    setenv("ZLM_FW_AGENT_SOCKET", (MakeTempDir("fw") + "/none.sock").c_str(), 1);
    options.address = "127.0.0.2";
    options.port = 0;
    zlm = std::make_unique<RunningServer>(options);
    ASSERT_TRUE(zlm->started) << zlm->error;
    previousFactory = SetServerHandOverFactory(&factory);
    manager = std::make_unique<CXRSockMgr>(0, name, E_APP_ID_TNADMIN);
    manager->Init(30, 5, key);
    auto connection = std::make_unique<CAdminKernelConnection>("127.0.0.2", manager.get());
    connection->SetPort(zlm->Port());
    server.SetConnection(std::move(connection));
    server.SetUserName("admin");
    document = std::make_unique<Document>(server);
    ASSERT_TRUE(server.GetConnection()->Connect());
  }

  void StopStandIn() {
    if (server.GetConnection()) server.GetConnection()->Stop();
    document.reset();
    SetServerHandOverFactory(previousFactory);
    zlm.reset();
  }

  // Dispatches handed-over messages until the condition holds (a hang guard of two minutes).
  template <typename Condition>
  bool PumpUntil(Condition condition) {
    using namespace std::chrono_literals;
    std::mutex lock;
    auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!server.GetConnection()->DispatchNextHandedOver()) {
        std::unique_lock<std::mutex> guard(lock);
        factory.event.wait_for(guard, 50ms);
      }
    }
    return true;
  }

  // Logs in as the demo administrator and waits for the whole database. With markConnected
  // the server counts as connected while the login runs, as the console's document has it.
  void LoginAndLoad(bool markConnected = true) {
    ASSERT_TRUE(PumpUntil([&] { return server.GetConnection()->IsConnected(); }));
    server.ResetData();
    if (markConnected) server.SetConnected(true);
    std::vector<uint8_t> login = zlmtest::ConsoleLoginRequest("admin", "admin");
    ASSERT_FALSE(login.empty());
    ASSERT_GT(server.GetConnection()->SendNoWait(login.data()), 0);
    ASSERT_TRUE(PumpUntil([&] { return server.GetLoginReplyCode() == 1; }));
    ASSERT_TRUE(server.SendReloadRequest());
    ASSERT_TRUE(PumpUntil([&] { return !server.IsFirstLoadPending(); }));
  }

  StandInHandOver factory;
  IServerHandOverFactory* previousFactory = nullptr;
  std::unique_ptr<RunningServer> zlm;
  std::unique_ptr<CXRSockMgr> manager;
  CKernelData server;
  std::unique_ptr<Document> document;
};

}  // namespace zlmtest
