#pragma once

#include <functional>
#include <thread>

// Starts one thread running a function with its argument and lets the owner wait for it.
class WorkerThread {
 public:
  using ThreadFunction = void (*)(void* argument);

  WorkerThread(ThreadFunction function, void* argument);
  ~WorkerThread();  // joins a thread that is still running
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // False when the thread could not be started; the reason goes to the debugger output.
  bool Start();
  void Join();
  bool IsStarted() const { return m_thread.joinable(); }
  std::thread::id Id() const { return m_thread.get_id(); }

 private:
  ThreadFunction m_function;
  void* m_argument;
  std::thread m_thread;
};
