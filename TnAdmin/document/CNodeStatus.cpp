/*
 * Keeps the live status of one node, fed by two kinds of message. Distribution status messages
 * change the state words and the two call lists step by step, while running bandwidth and talking
 * totals follow each change to the PBX calls. Endpoint reports bring tables: the first is stored
 * whole, and later ones are merged row by row as their change mask directs. Each message starts
 * the change flags afresh, so they describe the latest message and must be read before the next
 * one is applied. The functions at the end turn state words into trace text and login text ids.
 */
#include "CNodeStatus.h"

#include "trace/DebugTrace.h"
#include "link/MsgHeader.h"
#include "messages/StatusTables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// Shared by the trace macro and by the early exit in TraceChangedFields, so that the two agree on
// when field traces are wanted.
constexpr unsigned kLevel = DBG_TRACE5;
#define MON_TRACE(...) dbg_PrintModule(TRC_MONITORING, kLevel, __VA_ARGS__)

// Two overlapping groups. A master or slave has the bandwidth of its PBX calls forced to 0; a
// slave or an ended multicast has the node totals forced to 0. A slave therefore falls under both
// rules.
constexpr uint32_t kMulticastMember = TEL_MULTICAST_MASTER | TEL_MULTICAST_SLAVE;
constexpr uint32_t kMulticastOff = TEL_MULTICAST_SLAVE | TEL_MULTICAST_END;

// Reads the leading number and ignores what follows it: "384" gives 384, and an empty or
// non-numeric text gives 0.
int32_t DecimalValue(const std::string& text) {
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

bool IsTalking(const CCallStatus& call) { return (call.state & TEL_STATE_TALKING) != 0; }

// Searches from the back, so if an id occurs twice the entry added later is found.
int IndexOf(const std::vector<CCallStatus>& calls, int32_t callId) {
  for (int i = static_cast<int>(calls.size()) - 1; i >= 0; --i)
    if (calls[i].callId == callId) return i;
  return -1;
}

// The result is a separate message object, so two statuses never own the same one; a null source
// stays null.
std::unique_ptr<CDatabaseMsg> CopyOfTables(const CDatabaseMsg* source) {
  if (source == nullptr) return nullptr;
  auto copy = std::make_unique<CDatabaseMsg>();
  copy->CopyConstruct(*source);
  return copy;
}

// The key entry of a record, assembled from its key fields.
std::vector<uint8_t> KeyOf(const CBaseData& table, const uint8_t* record) {
  // The fields are joined in the order GetKeyFields lists them, at their stored widths: a 4-byte
  // field and a 2-byte field give a 6-byte key. A key name the table has no field for adds
  // nothing.
  std::vector<uint8_t> key;
  for (const std::string& name : table.GetKeyFields()) {
    const int index = table.GetFieldIndex(name.c_str());
    if (index < 0) continue;
    const uint8_t* at = record + table.GetFieldOffset(index);
    key.insert(key.end(), at, at + table.GetFieldSizeByIndex(index));
  }
  return key;
}

}  // namespace

CNodeStatus::CNodeStatus() = default;

CNodeStatus::CNodeStatus(const CNodeStatus& other) { *this = other; }

CNodeStatus::~CNodeStatus() = default;

CNodeStatus& CNodeStatus::operator=(const CNodeStatus& other) {
  // Needed because the owned objects are replaced below: on self-assignment the mask would be
  // destroyed before it could be copied.
  if (&other == this) return *this;
  m_stateWord = other.m_stateWord;
  m_nodeWord = other.m_nodeWord;
  m_text = other.m_text;
  m_pbxCalls = other.m_pbxCalls;
  m_endpointCalls = other.m_endpointCalls;
  m_changeFlags = other.m_changeFlags;
  m_lastCallId = other.m_lastCallId;
  m_pbxBandwidth = other.m_pbxBandwidth;
  m_talkingBandwidth = other.m_talkingBandwidth;
  m_talkingCalls = other.m_talkingCalls;
  // Dropped first, so that a source without a mask leaves this object without one too.
  m_mask.reset();
  if (other.m_mask) {
    m_mask = std::make_unique<CStatusChangeMask>();
    m_mask->Assign(*other.m_mask->GetBits());
  }
  m_lastReport = CopyOfTables(other.m_lastReport.get());
  m_statusTables = CopyOfTables(other.m_statusTables.get());
  return *this;
}

