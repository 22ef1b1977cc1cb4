#pragma once

// The stand-in's live calls and node status tables, and the status messages a registered
// node's changes make: distribution status (24) for every call event and node-status reports
// (76) of the node's conversations, ISDN cables and lines. A node with calls is connected
// for data, so every node word carries TEL_NODE_CONNECT_STATE | TEL_DATA_CONNECT_STATE, and
// every report holds all of the node's status tables with a mask of what changed.
//
// Bandwidths are kept in bits per second, as the conversations table holds them; a call's
// bandwidth event and a multicast session's text carry Kbps, which is what a console shows.
//
// A console knows a node's state only from these messages, so one that logs in (or reloads)
// while calls run is brought up to date by Snapshot: the messages that leave it where a
// console that saw every message since the start stands.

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
  std::string text;        // the text of its first message: remote party, or the master
  std::string peer;        // a call between two nodes: the other end's node and call
  int32_t peerCall = 0;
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
  // One call between two nodes: a call on each, talking to the other's Number; ending
  // either end ends both. Returns the two call ids.
  std::pair<int32_t, int32_t> StartPair(const std::string& caller, const std::string& callee,
                                        uint32_t type, int32_t bandwidth, Messages& out);
  // A multicast session: the master's call and one call per slave, all PBX calls.
  // Returns the master's call id.
  int32_t StartMulticast(const std::string& master, const std::vector<std::string>& slaves,
                         int32_t bandwidth, Messages& out);
  // Ends the node's call with that id, or every call of the node for -1; ending a multicast
  // master's call ends its whole session, and ending one end of a call between two nodes the
  // other. A `cause` of 0 or more is each ended call's disconnect reason: its node's
  // conversation row reports it (F_CONV_STATE 1); without one an endpoint call's row reports
  // normal clearing. Returns the number of calls ended.
  int End(const std::string& number, int32_t callId, Messages& out, int32_t cause = -1);
  // Ends every call on the server.
  int EndAll(Messages& out);

  const std::vector<ZlmSimCall>* CallsOf(const std::string& number) const;
  const std::map<std::string, std::vector<ZlmSimCall>>& Calls() const { return m_calls; }

  // Every status message a newly loaded console needs to show what the others show: nodes in
  // the order of their last message, each with its calls re-created, its last words and all
  // of its status tables.
  Messages Snapshot() const;
  // A status message sent by other means (the control channel): the node's words are kept
  // for the snapshot.
  void NoteStatus(const std::string& number, uint32_t stateWord, uint32_t nodeWord,
                  const std::string& text);

  // A node-status report of one row of status table `table` (0, 1, 2 or its name) with the
  // given fields changed. `mask`: "" (the fields given; every field of a new row), "all",
  // "none" (table bit clear), "table" (table bit only) or a comma list of field names or
  // indexes. False with the reason for an unknown table, field or value.
  bool Report(const std::string& number, const std::string& table, int32_t key,
              const Fields& fields, const std::string& mask, Message& out, std::string& error);

 private:
  struct NodeWords {
    uint32_t state = 0;
    uint32_t node = 0;  // without the call commands
    std::string text;
    uint64_t seq = 0;  // order of the node's last message
  };

  // A message 24 whose words are kept for the snapshot.
  Message Status(const std::string& number, uint32_t stateWord, uint32_t nodeWord,
                 uint64_t callEvent, const ZlmSimCall& call, const std::string& text);
  // The messages that start a call, as sent when it started; returns the node word (without
  // the call commands) of the last one.
  uint32_t StartMessages(const std::string& number, const ZlmSimCall& call, Messages& out) const;
  // A report of every status table of the node, every field marked.
  Message FullReport(const std::string& number) const;
  CBaseData* StatusTable(const std::string& number, int tableId);
  Message BuildReport(const std::string& number, int tableId, const std::vector<int>& fields,
                      bool tableChanged);
  uint32_t NodeState(const std::string& number) const;
  void EndOne(const std::string& number, int32_t callId, Messages& out, int& ended,
              int32_t cause = -1);

  std::map<std::string, std::vector<ZlmSimCall>> m_calls;
  std::map<std::string, std::unique_ptr<CDatabaseMsg>> m_status;
  std::map<std::string, NodeWords> m_words;
  std::map<std::string, uint64_t> m_reportSeq;  // order of the node's last report
  uint64_t m_seq = 0;
  int32_t m_nextCallId = 1;
};
