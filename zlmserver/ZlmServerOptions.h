#pragma once

// Settings of the stand-in server. The demo credentials are settings with documented demo
// defaults, never built into the database code.

#include "link/MessageLimits.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ZlmDemoAdmin {
  std::string name;
  std::string password;
  uint8_t level;
};

struct ZlmServerOptions {
  std::string address = "0.0.0.0";
  uint16_t port = 26505;  // 0: any free port
  int nodes = 24;         // endpoints in the generated demo database
  // Fill every empty text field (other than key fields) with varied words, so the database
  // compresses like a real one instead of being mostly zeros (benchmarks).
  bool filledText = false;
  // Fill every empty text field (other than key fields) to its full length with random
  // printable characters, the same on every run: a database that hardly compresses (the
  // limits of the reload's size).
  bool randomText = false;
  std::string databaseFile;  // empty: keep the database in memory only
  ZlmDemoAdmin admin{"admin", "admin", 3};
  ZlmDemoAdmin viewer{"viewer", "viewer", 2};
  ZlmDemoAdmin guest{"guest", "guest", 1};
  bool ackFirst = true;         // acknowledge a change set before broadcasting its rows
  bool newVersionFlag = false;  // tell consoles that a newer version exists
  bool live = false;            // simulate calls and node state changes
  int liveIntervalMs = 1500;
  uint32_t liveSeed = 1;
  std::string controlSocket;  // Unix socket path of the control channel; empty: none
  // With no socket path: the folder where the socket is made, "zlmserver-<port>.ctl" by the
  // port in use (also a port chosen by the system); empty: none.
  std::string controlFolder;
  std::string sysName = "ZLM Demo";
  // Larger announced lengths drop the connection (before login: kMaxMessageBeforeLogin).
  size_t maxMessageBytes = kMaxFramedMessageSize;
  // Update agents' listener; 0: any free port. The program listens on 22136 unless told
  // otherwise; servers made in-process (tests, benchmarks) take a free port.
  uint16_t agentPort = 0;
  // Keep a copy of the database as started, so that Reset can return to it (fuzz targets
  // keep one server for every input). Off: one copy of the database in memory.
  bool resettable = false;
  // The event log's starting events, one per Time given (oldest first); each comes from one
  // of six infrastructure nodes in turn, with the severities in turn.
  std::vector<int32_t> eventTimes;
  // Called on the server's thread as each "churn" change (its sequence number, from 1) goes
  // out, before it is written to any console: benchmarks time a change's delay from here.
  std::function<void(uint64_t)> churnSent;
};