// ---------------------------------------------------------------------------------------
// Distribution status (message 24)

bool CNodeStatus::ApplyDistributionStatus(const uint8_t* message, size_t available) {
  CDistributionStatusMsg parsed;
  // Parsing goes into a local object, so a refused message leaves the status and its change flags
  // as they were.
  if (!parsed.Parse(message, available)) {
    dbg_PrintModule(TRC_MONITORING, DBG_ERROR, "Malformed distribution status message refused\n");
    return false;
  }
  ApplyDistributionStatus(parsed);
  return true;
}

// Works in a fixed order: node words, clean-up after a disconnect, call commands, the call event,
// then the multicast totals. Later steps rely on earlier ones, since the event looks up the call
// id the commands have just set and the multicast rules test the node word just stored.
void CNodeStatus::ApplyDistributionStatus(const CDistributionStatusMsg& m) {
  m_changeFlags = 0;
  MON_TRACE("=======================================\n");
  MON_TRACE("Node %s: DISTRIBUTION_STATUS_MESSAGE\n", m.nodeNumber.c_str());
  const long callId = m.callId;

  if (m.stateWord != 0 || m.nodeWord != 0) {
    // Call commands are one-time orders and not part of the node's state. They are masked off
    // here, so a message that carries nothing else leaves the stored words alone.
    const uint32_t w = m.nodeWord & ~uint32_t(TEL_CALL_COMMANDS);
    if (m.stateWord != 0 || w != 0) {
      MON_TRACE("Node status changed to %s\n", NodeStateText(m.stateWord, w));
      // Compared before the assignment below, while the old words are still there. A repeated
      // status is only traced: it is stored again and still raises the change flag.
      if (m.stateWord == m_stateWord && w == m_nodeWord)
        MON_TRACE("Received unnecessary node status message for status %s\n",
                  NodeStateText(m.stateWord, w));
      m_stateWord = m.stateWord;
      m_nodeWord = w;
      m_changeFlags |= NODE_CHANGED_STATE;
    }
    // The text is kept only when the message itself has the follow-on bit; otherwise an earlier
    // text is emptied.
    m_text = (m.nodeWord & TEL_FOLLOWON_STATE) ? m.text : std::string();
    // The report data and the endpoint calls go together. With the tables gone, the next endpoint
    // report counts as a first one and is stored whole instead of being merged into old rows.
    if (!(m.nodeWord & TEL_DATA_CONNECT_STATE) && m_statusTables) {
      m_mask.reset();
      m_statusTables.reset();
      m_lastReport.reset();
      m_endpointCalls.clear();
    }
    // The totals are kept by adding and subtracting, so they must be zeroed along with the list or
    // they would count calls that no longer exist. This comes before the call commands, so a call
    // created by the same message joins an empty list.
    if ((m.nodeWord & TEL_NODE_DISCONNECT_STATE) && !m_pbxCalls.empty()) {
      m_pbxCalls.clear();
      m_pbxBandwidth = 0;
      m_talkingBandwidth = 0;
      m_talkingCalls = 0;
    }
    if (m.nodeWord & TEL_CALL_COMMANDS) {
      MON_TRACE("Call %ld: %s\n", callId, NodeStateText(0, m.nodeWord & TEL_CALL_COMMANDS));
      if (m.nodeWord & TEL_CREATE_NEW_CALL) {
        CreateCall(m);
      } else if (m.nodeWord & TEL_SET_CALL_ID) {
        CCallStatus* call = nullptr;
        // The call is sought by its old id, PBX calls first, and takes the new one in place,
        // keeping its state and bandwidth. An unknown old id changes nothing.
        int i = IndexOfPBXCall(m.oldCallId);
        if (i >= 0) {
          call = &m_pbxCalls[i];
        } else if ((i = IndexOfEndpointCall(m.oldCallId)) >= 0) {
          call = &m_endpointCalls[i];
        }
        if (call != nullptr) {
          MON_TRACE("Changing call ID %ld to %ld\n", long(m.oldCallId), callId);
          call->callId = m.callId;
        }
      } else {
        DestroyCall(m.callId);
      }
    }
  }

  // A call just created has already taken this event in CreateCall, and applying it again would
  // repeat the work. If the create command met an existing id, the flag is not set and the event
  // updates that call here.
  if (m.callEvent != 0 && !(m_changeFlags & NODE_CALL_ADDED)) {
    int i = IndexOfPBXCall(m.callId);
    const bool pbx = i >= 0;
    if (!pbx) i = IndexOfEndpointCall(m.callId);
    if (i >= 0) {
      CCallStatus& call = pbx ? m_pbxCalls[i] : m_endpointCalls[i];
      // Both values must be saved before UpdateCall overwrites them, as the totals below are
      // adjusted by the difference.
      const bool wasTalking = IsTalking(call);
      const int32_t oldBandwidth = call.bandwidth;
      UpdateCall(call, m);
      m_lastCallId = m.callId;
      m_changeFlags |= NODE_CALL_UPDATED;
      if (pbx) {
        // Has to follow UpdateCall, which may just have stored a bandwidth, and precede the sums,
        // which must see the 0.
        if (m_nodeWord & kMulticastMember) {
          MON_TRACE("Manually setting multicast call bandwidth to 0\n");
          call.bandwidth = 0;
        }
        const bool talking = IsTalking(call);
        // A call that goes on talking adds its difference: from 64 to 128 the talking total grows
        // by 64. One that stops takes out its old bandwidth, the amount the total held, even if
        // the multicast rule has just set the new one to 0. One that starts adds its new bandwidth
        // and raises the count.
        if (wasTalking && talking) {
          m_talkingBandwidth += call.bandwidth - oldBandwidth;
        } else if (wasTalking) {
          m_talkingBandwidth -= oldBandwidth;
          --m_talkingCalls;
        } else if (talking) {
          m_talkingBandwidth += call.bandwidth;
          ++m_talkingCalls;
        }
        // This total covers PBX calls whether they talk or not, so the difference is added in
        // every case. Endpoint calls never enter it.
        m_pbxBandwidth += call.bandwidth - oldBandwidth;
      }
    }
  }

  // The calls of a master count as 0, so its total is taken from the message text: "384" sets both
  // totals to 384. Once the total is not 0, later texts are ignored here.
  if ((m_nodeWord & TEL_MULTICAST_MASTER) && m_pbxBandwidth == 0) {
    m_pbxBandwidth = m_talkingBandwidth = DecimalValue(m.text);
    m_changeFlags |= NODE_CHANGED_MULTICAST_BANDWIDTH;
  }
  // Placed last so that it wins over the master rule: a node word with both the master and the end
  // bit finishes with totals of 0.
  if (m_nodeWord & kMulticastOff) {
    m_pbxBandwidth = m_talkingBandwidth = 0;
    m_changeFlags |= NODE_CHANGED_MULTICAST_BANDWIDTH;
  }
}

