// The text or image of each node-status cell, computed from the server's node status and
// tables each time it is asked for.

#include "CNodeStatusDB.h"

#include "CKernelData.h"
#include "CNodeStatus.h"
#include "NodeRows.h"

#include "messages/StatusTables.h"
#include "util/StringTable.h"

namespace {

// Shown where a cell has no value. NodeCell also compares against it, so a given text equal to it
// counts as absent.
const char* const kNone = "---";

// Node kinds whose Number is not shown.
constexpr uint32_t kHiddenNumberLow = 0xc0048881u;
// NodeTypeMask is a 64-bit value tested in two 32-bit halves; this one is matched against the
// upper half. One common bit in either half is enough to hide the number.
constexpr uint32_t kHiddenNumberHigh = 0x36559eu;

// Cells carry images as text, so index 10 becomes "#HBMP10".
std::string Image(int index) { return "#HBMP" + std::to_string(index); }

// A string-table text used as a format with one text argument ("%s").
std::string WithArgument(unsigned id, const std::string& argument) {
  return noderows::FormatPrintf(LoadResString(id), {argument});
}

// The state is a 64-bit key, the code is an offset added to kStatusImageBase, and the text is a
// format that takes the remote party's text.
struct CallState {
  uint64_t state;
  int code;
  unsigned textId;
};

// Matched by exact equality, not bit by bit, so a combination of states needs its own entry.
// Several waiting states share code 14 and differ only in their text.
const CallState kCallStates[] = {
    {TEL_ONHOOK_STATE, 1, 1153},         {TEL_OFFHOOK_STATE, 2, 1152},
    {TEL_DIALING_STATE, 4, 1158},        {TEL_RINGING_STATE, 3, 1159},
    {TEL_CAMP_STATE, 13, 2025},          {TEL_INHOLD_STATE, 8, 1157},
    {TEL_STATE_TALKING, 5, 1160},        {TEL_WAIT_IDLE_STATE, 14, 2026},
    {TEL_WAIT_QOS_STATE, 14, 2027},      {TEL_WAIT_OLC_STATE, 14, 2028},
    {TEL_WAIT_CLOSE_CHANNELS, 14, 1536}, {TEL_ORIGIN_WAIT_TRAN_END, 14, 1541},
    {TEL_DEST_WAIT_TRAN_END, 14, 1542},
};

// Disconnect reasons (ISDN cause values) of a failed call.
unsigned DisconnectTextId(int32_t reason) {
  // Returns 0 for a reason without its own text; StatusOf then shows the bare number through text
  // 2104.
  switch (reason) {
    case 17:
      return 2085;
    case 18:
    case 19:
      return 2086;
    case 21:
      return 2087;
    case 28:
      return 2088;
    case 34:
      return 2090;
    case 88:
      return 2091;
    default:
      return 0;
  }
}

int64_t Field(CBaseData* table, const uint8_t* row, const char* name) {
  return CKernelData::RowInt(table, row, name);
}

std::string FieldText(CBaseData* table, const uint8_t* row, const char* name) {
  return CKernelData::RowText(table, row, name);
}

std::string T120Text(int value) {
  switch (value) {
    case 1:
      return LoadResString(2077);
    case 2:
      return LoadResString(2078);
    case 3:
      return LoadResString(2079);
    default:
      return kNone;
  }
}

// The values -1 and 0 have their own texts; others are shown as plain decimal numbers.
std::string MlpText(int32_t value) {
  if (value == -1) return LoadResString(2081);
  if (value == 0) return LoadResString(2080);
  return std::to_string(value);
}

// The division drops the remainder, so a bandwidth of 6300 is shown as 6.
std::string CodecWithBandwidth(const std::string& codec, int32_t bandwidth) {
  return noderows::FormatPrintf(LoadResString(2099), {codec, std::to_string(bandwidth / 1000)});
}

}  // namespace

// Null both when the status holds no tables yet and when the table is not among them, so callers
// must check the result.
CBaseData* StatusTableOf(const CNodeStatus& status, int16_t tableId) {
  return status.GetStatusTables() ? status.GetStatusTables()->FindTableById(tableId) : nullptr;
}

