/*
 * Runs real console documents inside a test, with server, prompt and secret store under the test's
 * control. SetUp starts the server and installs the manager, prompt and store through static
 * setters of CAdminDoc, so all documents share them. A test creates documents, queues prompt
 * answers and then pumps: messages handed over by connections are dispatched only while PumpUntil,
 * PumpFor or DispatchOne runs on the test's thread. TearDown destroys the documents before
 * withdrawing what they share.
 */
#pragma once

// Headless console documents against the stand-in server on 127.0.0.2: a scripted login
// prompt, a fake secret store and a pump that plays the GUI thread's part of the hand-over.
// Every wait is bounded.

#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "DocumentHints.h"
#include "FakeUserInteraction.h"
#include "ILoginPrompt.h"
#include "IPasswordStore.h"
#include "TestEnvironment.h"
#include "RunningServer.h"
#include "StandInHandOver.h"

#include "link/CAdminKernelConnection.h"
#include "link/ServerHandOver.h"
#include "net/CXRSockMgr.h"
#include "scrambler/Scrambler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace admindoc {

using namespace std::chrono_literals;

inline std::string ScrambleText(const std::string& plain) {
  char out[512] = {};
  // The size passed is 511, so the last byte of the buffer stays zero. The text is built from the
  // returned length; zero or a negative result gives an empty string.
  const int16_t n = Scramble(plain.c_str(), out, sizeof out - 1, 'C');
  return n > 0 ? std::string(out, size_t(n)) : std::string();
}

// Answers login prompts from a queue; an empty queue cancels.
class ScriptedLoginPrompt : public ILoginPrompt {
 public:
  struct Call {
    CKernelData* server;
    bool wrongPassword;
    std::string address;
  };
  void Answer(const CLoginPromptResult& result) { m_answers.push_back(result); }
  void Cancel() { m_answers.push_back(std::nullopt); }
  bool PromptLogin(CAdminDoc&, CKernelData* server, CAdminKernelConnection* connection,
                   bool wrongPassword, CLoginPromptResult& result) override {
    // Recorded before the answer is chosen, so cancelled prompts count too; without a connection
    // the address is empty.
    calls.push_back({server, wrongPassword, connection ? connection->GetServerAddress() : ""});
    // A queued cancel is consumed, while an empty queue stays empty. After Answer(a) and Cancel(),
    // the first prompt returns true and the second and later ones false, with result left
    // untouched.
    if (m_answers.empty() || !m_answers.front()) {
      if (!m_answers.empty()) m_answers.pop_front();
      return false;
    }
    result = *m_answers.front();
    m_answers.pop_front();
    return true;
  }
  std::vector<Call> calls;

 private:
  std::deque<std::optional<CLoginPromptResult>> m_answers;
};

// Keeps secrets in memory. Clearing available makes each operation fail without losing the stored
// entries, so a test can switch the store off and on again.
class FakePasswordStore : public IPasswordStore {
 public:
  bool IsAvailable() override { return available; }
  bool Read(const std::string& key, std::string& value) override {
    if (!available) return false;
    auto it = secrets.find(key);
    if (it == secrets.end()) return false;
    value = it->second;
    return true;
  }
  bool Write(const std::string& key, const std::string& value) override {
    if (!available) return false;
    secrets[key] = value;
    return true;
  }
  bool Remove(const std::string& key) override {
    if (!available) return false;
    // Removing a key that isn't stored reports false.
    return secrets.erase(key) > 0;
  }
  bool available = true;
  std::map<std::string, std::string> secrets;
};

class AdminDocServerBase : public ::testing::Test {
 protected:
  void SetUp() override { StartServer({}); }

  void StartServer(ZlmServerOptions options) {
    RegisterConsoleStrings();
    setenv("ZLM_FW_AGENT_SOCKET", (zlmtest::MakeTempDir("fw") + "/none.sock").c_str(), 1);
    // Address, port and node count replace whatever the caller put in options; the other settings
    // pass through. Port 0 leaves the choice of port open, which is why Login asks the running
    // server for it.
    options.address = address;
    options.port = 0;
    options.nodes = 12;
    zlm = std::make_unique<zlmtest::RunningServer>(options);
    ASSERT_TRUE(zlm->started) << zlm->error;
    previousFactory = SetServerHandOverFactory(&factory);
    manager = std::make_unique<CXRSockMgr>(0, "DOCTEST", E_APP_ID_TNADMIN);
    manager->Init(30, 5, "SOFTWARE\\Tolvan\\AdminDocTest");
    CAdminDoc::SetSocketManager(manager.get());
    CAdminDoc::SetLoginPrompt(&prompt);
    CAdminDoc::SetPasswordStore(&store);
  }

  void TearDown() override {
    // Documents go first, while the manager, prompt, store and server they may use still exist.
    docs.clear();
    CAdminDoc::SetLoginPrompt(nullptr);
    CAdminDoc::SetPasswordStore(nullptr);
    CAdminDoc::SetSocketManager(nullptr);
    SetServerHandOverFactory(previousFactory);
    zlm.reset();
  }

  CAdminDoc& NewDocument() {
    docs.push_back(std::make_unique<CAdminDoc>());
    return *docs.back();
  }

  CLoginPromptResult Login(const std::string& user = "admin", const std::string& password = "admin",
                           bool remember = false) {
    CLoginPromptResult result;
    result.address = address;
    result.port = zlm->Port();
    result.userName = user;
    result.scrambledPassword = ScrambleText(password);
    result.remember = remember;
    return result;
  }

  // Dispatches the handed-over messages of every document's servers until the condition
  // holds (at most 20 s).
  template <typename Condition>
  bool PumpUntil(Condition condition, std::chrono::milliseconds limit = 120s) {
    std::mutex lock;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline and again after each message, so one that
    // already holds succeeds even with a zero limit. A handler that is running is not interrupted
    // by the deadline.
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!DispatchOne()) {
        std::unique_lock<std::mutex> guard(lock);
        // The timeout makes the loop look again even if the event was signalled just before the
        // wait began.
        factory.event.wait_for(guard, 20ms);
      }
    }
    return true;
  }
  // Lets whatever is queued be handled for a short while.
  void PumpFor(std::chrono::milliseconds span) {
    PumpUntil([] { return false; }, span);
  }
  bool DispatchOne() {
    for (auto& doc : docs)
      for (CKernelData* server : doc->GetServers())
        if (server->GetConnection() && server->GetConnection()->DispatchNextHandedOver())
          return true;
    return false;
  }

  static bool LoggedIn(const CKernelData* server) {
    return server && server->GetLoginReplyCode() == 1 && server->GetTables() &&
           !server->IsFirstLoadPending() && server->GetTable(kNodeBaseTableId) != nullptr;
  }

  // The loopback address the stand-in listens on (a fixture may pick its own before
  // StartServer).
  std::string address = "127.0.0.2";
  zlmtest::StandInHandOver factory;
  IServerHandOverFactory* previousFactory = nullptr;
  std::unique_ptr<zlmtest::RunningServer> zlm;
  // Not reset in TearDown: it lives until the fixture is destroyed and, being declared after the
  // factory, goes before it.
  std::unique_ptr<CXRSockMgr> manager;
  ScriptedLoginPrompt prompt;
  FakePasswordStore store;
  std::vector<std::unique_ptr<CAdminDoc>> docs;
};

}  // namespace admindoc
