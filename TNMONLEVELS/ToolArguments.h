#pragma once

// The command lines of TNMONLEVELS and of the monitor stand-in. Numbers are taken whole and
// in range; a refusal names the option. Arguments the tool does not know are left to Qt.

#include <cstdint>
#include <string>

struct TnmonArguments {
  std::string address = "127.0.0.1";
  int port = 5000;
  bool help = false;
};

// TNMONLEVELS [-a ADDRESS] [-p PORT] [--help]; false with `error` set on a refused value.
bool ParseTnmonArguments(int argc, const char* const* argv, TnmonArguments& out,
                         std::string& error);

struct MonitorArguments {
  std::string address = "127.0.0.2";
  uint16_t port = 5000;  // 0: any free port
  std::string moduleList = "Core;CoreClass;Core Window*Net:2:3;Audio:5:8;#Srv;;*Main:1:0;#";
};

// tnmon_monitor [address [port [module list]]]
bool ParseMonitorArguments(int argc, const char* const* argv, MonitorArguments& out,
                           std::string& error);