// An unknown state gives a default NodeStatusText, which StatusOf takes over in place of its own
// starting code.
NodeStatusText CallStateText(uint64_t state, const std::string& remote) {
  for (const CallState& entry : kCallStates)
    if (entry.state == state) return {entry.code, WithArgument(entry.textId, remote)};
  return {};
}

// For states 4 to 6 the remote number may be unknown. An empty one selects a text without an
// argument, so the format is never filled with nothing.
NodeStatusText LineStateText(int state, const std::string& remote) {
  switch (state) {
    case 1:
      return {0, LoadResString(2098)};
    case 2:
      return {1, LoadResString(2100)};
    case 3:
      return {14, LoadResString(2092)};
    case 4:
      return {4, remote.empty() ? LoadResString(2101) : WithArgument(1158, remote)};
    case 5:
      return {16, remote.empty() ? LoadResString(2102) : WithArgument(2093, remote)};
    case 6:
      return {5, remote.empty() ? LoadResString(2103) : WithArgument(2094, remote)};
    case 7:
      return {2, LoadResString(2095)};
    case 8:
      return {3, LoadResString(2096)};
    default:
      return {};
  }
}

// Equal directions collapse into one value; only differing ones go through the two-argument text
// 2082.
std::string JoinInOut(const std::string& in, const std::string& out) {
  if (in == out) return in;
  return FormatResString(2082, {in, out});
}

// Finds the image code and text of one row. Offset 0 is the node itself, offsets 1 to callRows are
// its PBX calls, and higher ones are its lines. For the node row the first source that applies
// wins: the single call, the conversation, the flags of the node word, then the login state. Code
// 10 stays when none of them sets another.
void CNodeStatusDB::StatusOf(CNodeStatusEntry& entry, CNodeStatus& status, int offset, int& code,
                             std::string& text) {
  code = 10;
  text.clear();
  const auto& calls = status.GetPBXCalls();
  const int callRows = entry.singleRow ? 0 : int(calls.size());
  bool done = false;
  const CCallStatus* call = nullptr;
  // A single-row node has no row for its call, so the node row shows the call's state itself.
  if (offset == 0 && entry.singleRow && !calls.empty()) call = &calls[0];
  if (offset > 0 && offset <= callRows) call = &calls[size_t(offset - 1)];
  if (call != nullptr) {
    // The second state fills the upper 32 bits and the first the lower 32, which is the key form
    // used by kCallStates.
    const NodeStatusText s =
        CallStateText((uint64_t(call->secondState) << 32) | call->state, call->controlText);
    code = s.code;
    text = s.text;
    done = true;
  } else if (offset > 0) {
    // A line row; a line that is gone gives no text.
    CBaseData* lines = StatusTableOf(status, STATUS_TABLE_LINES);
    // Lines follow the calls: with two calls, offset 4 gives 4 - 1 - 2 = 1, the second line.
    const int index = offset - 1 - callRows;
    if (lines != nullptr && index >= 0 && index < lines->GetRecordCount()) {
      const uint8_t* line = lines->GetRecord(index);
      const NodeStatusText s = LineStateText(int(Field(lines, line, "F_LINES_STATE") & 0xff),
                                             FieldText(lines, line, "F_LINES_REMOTE_PHONE"));
      code = s.code;
      text = s.text;
    }
    // Set even when the line was not found, so that a sub-row never falls through to the node's
    // own conversation or login state.
    done = true;
  }
  const uint32_t word = status.GetNodeWord();
  if (!done) {
    CBaseData* conversations = StatusTableOf(status, STATUS_TABLE_CONVERSATIONS);
    const uint8_t* conversation = status.FindConversation(1);
    if (conversations != nullptr && conversation != nullptr) {
      // State 2 is a running conversation. State 1 counts only with a disconnect reason worth
      // showing; otherwise the node word decides below.
      const int state = int(Field(conversations, conversation, "F_CONV_STATE") & 0xff);
      if (state == 2) {
        code = 5;
        text = LoadResString(2097);
        done = true;
      } else if (state == 1) {
        const int32_t reason =
            int32_t(Field(conversations, conversation, "F_CONV_LAST_DICONNECT_REASON"));
        // 0 means no reason, and 16 and 31 are the ISDN causes for normal clearing, so these are
        // not reported as failures.
        if (reason != 0 && reason != 16 && reason != 31) {
          const unsigned id = DisconnectTextId(reason);
          code = 1;
          // Reason 17 gives text 2085, while 41 has no text of its own and gives text 2104 with
          // "41" filled in.
          text = id ? LoadResString(id) : WithArgument(2104, std::to_string(reason));
          done = true;
        }
      }
    }
  }
  if (!done) {
    // The order is the priority: multicast hides follow-on, which hides do-not-disturb. The login
    // state is looked up only when none of these flags is set.
    if (word & (TEL_MULTICAST_MASTER | TEL_MULTICAST_SLAVE)) {
      code = 15;
      text = LoadResString(1537);
    } else if (word & TEL_FOLLOWON_STATE) {
      code = 9;
      text = WithArgument(1156, status.GetText());
    } else if (word & TEL_DND_STATE) {
      code = 7;
      text = LoadResString(1155);
    } else {
      const uint8_t* row = entry.server->FindRecord(entry.number, kNodeBaseTableId);
      const uint64_t mask = uint64_t(
          CKernelData::RowInt(entry.server->GetTable(kNodeBaseTableId), row, "NodeTypeMask"));
      const uint32_t low = uint32_t(mask), high = uint32_t(mask >> 32);
      // Both flags are true when at least one of their bits is set in either half of the type
      // mask; GetLoginStateTextId picks the text from them and the status.
      const bool a = (low & 0x8800) || (high & 0x21004);
      const bool b = (low & 0x13600) || (high & 0x80001);
      const unsigned id = GetLoginStateTextId(a, b, status);
      // Other ids keep code 10, and id 0 leaves the text empty, which becomes the placeholder
      // below.
      if (id == 1150) code = 11;
      if (id == 1151 || id == 1187 || id == 1188) code = 6;
      if (id != 0) text = LoadResString(id);
    }
  }
  const std::string multicast = LoadResString(1537);
  if (text.empty()) text = kNone;
  // Runs after the placeholder is filled in, so even "---" gets the suffix. The comparison keeps a
  // text that is already the multicast one from being doubled. The word belongs to the node, so
  // its call and line rows get the suffix too.
  if (text != multicast && (word & (TEL_MULTICAST_MASTER | TEL_MULTICAST_SLAVE)))
    text += " - " + multicast;
}

