#pragma once

// One of the agent's logs: every line goes to the trace under the log's module; with the
// forward flag on, a line whose code is 20000 or more also becomes a server event through
// the application's server link.

#include <cstddef>
#include <cstdint>

class SU_ZLM;

class SUlog {
 public:
  static constexpr int32_t kFirstEventCode = 20000;
  // Lines are cut to this many characters before the closing blank and line feed.
  static constexpr size_t kMaxText = 509;

  explicit SUlog(int module);
  virtual ~SUlog();

  void Log(unsigned level, int32_t code, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  void ForwardOn() { m_forward = true; }
  void ForwardOff() { m_forward = false; }
  bool IsForwarding() const { return m_forward; }
  int GetModule() const { return m_module; }

  // The application's server link that forwarded lines go to (null: none).
  static void SetServerLink(SU_ZLM* link);
  static SU_ZLM* GetServerLink();
  // Severity of an event from its line's trace level: 1 -> 4, 2 -> 2, others -> 1.
  static int16_t SeverityOfLevel(unsigned level);

 private:
  int m_module;
  bool m_forward = false;
};
