/*
 * Runs a function on a thread that Start creates and Join, also called by the destructor, waits
 * for.
 */
#include "WorkerThread.h"

#include <cstdio>
#include <system_error>

WorkerThread::WorkerThread(ThreadFunction function, void* argument)
    : m_function(function), m_argument(argument) {}

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start() {
  // A finished thread stays joinable, so Join must come before another Start.
  if (m_thread.joinable()) return false;
  try {
    m_thread = std::thread(m_function, m_argument);
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "_beginthreadex() failed: %s\n", e.what());
    return false;
  }
  return true;
}

void WorkerThread::Join() {
  // A thread cannot join itself.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}