// Maps the grid row to an entry and an offset within it, then hands offset 0 to NodeCell and
// others to SubRowCell. A column out of range or a row without an entry gives an empty text.
std::string CNodeStatusDB::GetCellText(INodeStatusView* view, long row, int column, bool display,
                                       const std::string& given) {
  if (column < 0 || column >= NSC_COUNT) return {};
  int offset = 0;
  CNodeStatusEntry* entry = EntryOfRow(view, row, &offset);
  if (entry == nullptr) return {};
  CNodeStatus& status = entry->server->NodeStatusAt(entry->number);
  // The count also settles the single-row flag the cells read.
  CountNodeRows(*entry, false);
  return offset == 0 ? NodeCell(*entry, status, column, display, given)
                     : SubRowCell(*entry, status, offset, column);
}

std::string CNodeStatusDB::NodeCell(CNodeStatusEntry& entry, CNodeStatus& status, int column,
                                    bool display, const std::string& given) {
  CBaseData* conversations = StatusTableOf(status, STATUS_TABLE_CONVERSATIONS);
  // Looked up only when the table exists, so a non-null conversation, and therefore inCall,
  // guarantees that the table can be read as well.
  const uint8_t* conversation = conversations ? status.FindConversation(1) : nullptr;
  const bool inCall =
      conversation != nullptr && (Field(conversations, conversation, "F_CONV_STATE") & 0xff) == 2;
  const auto& calls = status.GetPBXCalls();
  // Set only for a single-row node; otherwise the calls have rows of their own and their codecs
  // are shown there.
  const CCallStatus* first = entry.singleRow && !calls.empty() ? &calls[0] : nullptr;
  // This and joinedMlp read the conversation without a check, so they may be called only when
  // inCall is true.
  auto joined = [&](const char* in, const char* out) {
    return JoinInOut(FieldText(conversations, conversation, in),
                     FieldText(conversations, conversation, out));
  };
  auto joinedMlp = [&](const char* in, const char* out) {
    return JoinInOut(MlpText(int32_t(Field(conversations, conversation, in))),
                     MlpText(int32_t(Field(conversations, conversation, out))));
  };
  switch (column) {
    case NSC_HEADER:
      return Image(entry.image);
    case NSC_EXPAND:
      // A node with only its own row has nothing to expand and gets no image.
      if (CountNodeRows(entry, false) < 2) return {};
      return Image(entry.collapsed ? kCollapsedImage : kExpandedImage);
    case NSC_SERVER_NAME:
      return entry.owner ? entry.owner->name : std::string();
    case NSC_SERVER_ADDRESS:
      return entry.owner ? entry.owner->address : std::string();
    case NSC_DESCRIPTION:
      return entry.description;
    case NSC_NUMBER: {
      // Without display the number is returned unfiltered, even for kinds that hide it. With
      // display, a number missing from the base table also shows the placeholder.
      if (!display) return entry.number;
      const uint8_t* row = entry.server->FindRecord(entry.number, kNodeBaseTableId);
      if (row == nullptr) return kNone;
      const uint64_t mask = uint64_t(
          CKernelData::RowInt(entry.server->GetTable(kNodeBaseTableId), row, "NodeTypeMask"));
      if ((uint32_t(mask) & kHiddenNumberLow) || (uint32_t(mask >> 32) & kHiddenNumberHigh))
        return kNone;
      return entry.number;
    }
    case NSC_STATUS_IMAGE:
    case NSC_STATUS_TEXT: {
      int code = 10;
      std::string text;
      StatusOf(entry, status, 0, code, text);
      return column == NSC_STATUS_IMAGE ? Image(kStatusImageBase + code) : text;
    }
    case NSC_DIRECTION: {
      // No conversation gives an empty cell, whereas one that is not connected gives the
      // placeholder.
      if (conversation == nullptr) return {};
      if (!inCall) return kNone;
      const int direction = int(Field(conversations, conversation, "F_CONV_DIRECTION") & 0xff);
      if (direction == 1) return LoadResString(2075);
      if (direction == 2) return LoadResString(2076);
      return kNone;
    }
    case NSC_BANDWIDTH: {
      // The conversation's figure is divided by 1000, while the PBX total is shown as it comes.
      if (inCall)
        return std::to_string(Field(conversations, conversation, "F_CONV_BANDWIDTH") / 1000);
      const long total = status.GetPBXBandwidth();
      if (total == 0) return kNone;
      const uint32_t word = status.GetNodeWord();
      // A total of 768 over two calls shows "768", but with one call it shows "2*768". A multicast
      // master that has not ended also shows the plain total.
      if (calls.size() > 1 || ((word & TEL_MULTICAST_MASTER) && !(word & TEL_MULTICAST_END)))
        return std::to_string(total);
      return "2*" + std::to_string(total);
    }
    case NSC_AUDIO_CODEC:
      // Each direction is formatted before the comparison, so one codec with different bandwidths
      // shows both. Bandwidths of 64000 and 64900 both become 64 and merge into one value.
      if (inCall)
        return JoinInOut(
            CodecWithBandwidth(FieldText(conversations, conversation, "F_CONV_AUDIO_CODEC_IN"),
                               int32_t(Field(conversations, conversation, "F_CONV_AUDIO_BW_IN"))),
            CodecWithBandwidth(FieldText(conversations, conversation, "F_CONV_AUDIO_CODEC_OUT"),
                               int32_t(Field(conversations, conversation, "F_CONV_AUDIO_BW_OUT"))));
      if (first != nullptr && !first->audioCodec.empty()) return first->audioCodec;
      return kNone;
    case NSC_VIDEO_CODEC:
      if (inCall) return joined("F_CONV_VIDEO_CODEC_IN", "F_CONV_VIDEO_CODEC_OUT");
      if (first != nullptr && !first->videoCodec.empty()) return first->videoCodec;
      return kNone;
    case NSC_T120:
      if (!inCall) return {};
      return JoinInOut(T120Text(int(Field(conversations, conversation, "F_CONV_T120_IN") & 0xff)),
                       T120Text(int(Field(conversations, conversation, "F_CONV_T120_OUT") & 0xff)));
    case NSC_MLP:
      return inCall ? joinedMlp("F_CONV_MLP_IN", "F_CONV_MLP_OUT") : std::string();
    case NSC_HMLP:
      return inCall ? joinedMlp("F_CONV_HMLP_IN", "F_CONV_HMLP_OUT") : std::string();
    case NSC_LSD:
      return inCall ? joinedMlp("F_CONV_LSD_IN", "F_CONV_LSD_OUT") : std::string();
    case NSC_VIDEO_CODEC2:
      // A text passed in by the caller wins over the call's value unless it is empty or the
      // placeholder.
      if (!given.empty() && given != kNone) return given;
      if (first != nullptr && !first->videoCodec2.empty()) return first->videoCodec2;
      return kNone;
    case NSC_OWNER_NUMBER:
      // Marks a node row; sub-rows return their node's number in this column.
      return "-1";
    case NSC_ROW_KIND:
      // The part before the colon is the sub-row index, -1 for the node itself, and the part after
      // it is the single-row flag.
      return "-1:" + std::to_string(entry.singleRow ? 1 : 0);
    default:
      return {};
  }
}

