#pragma once

// Start-up of the console in tests: an application object on an empty program folder,
// without splash, with a fake idle timer, started with the given arguments.

#include "CMainFrame.h"
#include "ShellTestSupport.h"
#include "FakeUserInteraction.h"
#include "ILoginPrompt.h"
#include "MainFrameTables.h"
#include "util/CXRRegistry.h"
#include "util/XRInstanceManager.h"

#include <QCoreApplication>
#include <QTest>

namespace shelltest {

class FakeIdleTimer : public IIdleTimer {
 public:
  struct State {
    int sets = 0, kills = 0, lastMs = 0;
    bool armed = false;
  };
  explicit FakeIdleTimer(std::shared_ptr<State> state) : m_state(std::move(state)) {}
  bool Set(int ms) override {
    ++m_state->sets;
    m_state->lastMs = ms;
    m_state->armed = true;
    return true;
  }
  void Kill() override {
    ++m_state->kills;
    m_state->armed = false;
  }

 private:
  std::shared_ptr<State> m_state;
};

class ConsoleTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    RegDeleteKeyTree(RegHive::CurrentUser, "Software\\Classes");
    idle = std::make_shared<FakeIdleTimer::State>();
    // The program folder has no help pages: message 2065 is answered by its kept answer.
    CXRRegistry boxes;
    boxes.Create(RegHive::CurrentUser, app->GetMessageBoxesKey());
    boxes.WriteDword("Help Condrol", 1);
  }
  void TearDown() override {
    ShellTest::TearDown();
    guard.reset();
  }

  CTnAdminAppServices Services() {
    CTnAdminAppServices s;
    s.showSplash = false;
    s.initSockets = false;
    guard = std::make_unique<CXRInstanceManager>("TnAdminTest");
    s.instanceGuard = guard.get();
    auto state = idle;
    s.idleTimer = [state] { return std::make_unique<FakeIdleTimer>(state); };
    s.loginPrompt = &login;
    return s;
  }
  bool Start(const QStringList& args = {}) { return app->init(args, Services()); }
  // Started without reopening a workspace, with the frame active (the offscreen platform
  // activates nothing by itself).
  bool StartActive() {
    SetProfile("Workspaces", "LoadOnStart", 0);
    if (!Start()) return false;
    Frame().activateWindow();
    return QTest::qWaitForWindowActive(&Frame(), 2000);
  }
  CMainFrame& Frame() { return *app->MainFrame(); }
  void SetProfile(const std::string& section, const char* name, uint32_t value) {
    CXRRegistry key;
    key.Create(RegHive::CurrentUser,
               section.empty() ? app->GetProfileKey() : app->GetProfileKey() + "\\" + section);
    key.WriteDword(name, value);
  }
  uint32_t Profile(const std::string& section, const char* name, uint32_t def) {
    CXRRegistry key;
    key.Connect(RegHive::CurrentUser);
    uint32_t v = def;
    if (key.Open(section.empty() ? app->GetProfileKey() : app->GetProfileKey() + "\\" + section))
      key.ReadDword(name, v, def);
    return v;
  }
  static void Pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // Cancels every login.
  struct CancelLogin : ILoginPrompt {
    int calls = 0;
    bool PromptLogin(CAdminDoc&, CKernelData*, CAdminKernelConnection*, bool,
                     CLoginPromptResult&) override {
      ++calls;
      return false;
    }
  } login;
  std::unique_ptr<CXRInstanceManager> guard;
  std::shared_ptr<FakeIdleTimer::State> idle;
};

}  // namespace shelltest
