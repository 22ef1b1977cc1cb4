#pragma once

// The stand-in's live calls and node status tables, and the status messages a registered
// node's changes make: distribution status (24) for every call event and node-status reports
// (76) of the node's conversations, ISDN cables and lines. A node with calls is connected
// for data, so every node word carries TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE, and
// every report holds all of the node's status tables with a mask of what changed.

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ZlmSimCall {
  int32_t id = 0;
  uint32_t type = 1;       // 0 PBX call, 1 endpoint call
  int32_t bandwidth = 0;   // of the call; a multicast master's is the session's
  uint32_t multicast = 0;  // 0, TEL_MULTICAST_MASTER or TEL_MULTICAST_SLAVE
  int32_t masterCall = 0;  // a multicast call: the master's call id
  int32_t convId = 0;      // an endpoint call: its row of the conversations table
};

class CServerCalls {
 public:
  using Message = std::vector<uint8_t>;
  using Messages = std::vector<Message>;
  using Fields = std::vector<std::pair<std::string, std::string>>;

  // Node word of a registered node connected for data.
  static constexpr uint32_t kConnectedNode = 0x40001;

  // A talking call (type 0 PBX, 1 endpoint) on a node; its messages are appended to `out`.
  // Returns the new call id.
  int32_t Start(const std::string& number, uint32_t type, int32_t bandwidth,
                const std::string& remote, Messages& out);
  // A multicast session: the master's call and one call per slave, all PBX calls.
  // Returns the master's call id.
  int32_t StartMulticast(const std::string& master, const std::vector<std::string>& slaves,
                         int32_t bandwidth, Messages& out);
  // Ends the node's call with that id, or every call of the node for -1; ending a multicast
  // master's call ends its whole session. Returns the number of calls ended.
  int End(const std::string& number, int32_t callId, Messages& out);
  // Ends every call on the server.
  int EndAll(Messages& out);

  const std::vector<ZlmSimCall>* CallsOf(const std::string& number) const;
  const std::map<std::string, std::vector<ZlmSimCall>>& Calls() const { return m_calls; }

  // A node-status report of one row of status table `table` (0, 1, 2 or its name) with the
  // given fields changed. `mask`: "" (the fields given; every field of a new row), "all",
  // "none" (table bit clear), "table" (table bit only) or a comma list of field names or
  // indexes. False with the reason for an unknown table, field or value.
  bool Report(const std::string& number, const std::string& table, int32_t key,
              const Fields& fields, const std::string& mask, Message& out, std::string& error);

 private:
  CBaseData* StatusTable(const std::string& number, int tableId);
  Message BuildReport(const std::string& number, int tableId, const std::vector<int>& fields,
                      bool tableChanged);
  uint32_t NodeState(const std::string& number) const;
  void EndOne(const std::string& number, int32_t callId, Messages& out, int& ended);

  std::map<std::string, std::vector<ZlmSimCall>> m_calls;
  std::map<std::string, std::unique_ptr<CDatabaseMsg>> m_status;
  int32_t m_nextCallId = 1;
};