// The offset must be at least 1, since offset - 1 indexes the calls; GetCellText ensures this. The
// single-row flag must already be settled, as it decides where calls end and lines begin.
std::string CNodeStatusDB::SubRowCell(CNodeStatusEntry& entry, CNodeStatus& status, int offset,
                                      int column) {
  const auto& calls = status.GetPBXCalls();
  const int callRows = entry.singleRow ? 0 : int(calls.size());
  const CCallStatus* call = offset <= callRows ? &calls[size_t(offset - 1)] : nullptr;
  switch (column) {
    case NSC_HEADER:
      return Image(kSubRowImage);
    case NSC_SERVER_NAME:
      return entry.owner ? entry.owner->name : std::string();
    case NSC_SERVER_ADDRESS:
      return entry.owner ? entry.owner->address : std::string();
    case NSC_DESCRIPTION: {
      if (call != nullptr) return FormatResString(2024, {std::to_string(offset)});
      CBaseData* lines = StatusTableOf(status, STATUS_TABLE_LINES);
      const int index = offset - 1 - callRows;
      // Only the upper bound needs a check: without a call the offset is beyond callRows, so the
      // index cannot be negative.
      if (lines == nullptr || index >= lines->GetRecordCount()) return {};
      const uint8_t* line = lines->GetRecord(index);
      std::string id = std::to_string(int32_t(Field(lines, line, "LineID")));
      const std::string phone = FieldText(lines, line, "F_LINES_PHONE");
      if (!phone.empty()) id += " (" + phone + ")";
      return FormatResString(2083, {id});
    }
    case NSC_STATUS_IMAGE:
    case NSC_STATUS_TEXT: {
      int code = 10;
      std::string text;
      StatusOf(entry, status, offset, code, text);
      return column == NSC_STATUS_IMAGE ? Image(kStatusImageBase + code) : text;
    }
    case NSC_BANDWIDTH:
      // Line rows have no call, so this column and the codec columns show the placeholder for
      // them.
      if (call != nullptr && call->bandwidth != 0) return "2*" + std::to_string(call->bandwidth);
      return kNone;
    case NSC_AUDIO_CODEC:
      return call != nullptr && !call->audioCodec.empty() ? call->audioCodec : kNone;
    case NSC_VIDEO_CODEC:
      return call != nullptr && !call->videoCodec.empty() ? call->videoCodec : kNone;
    case NSC_VIDEO_CODEC2:
      return call != nullptr && !call->videoCodec2.empty() ? call->videoCodec2 : kNone;
    case NSC_OWNER_NUMBER:
      return entry.number;
    case NSC_ROW_KIND:
      // The index is zero-based and runs through calls and lines together: the third sub-row of a
      // node that is not single-row gives "2:0".
      return std::to_string(offset - 1) + ":" + std::to_string(entry.singleRow ? 1 : 0);
    // Columns that belong to the node alone, such as the number and the expand image, stay empty
    // on sub-rows.
    default:
      return {};
  }
}
