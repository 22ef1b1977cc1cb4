#pragma once

// Status reports to the service manager that started the program: one datagram per report
// to $NOTIFY_SOCKET ("READY=1", "STOPPING=1", ...), as systemd's Type=notify expects.

#include <string>

class ServiceNotify {
 public:
  // Whether a manager started this process.
  static bool StartedByManager();
  // Sends one report; false when there is no manager to tell or the send failed.
  static bool Send(const std::string& state);
};