void CNodeStatus::CreateCall(const CDistributionStatusMsg& m) {
  const long callId = m.callId;
  // Ids are checked against both lists, so one id cannot be added as a PBX call and as an endpoint
  // call. A duplicate leaves NODE_CALL_ADDED unset, which lets the caller apply the event to the
  // existing call.
  if (IndexOfPBXCall(m.callId) >= 0 || IndexOfEndpointCall(m.callId) >= 0) {
    MON_TRACE("Call %ld already exists and wasn't added\n", callId);
    return;
  }
  MON_TRACE("Call ID %ld not found\n", callId);
  CCallStatus call;
  call.callId = m.callId;
  call.callType = m.callType;
  MON_TRACE("Adding call ID %ld, Type %ld\n", callId, long(m.callType));
  // The event is applied before the call is stored, so its first state and bandwidth are already
  // in when the totals are raised. UpdateCall also clears the call's change flags, so the
  // bandwidth flag below has to be set after it.
  if (m.callEvent != 0) UpdateCall(call, m);
  m_lastCallId = m.callId;
  m_changeFlags |= NODE_CALL_ADDED;
  if (call.callType == CALL_TYPE_PBX) {
    if (m_nodeWord & kMulticastMember) {
      MON_TRACE("Manually setting multicast call bandwidth to 0\n");
      call.bandwidth = 0;
      MON_TRACE("Call %ld bandwidth changed to %ld\n", callId, 0L);
      call.changeFlags |= CALL_CHANGED_BANDWIDTH;
    }
    m_pbxCalls.push_back(call);
    m_pbxBandwidth += call.bandwidth;
    // True when the creating event already put the call into the talking state; it must then be
    // counted, because DestroyCall and later updates subtract it again.
    if (IsTalking(call)) {
      m_talkingBandwidth += call.bandwidth;
      ++m_talkingCalls;
    }
  } else if (call.callType == CALL_TYPE_ENDPOINT) {
    m_endpointCalls.push_back(call);
  }
}

