#pragma once

// Where the agent and the install service meet, and what the service may start. Read from
// "SOFTWARE\tolvan\SUWarden" under HKEY_LOCAL_MACHINE; missing values keep the defaults.

#include <sys/types.h>

#include <string>

struct SUWardenSettings {
  static constexpr const char* kKey = "SOFTWARE\\tolvan\\SUWarden";
  // The agent the service starts reads its passwords once from this descriptor, named in its
  // environment by this variable: never from its command line or environment.
  static constexpr int kSecretsDescriptor = 3;
  static constexpr const char* kSecretsVariable = "SUCOURIER_SECRETS_FD";

  std::string pipePath = "/run/suwarden/simple";
  uid_t pipeOwner = 0;  // the uid the agent expects behind the socket
  std::string agentProgram = "/usr/lib/zlmadmin/SUCourier";
  std::string unitFolder = "/etc/systemd/system";
  std::string pamFolder = "/etc/pam.d";
  std::string pamService = "suwarden";
  std::string eventFile;  // empty: events go to syslog
  std::string systemctl = "systemctl";

  static SUWardenSettings Load();
};
