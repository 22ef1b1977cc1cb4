/*
 * Keeps the running calls of the nodes in memory and turns call starts, call ends and table edits
 * into the binary status messages a console reads. The Start methods add calls to m_calls and
 * append their messages to the caller's list; End and EndAll go through EndOne, which removes a
 * call before it reports the loss and then follows the links to its peer or slaves. Report edits
 * one row of a node's status tables and sends it with a mask of changes. Words and reports are
 * numbered from one counter, m_seq, which lets Snapshot merge both kinds.
 */
#include "ServerCalls.h"

#include "messages/CDistributionStatusMsg.h"
#include "messages/CStatusChangeMask.h"
#include "messages/CStatusNetMsg.h"
#include "messages/StatusTables.h"

#include <algorithm>
#include <strings.h>

namespace {

// Reason of a conversation that ended normally (Q.931 normal call clearing).
constexpr int kNormalClearing = 16;

// Base 0 takes decimal, hex and octal: "31", "0x1F" and "037" all give 31. Text left over after
// the digits makes the result false, and stoll throws on empty or overflowing input, which the
// catch turns into false too.
bool ParseInteger(const std::string& text, int64_t& value) {
  try {
    size_t used = 0;
    value = std::stoll(text, &used, 0);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

// Text that parses as a number is settled by the layout lookup alone and is never compared with
// the names. The names match in either case, and -1 means no such table.
int StatusTableIdOf(const std::string& name) {
  int64_t id = -1;
  if (ParseInteger(name, id)) return FindStatusTableLayout(int(id)) ? int(id) : -1;
  static const std::pair<const char*, int> kNames[] = {
      {"conversations", STATUS_TABLE_CONVERSATIONS},
      {"cables", STATUS_TABLE_CABLES},
      {"isdncables", STATUS_TABLE_CABLES},
      {"lines", STATUS_TABLE_LINES},
  };
  for (const auto& [text, tableId] : kNames)
    if (strcasecmp(text, name.c_str()) == 0) return tableId;
  return -1;
}

// Touches no state of CServerCalls, so Snapshot can build old messages again without moving a
// node's place in the order.
CServerCalls::Message Message24(const std::string& number, uint32_t stateWord, uint32_t nodeWord,
                                uint64_t callEvent, uint32_t callType, int32_t callId,
                                const std::string& text) {
  CDistributionStatusMsg status;
  status.nodeNumber = number;
  status.stateWord = stateWord;
  status.nodeWord = nodeWord;
  status.callEvent = callEvent;
  status.callType = callType;
  status.callId = callId;
  status.text = text;
  return status.Build();
}

// A node's status tables as one status message (76), with the changes `mark` flags; the mask
// covers every table the node holds and at least `atLeast` tables.
template <typename Mark>
CServerCalls::Message StatusReport(const std::string& number, CDatabaseMsg& tables, int atLeast,
                                   Mark mark) {
  // Table ids index the mask, so its size follows the highest id and not the number of tables: a
  // node holding tables 0 and 2 with atLeast 1 needs max(1, 1, 3) = 3 entries.
  int count = atLeast;
  for (int t = 0; t < tables.GetTableCount(); ++t)
    count = std::max(count, tables.GetTable(t)->GetTableId() + 1);
  CStatusChangeMask mask;
  mask.SetTableCount(count);
  mark(mask);
  CStatusNetMsg message(mask.GetBits(), &tables, 0, number);
  const uint8_t* built = message.Build();
  // An empty message stands for failure: Report turns it into an error, and Snapshot leaves it
  // out.
  if (built == nullptr) return {};
  return CServerCalls::Message(built, built + message.GetBufferSize());
}

// Bits per second as the Kbps a call's bandwidth event carries.
std::string KbpsText(int32_t bitsPerSecond) { return std::to_string(bitsPerSecond / 1000); }

}  // namespace

CServerCalls::Message CServerCalls::Status(const std::string& number, uint32_t stateWord,
                                           uint32_t nodeWord, uint64_t callEvent,
                                           const ZlmSimCall& call, const std::string& text) {
  NoteStatus(number, stateWord, nodeWord, text);
  return Message24(number, stateWord, nodeWord, callEvent, call.type, call.id, text);
}

void CServerCalls::NoteStatus(const std::string& number, uint32_t stateWord, uint32_t nodeWord,
                              const std::string& text) {
  NodeWords& words = m_words[number];
  // The order moves on for each message, even when both words are zero and the kept ones stay as
  // they were.
  words.seq = ++m_seq;
  // Create and destroy commands belong to one message. Kept in the words, they would be replayed
  // by Snapshot and make or end a call a second time.
  const uint32_t node = nodeWord & ~uint32_t(TEL_CALL_COMMANDS);
  // A console keeps the words only when one of them is set, and the text only while the node
  // follows on.
  if (stateWord == 0 && node == 0) return;
  words.state = stateWord;
  words.node = node;
  words.text = (node & TEL_FOLLOWON_STATE) ? text : std::string();
}

// The pointer leads into m_calls: starting or ending a call of this node can make it stale. EndOne
// removes a node's entry with its last call, so an idle node gives null.
const std::vector<ZlmSimCall>* CServerCalls::CallsOf(const std::string& number) const {
  auto it = m_calls.find(number);
  return it == m_calls.end() ? nullptr : &it->second;
}

// EndOne asks this after it has taken the ended call out, so a node with another call left is
// still reported as talking.
uint32_t CServerCalls::NodeState(const std::string& number) const {
  const std::vector<ZlmSimCall>* calls = CallsOf(number);
  return calls && !calls->empty() ? TEL_STATE_TALKING : TEL_ONHOOK_STATE;
}

int32_t CServerCalls::Start(const std::string& number, uint32_t type, int32_t bandwidth,
                            const std::string& remote, Messages& out) {
  std::vector<ZlmSimCall>& calls = m_calls[number];
  ZlmSimCall call;
  call.id = m_nextCallId++;
  call.type = type;
  call.bandwidth = bandwidth;
  if (type == 1) {
    // The lowest conversation row no running call holds.
    call.convId = 1;
    // With rows 1 and 3 held, 1 is refused and 2 is taken, so rows of ended calls are used again.
    // PBX calls keep convId 0 and never block a row.
    while (std::any_of(calls.begin(), calls.end(),
                       [&](const ZlmSimCall& c) { return c.convId == call.convId; }))
      ++call.convId;
  }
  call.text = remote;
  calls.push_back(call);
  // StartMessages runs first, as an argument, and its result is the word of the last message sent.
  // That is where the console now stands, so that word is kept.
  NoteStatus(number, TEL_STATE_TALKING, StartMessages(number, call, out), {});
  if (type == 1) {
    Message report;
    std::string error;
    // 2: the conversation runs (1 is a call that failed or ended with a reason).
    const Fields fields = {{"F_CONV_STATE", "2"},
                           {"F_CONV_DIRECTION", "1"},
                           {"F_CONV_LAST_DICONNECT_REASON", "0"},
                           {"F_CONV_BANDWIDTH", std::to_string(bandwidth)},
                           {"F_CONV_CALL_TYPE", "1"},
                           {"F_CONV_AUDIO_CODEC_IN", "G.722"},
                           {"F_CONV_AUDIO_CODEC_OUT", "G.722"},
                           {"F_CONV_VIDEO_CODEC_IN", "H.264"},
                           {"F_CONV_VIDEO_CODEC_OUT", "H.264"},
                           {"F_CONV_FPS_IN", "30"},
                           {"F_CONV_FPS_OUT", "30"}};
    // The empty mask marks all fields when the row is new, but just the listed ones when an
    // earlier call left the row behind. The call stands even if no report comes of it.
    if (Report(number, "0", call.convId, fields, "", report, error)) out.push_back(report);
  }
  return call.id;
}

uint32_t CServerCalls::StartMessages(const std::string& number, const ZlmSimCall& call,
                                     Messages& out) const {
  // Each message goes out with its command bits, while the returned word has lost them, ready for
  // NoteStatus and for the comparison in Snapshot.
  auto add = [&](uint32_t nodeWord, uint64_t event, const std::string& text) {
    out.push_back(Message24(number, TEL_STATE_TALKING, nodeWord, event, call.type, call.id, text));
    return nodeWord & ~uint32_t(TEL_CALL_COMMANDS);
  };
  // The master's text gives the session's bandwidth, a slave's names its master.
  if (call.multicast == TEL_MULTICAST_MASTER)
    return add(kConnectedNode | TEL_MULTICAST_MASTER | TEL_CREATE_NEW_CALL, TEL_STATE_TALKING,
               KbpsText(call.bandwidth));
  if (call.multicast == TEL_MULTICAST_SLAVE)
    return add(kConnectedNode | TEL_MULTICAST_SLAVE | TEL_CREATE_NEW_CALL, TEL_STATE_TALKING,
               call.text);
  uint32_t word = add(kConnectedNode | TEL_CREATE_NEW_CALL, TEL_STATE_TALKING, call.text);
  // A call's bandwidth reaches the console only by its bandwidth event, PBX and endpoint
  // calls alike.
  if (call.bandwidth != 0)
    word = add(kConnectedNode, kCallEventBandwidth, KbpsText(call.bandwidth));
  return word;
}

std::pair<int32_t, int32_t> CServerCalls::StartPair(const std::string& caller,
                                                    const std::string& callee, uint32_t type,
                                                    int32_t bandwidth, Messages& out) {
  // Both calls must exist before they can be linked, because each needs the other's id. If the ids
  // are 7 and 8, call 7 gets peerCall 8 and call 8 gets peerCall 7.
  const int32_t first = Start(caller, type, bandwidth, callee, out);
  const int32_t second = Start(callee, type, bandwidth, caller, out);
  auto link = [&](const std::string& number, int32_t id, const std::string& peer, int32_t other) {
    // The call is looked up by id in m_calls, since Start hands back no pointer and a later
    // push_back may move the elements.
    for (ZlmSimCall& call : m_calls[number])
      if (call.id == id) {
        call.peer = peer;
        call.peerCall = other;
      }
  };
  link(caller, first, callee, second);
  link(callee, second, caller, first);
  return {first, second};
}

int32_t CServerCalls::StartMulticast(const std::string& master,
                                     const std::vector<std::string>& slaves, int32_t bandwidth,
                                     Messages& out) {
  ZlmSimCall call;
  call.id = m_nextCallId++;
  call.type = 0;
  call.bandwidth = bandwidth;
  call.multicast = TEL_MULTICAST_MASTER;
  // The master names itself as masterCall, and its slaves get the same id below. With a master
  // call 5 and two slaves, calls 6 and 7 both carry 5, which is how EndOne finds the session's
  // members.
  call.masterCall = call.id;
  m_calls[master].push_back(call);
  NoteStatus(master, TEL_STATE_TALKING, StartMessages(master, call, out), {});
  for (const std::string& slave : slaves) {
    ZlmSimCall joined;
    joined.id = m_nextCallId++;
    joined.type = 0;
    // A slave's bandwidth stays 0, as the session's figure is held by the master's call alone; the
    // slave's first message names the master instead.
    joined.multicast = TEL_MULTICAST_SLAVE;
    joined.masterCall = call.id;
    joined.text = master;
    m_calls[slave].push_back(joined);
    NoteStatus(slave, TEL_STATE_TALKING, StartMessages(slave, joined, out), {});
  }
  return call.id;
}

// Removes one call, reports it, then ends what hangs on it by calling itself. An unknown node or
// call returns without a message or a count, and this stops the recursion: call 7 ends its peer 8,
// which asks for 7 again and finds it gone.
void CServerCalls::EndOne(const std::string& numberRef, int32_t callId, Messages& out, int& ended,
                          int32_t cause) {
  const std::string number = numberRef;  // the map entry may go below
  auto node = m_calls.find(number);
  if (node == m_calls.end()) return;
  auto it = std::find_if(node->second.begin(), node->second.end(),
                         [&](const ZlmSimCall& c) { return c.id == callId; });
  if (it == node->second.end()) return;
  // Copied because the erase destroys the element, while its links and row number are needed to
  // the end of the method.
  const ZlmSimCall call = *it;
  node->second.erase(it);
  // No node may stay in m_calls with an empty list: EndAll takes front() of the first entry
  // without asking.
  if (node->second.empty()) m_calls.erase(node);
  ++ended;

  const uint32_t state = NodeState(number);
  if (call.multicast == TEL_MULTICAST_MASTER) {
    out.push_back(
        Status(number, state, kConnectedNode | TEL_MULTICAST_END | TEL_DESTROY_CALL, 0, call, ""));
    // The session is over: the node is no multicast node any more.
    out.push_back(Status(number, state, kConnectedNode, 0, call, ""));
    // The slaves are gathered before any is ended, since EndOne erases entries of the map this
    // loop walks. Matching masterCall leaves the slaves of other sessions alone.
    std::vector<std::pair<std::string, int32_t>> slaves;
    for (const auto& [slaveNumber, calls] : m_calls)
      for (const ZlmSimCall& c : calls)
        if (c.multicast == TEL_MULTICAST_SLAVE && c.masterCall == call.id)
          slaves.emplace_back(slaveNumber, c.id);
    for (const auto& [slaveNumber, id] : slaves) EndOne(slaveNumber, id, out, ended);
    return;
  }
  out.push_back(Status(number, state, kConnectedNode | TEL_DESTROY_CALL, 0, call, ""));
  // An endpoint call always reports its row, a PBX call only with a cause. Without a cause the row
  // gets state 0 and reason 16; with cause 17 it gets state 1 and reason 17. A cause of 0 counts
  // as given.
  if (call.type == 1 || cause >= 0) {
    Message report;
    std::string error;
    // A PBX call has no conversation row of its own: its cause goes to the first.
    const Fields fields = {
        {"F_CONV_STATE", cause >= 0 ? "1" : "0"},
        {"F_CONV_LAST_DICONNECT_REASON", std::to_string(cause >= 0 ? cause : kNormalClearing)},
        {"F_CONV_BANDWIDTH", "0"}};
    if (Report(number, "0", call.type == 1 ? call.convId : 1, fields, "", report, error))
      out.push_back(report);
  }
  if (!call.peer.empty()) EndOne(call.peer, call.peerCall, out, ended, cause);
}

int CServerCalls::End(const std::string& number, int32_t callId, Messages& out, int32_t cause) {
  const std::vector<ZlmSimCall>* calls = CallsOf(number);
  if (calls == nullptr) return 0;
  // The ids are collected first because EndOne erases from the very list `calls` points to and may
  // remove it altogether. A call already ended as the peer of an earlier one is not found again
  // and is counted once.
  std::vector<int32_t> ids;
  for (const ZlmSimCall& c : *calls)
    if (callId == -1 || c.id == callId) ids.push_back(c.id);
  int ended = 0;
  for (int32_t id : ids) EndOne(number, id, out, ended, cause);
  return ended;
}

int CServerCalls::EndAll(Messages& out) {
  int ended = 0;
  // Each pass removes at least the front call, so the loop comes to an end; peers and slaves go
  // along with it and shorten the work.
  while (!m_calls.empty()) {
    const std::string number = m_calls.begin()->first;
    EndOne(number, m_calls.begin()->second.front().id, out, ended);
  }
  return ended;
}

// The node's message and the table in it are made on first use. The new table is released into the
// message, which owns it from then on; null means no table could be had for that id.
CBaseData* CServerCalls::StatusTable(const std::string& number, int tableId) {
  std::unique_ptr<CDatabaseMsg>& tables = m_status[number];
  if (!tables) tables = std::make_unique<CDatabaseMsg>();
  if (CBaseData* table = tables->FindTableById(int16_t(tableId))) return table;
  std::unique_ptr<CBaseData> table = NewStatusTable(tableId);
  return table ? tables->AddTable(table.release()) : nullptr;
}

bool CServerCalls::Report(const std::string& number, const std::string& tableName, int32_t key,
                          const Fields& fields, const std::string& mask, Message& out,
                          std::string& error) {
  const int tableId = StatusTableIdOf(tableName);
  const StatusTableLayout* layout = FindStatusTableLayout(tableId);
  if (layout == nullptr) {
    error = "no status table " + tableName + " (conversations, cables, lines or 0 to 2)";
    return false;
  }
  // Every field and value is checked before the row changes.
  struct Value {
    int index;
    int64_t number;
    std::string text;
  };
  std::vector<Value> values;
  for (const auto& [name, text] : fields) {
    int index = -1;
    // The search starts at 1 because field 0 is the row's key, which comes from `key`. Naming it
    // among the fields is refused as unknown.
    for (int f = 1; f < layout->fieldCount; ++f)
      if (name == layout->fields[f].name) index = f;
    if (index < 0) {
      error = "no field " + name + " in " + layout->tableName;
      return false;
    }
    Value value{index, 0, text};
    if (layout->fields[index].kind != StatusFieldKind::Text && !ParseInteger(text, value.number)) {
      error = "not a number: " + name + "=" + text;
      return false;
    }
    values.push_back(value);
  }
  std::vector<int> changed;
  bool tableChanged = true;
  if (mask == "all") {
    for (int f = 0; f < layout->fieldCount; ++f) changed.push_back(f);
  } else if (mask == "none") {
    tableChanged = false;
  } else if (mask != "table" && !mask.empty()) {
    size_t at = 0;
    // `at` passes the end only after the last item: for "1,3" the items start at 0 and 2, then
    // `at` is 4 and the loop stops. A trailing comma leaves an empty item, which is refused.
    while (at <= mask.size()) {
      size_t end = mask.find(',', at);
      if (end == std::string::npos) end = mask.size();
      const std::string item = mask.substr(at, end - at);
      int64_t index = -1;
      if (!ParseInteger(item, index))
        for (int f = 0; f < layout->fieldCount; ++f)
          if (item == layout->fields[f].name) index = f;
      if (index < 0 || index >= layout->fieldCount) {
        error = "no field " + item + " in " + layout->tableName;
        return false;
      }
      changed.push_back(int(index));
      at = end + 1;
    }
  }

  CBaseData* table = StatusTable(number, tableId);
  if (table == nullptr) {
    error = "status table not built";
    return false;
  }
  int row = table->FindIndexByKey(&key);
  const bool added = row < 0;
  if (added) {
    if (table->AddRecord() == nullptr) {
      error = "status table full";
      return false;
    }
    // The key field is filled before the keys are built, so that the next report for this key
    // finds the row and does not add another.
    table->SetLong(layout->fields[0].name, key);
    table->BuildKeys(true);
    row = table->GetCursor();
  }
  table->SetCursor(row);
  for (const Value& v : values) {
    const StatusFieldLayout& f = layout->fields[v.index];
    switch (f.kind) {
      case StatusFieldKind::UnsignedByte:
        table->SetByte(f.name, uint8_t(v.number));
        break;
      case StatusFieldKind::Short:
        table->SetShort(f.name, int16_t(v.number));
        break;
      case StatusFieldKind::Long:
        table->SetLong(f.name, int32_t(v.number));
        break;
      case StatusFieldKind::Text:
        table->SetText(f.name, v.text);
        break;
    }
  }
  // Marks are per table and field, not per row. A new row marks all fields because the console has
  // seen none of its values.
  if (mask.empty()) {
    if (added)
      for (int f = 0; f < layout->fieldCount; ++f) changed.push_back(f);
    else
      for (const Value& v : values) changed.push_back(v.index);
  }
  out = BuildReport(number, tableId, changed, tableChanged);
  if (out.empty()) {
    error = "report not built";
    return false;
  }
  return true;
}

CServerCalls::Message CServerCalls::BuildReport(const std::string& number, int tableId,
                                                const std::vector<int>& fields, bool tableChanged) {
  // Only the latest report counts for the order, since a later one holds all tables again. The
  // node must already have an entry in m_status, which StatusTable makes; at() throws otherwise.
  m_reportSeq[number] = ++m_seq;
  return StatusReport(number, *m_status.at(number), tableId + 1, [&](CStatusChangeMask& mask) {
    mask.SetTableChanged(tableId, tableChanged);
    for (int f : fields) mask.SetFieldChanged(tableId, f, true);
  });
}

CServerCalls::Message CServerCalls::FullReport(const std::string& number) const {
  auto it = m_status.find(number);
  if (it == m_status.end() || it->second->GetTableCount() == 0) return {};
  CDatabaseMsg& tables = *it->second;
  return StatusReport(number, tables, 0, [&](CStatusChangeMask& mask) {
    for (int t = 0; t < tables.GetTableCount(); ++t) {
      const int id = tables.GetTable(t)->GetTableId();
      mask.SetTableChanged(id, true);
      // A table without a known layout is still marked as changed, but without field marks.
      if (const StatusTableLayout* layout = FindStatusTableLayout(id))
        for (int f = 0; f < layout->fieldCount; ++f) mask.SetFieldChanged(id, f, true);
    }
  });
}

CServerCalls::Messages CServerCalls::Snapshot() const {
  // Each node's words and its report, in the order they were last sent: a node that shares
  // its mirror with others leaves it as the latest of them did.
  struct Entry {
    uint64_t seq;
    const std::string* number;
    bool report;
  };
  // The entries point at keys of the two maps, which nothing changes during this const method.
  std::vector<Entry> entries;
  for (const auto& [number, words] : m_words) entries.push_back({words.seq, &number, false});
  for (const auto& [number, seq] : m_reportSeq) entries.push_back({seq, &number, true});
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
  Messages out;
  for (const Entry& entry : entries) {
    const std::string& number = *entry.number;
    if (entry.report) {
      Message report = FullReport(number);
      if (!report.empty()) out.push_back(std::move(report));
      continue;
    }
    const NodeWords& words = m_words.at(number);
    uint32_t state = 0, node = 0;
    // The calls are replayed in the order they were started. `state` and `node` then hold what the
    // last one leaves on the console, or 0 if none runs.
    if (const std::vector<ZlmSimCall>* calls = CallsOf(number)) {
      for (const ZlmSimCall& call : *calls) {
        node = StartMessages(number, call, out);
        state = TEL_STATE_TALKING;
      }
    }
    // Its last words, unless the calls left it there already.
    if ((words.state != 0 || words.node != 0) &&
        (words.state != state || words.node != node || !words.text.empty())) {
      // Reached, for one, by a node whose calls have all ended: nothing was replayed, so its last
      // words are still owed. They belong to no call, hence call id 0 and event 0. A plain running
      // call has left the same words and needs no extra message.
      ZlmSimCall none;
      out.push_back(Message24(number, words.state, words.node, 0, none.type, 0, words.text));
    }
  }
  return out;
}