void CNodeStatus::DestroyCall(int32_t callId) {
  int i = IndexOfPBXCall(callId);
  if (i >= 0) {
    // A reference into the list, valid only until the erase below, so the totals are reduced
    // first.
    const CCallStatus& call = m_pbxCalls[i];
    m_pbxBandwidth -= call.bandwidth;
    if (IsTalking(call)) {
      m_talkingBandwidth -= call.bandwidth;
      --m_talkingCalls;
    }
    m_pbxCalls.erase(m_pbxCalls.begin() + i);
    m_lastCallId = callId;
    m_changeFlags |= NODE_CALL_REMOVED;
    return;
  }
  // Reached only when no PBX call has the id. Endpoint calls are in no total, so removing the
  // entry is enough. An id found in neither list changes nothing and raises no flag.
  i = IndexOfEndpointCall(callId);
  if (i >= 0) {
    m_endpointCalls.erase(m_endpointCalls.begin() + i);
    m_lastCallId = callId;
    m_changeFlags |= NODE_CALL_REMOVED;
  }
}

// The event is either one of four marker values, which say what the text holds, or else a 64-bit
// call state. The markers are compared as whole values and come first, since anything left over is
// stored as a state. A value equal to the old one is traced as unnecessary but still stored and
// flagged.
void CNodeStatus::UpdateCall(CCallStatus& call, const CDistributionStatusMsg& m) {
  const long id = call.callId;
  // The flags describe the latest event only, so those of the previous one are dropped.
  call.changeFlags = 0;
  const char* text = m.text.c_str();
  if (m.callEvent == kCallEventBandwidth) {
    const int32_t bandwidth = DecimalValue(m.text);
    MON_TRACE("Call %ld bandwidth changed to %ld\n", id, long(bandwidth));
    if (bandwidth == call.bandwidth) MON_TRACE("Call %ld: unnecessary bandwidth message\n", id);
    call.bandwidth = bandwidth;
    call.changeFlags |= CALL_CHANGED_BANDWIDTH;
  } else if (m.callEvent == kCallEventAudioCodec) {
    MON_TRACE("Call %ld audio codec changed to %s\n", id, text);
    if (call.audioCodec == m.text) MON_TRACE("Call %ld: unnecessary audio codec message\n", id);
    call.audioCodec = m.text;
    call.changeFlags |= CALL_CHANGED_AUDIO_CODEC;
  } else if (m.callEvent == kCallEventVideoCodec) {
    MON_TRACE("Call %ld video codec changed to %s\n", id, text);
    if (call.videoCodec == m.text) MON_TRACE("Call %ld: unnecessary video codec message\n", id);
    call.videoCodec = m.text;
    call.changeFlags |= CALL_CHANGED_VIDEO_CODEC;
  } else if (m.callEvent == kCallEventVideoCodec2) {
    MON_TRACE("Call %ld video codec2 changed to %s\n", id, text);
    if (call.videoCodec2 == m.text) MON_TRACE("Call %ld: unnecessary video codec2 message\n", id);
    call.videoCodec2 = m.text;
    call.changeFlags |= CALL_CHANGED_VIDEO_CODEC2;
  } else {
    // The event is split into two words: 0x100000400 gives state 0x400 and second state 1. Both
    // are replaced, not ORed, so bits missing from the event are cleared.
    const uint32_t low = uint32_t(m.callEvent);
    const uint32_t high = uint32_t(m.callEvent >> 32);
    MON_TRACE("Call %ld status changed to %s\n", id, NodeStateText(low, high));
    if (low == call.state && high == call.secondState)
      MON_TRACE("Call %ld: unnecessary status message %s\n", id, NodeStateText(low, high));
    call.state = low;
    call.secondState = high;
    call.changeFlags |= CALL_CHANGED_STATE;
    call.controlText = m.text;
    MON_TRACE("Control basic_string<TCHAR> for call %ld is \"%s\"\n", id, text);
  }
}

// ---------------------------------------------------------------------------------------
// Calls

int CNodeStatus::IndexOfPBXCall(int32_t callId) const {
  const int i = IndexOf(m_pbxCalls, callId);
  if (i < 0) MON_TRACE("Call ID %ld not found in PBX calls\n", long(callId));
  return i;
}

