#pragma once

// Plays the console document for a CKernelData connected to the stand-in: the login reply and
// database messages go into the server object. Tests that follow more messages derive from
// it and add their handlers to its message map.

#include "CKernelData.h"

#include "link/CServerDispInterface.h"

#include <vector>

namespace zlmtest {

class StandInDocument : public CServerDispInterface {
  DECLARE_SERVER_MESSAGE_MAP()

 public:
  explicit StandInDocument(CKernelData& server) : m_server(server) {}
  void OnLogin(CServerConnection*, const uint8_t* message);
  void OnDatabase(CServerConnection*, const uint8_t* message);

  // One entry a database message received: whether it was parsed and applied.
  std::vector<bool> databaseMessages;

 protected:
  CKernelData& m_server;
};

}  // namespace zlmtest
