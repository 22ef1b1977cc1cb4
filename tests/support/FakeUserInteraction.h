#pragma once

// A scripted user for tests: installs itself as the user interaction for its lifetime,
// records every call and answers message boxes from a queue (the box's default button
// when the queue is empty). Header-only so that any suite linking zlm_common can use it.

#include "util/UserInteraction.h"

#include <cerrno>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace zlmtest {

class FakeUserInteraction : public IUserInteraction {
 public:
  struct Box {
    std::string text;
    std::string caption;
    unsigned flags;
    unsigned helpId = 0;  // the Help button's page; 0: no Help button
  };

  FakeUserInteraction() { m_previous = SetUserInteraction(this); }
  ~FakeUserInteraction() override { SetUserInteraction(m_previous); }
  FakeUserInteraction(const FakeUserInteraction&) = delete;
  FakeUserInteraction& operator=(const FakeUserInteraction&) = delete;

  // Next answers of MessageBox, in order.
  void ScriptAnswers(std::initializer_list<int> answers) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.insert(m_answers.end(), answers);
  }
  // Result of later StartProcess calls; a failure leaves `error` in errno.
  void SetStartResult(bool result, int error = ENOENT) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_startResult = result;
    m_startError = error;
  }

  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    std::lock_guard<std::mutex> guard(m_lock);
    boxes.push_back({text, caption, flags, 0});
    if (m_answers.empty()) return DefaultMessageBoxAnswer(flags);
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
  }
  int MessageBoxWithHelp(const std::string& text, const std::string& caption, unsigned flags,
                         unsigned helpId) override {
    const int answer = MessageBox(text, caption, flags);
    std::lock_guard<std::mutex> guard(m_lock);
    boxes.back().helpId = helpId;
    return answer;
  }
  void BeginWaitCursor() override {
    std::lock_guard<std::mutex> guard(m_lock);
    ++waitDepth;
    ++waitCursorShown;
  }
  void EndWaitCursor() override {
    std::lock_guard<std::mutex> guard(m_lock);
    --waitDepth;
  }
  void Beep(unsigned kind) override {
    std::lock_guard<std::mutex> guard(m_lock);
    beeps.push_back(kind);
  }
  bool StartProcess(const std::vector<std::string>& argv,
                    const std::string& workingDirectory) override {
    std::lock_guard<std::mutex> guard(m_lock);
    processes.push_back(argv);
    directories.push_back(workingDirectory);
    if (!m_startResult) errno = m_startError;
    return m_startResult;
  }

  // What happened, in call order.
  std::vector<Box> boxes;
  std::vector<unsigned> beeps;
  std::vector<std::vector<std::string>> processes;
  std::vector<std::string> directories;
  int waitDepth = 0;        // Begin minus End
  int waitCursorShown = 0;  // number of Begin calls

 private:
  std::mutex m_lock;
  std::deque<int> m_answers;
  bool m_startResult = true;
  int m_startError = ENOENT;
  IUserInteraction* m_previous = nullptr;
};

}  // namespace zlmtest