int CNodeStatus::IndexOfEndpointCall(int32_t callId) const {
  const int i = IndexOf(m_endpointCalls, callId);
  if (i < 0) MON_TRACE("Call ID %ld not found in endpoint calls\n", long(callId));
  return i;
}

// The pointer leads into one of the call lists, so it must not be kept across a message that may
// add or remove calls.
CCallStatus* CNodeStatus::FindCall(int32_t callId) {
  int i = IndexOfPBXCall(callId);
  if (i >= 0) return &m_pbxCalls[i];
  i = IndexOfEndpointCall(callId);
  return i >= 0 ? &m_endpointCalls[i] : nullptr;
}

// Looks the id up anew each time instead of keeping a pointer that a list change would invalidate.
// DestroyCall records its id as well, so after a removal the search can come back null.
CCallStatus* CNodeStatus::FindCurrentCall() { return FindCall(m_lastCallId); }

// ---------------------------------------------------------------------------------------
// Node-status report (message 76)

void CNodeStatus::ApplyEndpointStatusReport(const CStatusNetMsg& message) {
  // Assigned rather than ORed, which also drops the flags of the message before.
  m_changeFlags = NODE_STATUS_REPORT;
  if (!m_mask) m_mask = std::make_unique<CStatusChangeMask>();
  // A report without a mask gets an empty bit array, so the bits of an earlier report are not
  // applied to this one.
  m_mask->Assign(message.GetMask() ? *message.GetMask() : CBitArray());
  if (!m_lastReport) m_lastReport = std::make_unique<CDatabaseMsg>();
  // The object is reused from report to report, so it must be emptied before the new tables are
  // copied in.
  m_lastReport->RemoveAll();
  if (message.GetTables()) m_lastReport->CopyConstruct(*message.GetTables());
  MON_TRACE("=======================================\n");
  MON_TRACE("Node %s: ENDPOINT_STATUS_REPORT_MSG\n", message.GetNodeName().c_str());

  // With nothing to merge into, the first report becomes the stored state whole and its mask is
  // not consulted.
  if (!m_statusTables) {
    m_statusTables = std::make_unique<CDatabaseMsg>();
    if (message.GetTables()) m_statusTables->CopyConstruct(*message.GetTables());
    MON_TRACE("First ISDN status message - alloc & copy binder\n");
    return;
  }
  for (int t = 0; t < m_lastReport->GetTableCount(); ++t) {
    CBaseData* received = m_lastReport->GetTable(t);
    const int16_t id = received->GetTableId();
    // Tables the mask does not mark as changed are left as stored, even if the report contains
    // them.
    if (!m_mask->IsTableChanged(id)) continue;
    if (CBaseData* stored = m_statusTables->FindTableById(id)) {
      MergeReportTable(*received, *stored);
    } else {
      MON_TRACE("Adding %s set with %ld records:\n", received->GetTableName(),
                long(received->GetRecordCount()));
      m_statusTables->AddTableCopy(received);
    }
  }
}

void CNodeStatus::MergeReportTable(CBaseData& received, CBaseData& stored) {
  // Rows are compared and copied as raw bytes, and the key is passed without a length. Both
  // lengths must therefore agree before any row is touched; otherwise the whole table is skipped.
  if (received.GetRecordLength() != stored.GetRecordLength() ||
      received.GetKeyLength() != stored.GetKeyLength()) {
    dbg_PrintModule(TRC_MONITORING, DBG_ERROR, "Status table %s: rows of another layout ignored\n",
                    received.GetTableName());
    return;
  }
  const int16_t id = received.GetTableId();
  // Rows are added or updated, never removed: a stored row that the report does not mention stays
  // as it is.
  for (int r = 0; r < received.GetRecordCount(); ++r) {
    const uint8_t* record = received.GetRecord(r);
    const std::vector<uint8_t> key = KeyOf(received, record);
    int row = stored.FindIndexByKey(key.data());
    if (row < 0) {
      if (stored.AddRecord(record, nullptr) == nullptr) continue;
      // The trace needs the row's index, and the new record is taken to be the last one.
      row = stored.GetRecordCount() - 1;
      MON_TRACE("New %s record:\n", stored.GetTableName());
    } else if (stored.IsRecordEqual(row, record)) {
      continue;
    } else {
      stored.UpdateRecordByKey(record, key.data());
      MON_TRACE("Updated %s record\n", stored.GetTableName());
    }
    TraceChangedFields(id, stored, row);
  }
}

