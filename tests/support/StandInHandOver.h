#pragma once

// Plays the GUI thread's side of the server hand-over for tests that dispatch handed-over
// messages themselves: a waker only wakes the test thread waiting on `event`.

#include "link/ServerHandOver.h"

#include <condition_variable>
#include <memory>

namespace zlmtest {

class StandInHandOver : public IServerHandOverFactory {
 public:
  std::unique_ptr<IServerMessageWaker> CreateWaker(CServerConnection&) override {
    return std::make_unique<Waker>(event);
  }
  std::condition_variable event;

 private:
  class Waker : public IServerMessageWaker {
   public:
    explicit Waker(std::condition_variable& event) : m_event(event) {}
    bool Wake() override {
      m_event.notify_all();
      return true;
    }

   private:
    std::condition_variable& m_event;
  };
};

}  // namespace zlmtest
