#pragma once

// Pings one IPv4 address for the console's Ping command. The system pinger sends the echo
// itself over an ICMP socket; where the system gives this user none, it runs the system's
// "ping" program with an argument list (never through a shell) and reads its exit status.

#include <string>
#include <vector>

class IPinger {
 public:
  virtual ~IPinger() = default;
  // One echo with the given time to live, time-out and data size; true when it was answered.
  virtual bool Ping(const std::string& address, int ttl, unsigned timeoutMs, int dataSize) = 0;
};

class CSystemPinger : public IPinger {
 public:
  // program: the ping program used without an ICMP socket (looked up in PATH without "/").
  explicit CSystemPinger(std::string program = "ping") : m_program(std::move(program)) {}

  bool Ping(const std::string& address, int ttl, unsigned timeoutMs, int dataSize) override;

  // The program's arguments for one echo (argv[0] is the program).
  std::vector<std::string> ProgramArguments(const std::string& address, int ttl, unsigned timeoutMs,
                                            int dataSize) const;
  // Runs the program and waits for it (it ends by its own time-out; we stop waiting a while
  // after that and end it). True when it exited with 0.
  bool RunProgram(const std::vector<std::string>& argv, unsigned timeoutMs) const;
  // Forces the program even where an ICMP socket could be opened (tests).
  void SetProgramOnly(bool only) { m_programOnly = only; }

 private:
  std::string m_program;
  bool m_programOnly = false;
};

// The pinger the console's Ping command uses (a process-wide CSystemPinger unless one is
// installed). Set returns the previous one (null: the default was in force).
IPinger& Pinger();
IPinger* SetPinger(IPinger* pinger);