void CNodeStatus::TraceChangedFields(int tableId, const CBaseData& table, int row) const {
  const StatusTableLayout* layout = FindStatusTableLayout(tableId);
  // Only traces are produced here, so the row is not decoded when nobody would see them. The mask
  // is used below without a null test; ApplyEndpointStatusReport creates it before merging.
  if (layout == nullptr || !dbg_IsEnabled(TRC_MONITORING, kLevel)) return;
  const uint8_t* record = table.GetRecord(row);
  const uint32_t length = table.GetRecordLength();
  // The heading below reads four bytes as the key.
  if (length < 4) return;
  MON_TRACE("Changes for record with key %ld:\n", long(ReadWire<int32_t>(record)));
  // Starts at 1, so field 0 gets no line of its own. A field is shown if the mask marks it and it
  // begins inside the record.
  for (int f = 1; f < layout->fieldCount; ++f) {
    const StatusFieldLayout& field = layout->fields[f];
    if (!m_mask->IsFieldChanged(tableId, f) || field.offset >= length) continue;
    const uint8_t* at = record + field.offset;
    // The bytes left from the field to the end of the record. With a length of 20 and an offset of
    // 18 there are 2: a Short is printed, a Long is left out.
    const size_t room = length - field.offset;
    switch (field.kind) {
      case StatusFieldKind::UnsignedByte:
        MON_TRACE("\t%s=%d\n", field.name, int(*at));
        break;
      case StatusFieldKind::Short:
        if (room >= 2) MON_TRACE("\t%s=%d\n", field.name, int(ReadWire<int16_t>(at)));
        break;
      case StatusFieldKind::Long:
        if (room >= 4) MON_TRACE("\t%s=%ld\n", field.name, long(ReadWire<int32_t>(at)));
        break;
      case StatusFieldKind::Text: {
        // Cut to what the record still holds, so a text field that runs past its end is not read
        // beyond it.
        const size_t size = std::min<size_t>(field.size, room);
        const std::string text(reinterpret_cast<const char*>(at), FieldTextLength(at, size));
        MON_TRACE("\t%s=%s\n", field.name, text.c_str());
        break;
      }
    }
  }
}

// Scans the stored tables in row order and returns the first match, or null if there is no report
// yet, no such table or no such field. The pointer leads into the stored table, so use it before
// another message changes or drops the tables.
const uint8_t* CNodeStatus::FindStatusRow(int16_t tableId, const char* keyField, int32_t value) {
  if (!m_statusTables) return nullptr;
  CBaseData* table = m_statusTables->FindTableById(tableId);
  if (table == nullptr) return nullptr;
  const int index = table->GetFieldIndex(keyField);
  // Values are read as 32-bit integers, so a field of any other width is refused.
  if (index < 0 || table->GetFieldSizeByIndex(index) != 4) return nullptr;
  const uint32_t offset = table->GetFieldOffset(index);
  for (int r = 0; r < table->GetRecordCount(); ++r) {
    const uint8_t* record = table->GetRecord(r);
    if (ReadWire<int32_t>(record + offset) == value) return record;
  }
  return nullptr;
}

const uint8_t* CNodeStatus::FindConversation(int32_t convId) {
  return FindStatusRow(STATUS_TABLE_CONVERSATIONS, "ConvID", convId);
}
const uint8_t* CNodeStatus::FindBRILine(int32_t briId) {
  return FindStatusRow(STATUS_TABLE_CABLES, "BRI_ID", briId);
}
const uint8_t* CNodeStatus::FindLine(int32_t lineId) {
  return FindStatusRow(STATUS_TABLE_LINES, "LineID", lineId);
}

// ---------------------------------------------------------------------------------------
// Texts

const char* NodeStateText(uint32_t stateWord, uint32_t nodeWord) {
  // The flag picks the word to test, because the same bit means different things in each: 0x4 is
  // TEL_DND_STATE in the node word and TEL_DIALING_STATE in the state word.
  struct Bit {
    bool node;
    uint32_t bit;
    const char* name;
  };
  // The order here is the order of the names in the text, and a set bit without an entry is left
  // out.
  static const Bit kBits[] = {
      {true, 0x1, "TEL_NODE_CONNECT_STATE"},
      {true, 0x2, "TEL_NODE_DISCONNECT_STATE"},
      {true, 0x40000, "TEL_DATA_CONNECT_STATE"},
      {true, 0x80000, "TEL_DATA_DISCONNECT_STATE"},
      {true, 0x4, "TEL_DND_STATE"},
      {true, 0x80, "TEL_FOLLOWON_STATE"},
      {true, 0x100, "TEL_CREATE_NEW_CALL"},
      {true, 0x200, "TEL_SET_CALL_ID"},
      {true, 0x400, "TEL_DESTROY_CALL"},
      {false, 0x1, "TEL_ONHOOK_STATE"},
      {false, 0x2, "TEL_OFFHOOK_STATE"},
      {false, 0x4, "TEL_DIALING_STATE"},
      {false, 0x80, "TEL_RINGING_STATE"},
      {false, 0x100, "TEL_CAMP_STATE"},
      {false, 0x200, "TEL_INHOLD_STATE"},
      {false, 0x400, "TEL_STATE_TALKING"},
      {false, 0x8000, "TEL_WAIT_IDLE_STATE"},
      {false, 0x10000, "TEL_WAIT_QOS_STATE"},
      {false, 0x20000, "TEL_WAIT_OLC_STATE"},
      {false, 0x40000, "TEL_SET_BW_EVENT"},
      {false, 0x800000, "TEL_WAIT_CLOSE_CHANNELS"},
      {false, 0x1000000, "TEL_ORIGIN_WAIT_TRAN_END"},
      {false, 0x2000000, "TEL_DEST_WAIT_TRAN_END"},
      {false, 0x4000000, "TEL_SET_AUDIO_CODEC"},
      {false, 0x80000000, "TEL_SET_VIDEO_CODEC"},
      {true, 0x8000, "TEL_MULTICAST_MASTER"},
      {true, 0x10000, "TEL_MULTICAST_SLAVE"},
      {true, 0x20000, "TEL_MULTICAST_END"},
      {true, 0x800000, "TEL_MULTICAST_FLOOR"},
  };
  // One buffer, overwritten by the next call (per thread, so that a worker never
  // overwrites the GUI thread's text).
  thread_local std::string text;
  text.clear();
  for (const Bit& b : kBits) {
    if (((b.node ? nodeWord : stateWord) & b.bit) == 0) continue;
    // State word 0x400 with node word 0x1 gives "TEL_NODE_CONNECT_STATE | TEL_STATE_TALKING". With
    // no known bit set the text is empty.
    if (!text.empty()) text += " | ";
    text += b.name;
  }
  return text.c_str();
}

unsigned GetLoginStateTextId(bool a, bool b, uint32_t nodeWord) {
  static const unsigned kTextIds[64] = {
      0,    0,    1150, 1150, 1151, 1151, 0,    0,     // 0
      1150, 1150, 1150, 1150, 1151, 1150, 0,    0,     // 1
      1151, 1151, 1188, 1151, 1151, 1151, 1188, 1188,  // 2
      0,    0,    1150, 1150, 1151, 1150, 1150, 1150,  // 3
      1150, 1150, 1150, 1150, 1187, 1187, 1150, 1150,  // 4
      1150, 1150, 1150, 1150, 1187, 1187, 1150, 1150,  // 5
      1188, 1188, 1188, 1188, 1151, 1151, 1188, 1188,  // 6
      1150, 1150, 1150, 1150, 1187, 1187, 1187, 1150,  // 7
  };
  // Six yes-or-no inputs have weights 1 to 32, so the index stays within 0 to 63 and fits the
  // table. With a set, b clear and both connect bits on, it is 1 + 4 + 16 = 21, the sixth entry of
  // row 2, which gives 1151.
  const int index = (a ? 1 : 0) + ((nodeWord & TEL_NODE_DISCONNECT_STATE) ? 2 : 0) +
                    ((nodeWord & TEL_NODE_CONNECT_STATE) ? 4 : 0) +
                    ((nodeWord & TEL_DATA_DISCONNECT_STATE) ? 8 : 0) +
                    ((nodeWord & TEL_DATA_CONNECT_STATE) ? 16 : 0) + (b ? 32 : 0);
  dbg_PrintModule(TRC_MONITORING, DBG_TRACE6, "Connect status decision index %d\n", index);
  return kTextIds[index];
}

// Decides from the stored node word, from which the call commands have already been removed.
unsigned GetLoginStateTextId(bool a, bool b, const CNodeStatus& status) {
  return GetLoginStateTextId(a, b, status.GetNodeWord());
}
