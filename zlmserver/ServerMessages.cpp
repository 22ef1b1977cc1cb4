#include "ServerMessages.h"

#include "CRegisterReplyMsg.h"
#include "LzoCompressor.h"
#include "MsgHeader.h"

#include <cstring>
#include <mutex>

namespace {

// A status table of the node-status message: its id and name come from the message layout.
class StatusTable : public CBaseData {
 public:
  StatusTable(int16_t id, const char* name) : m_id(id), m_name(name) {}
  int16_t GetTableId() const override { return m_id; }
  const char* GetTableName() const override { return m_name; }

 private:
  int16_t m_id;
  const char* m_name;
};

}  // namespace

std::vector<uint8_t> CServerMessages::Database(CDatabaseMsg& tables, int16_t action,
                                               const std::vector<DB_RELATION_ENTRY>& relations,
                                               int32_t code, int32_t remoteUniqueId) {
  const uint8_t* built = tables.BuildWireMessage(action, 0, true);
  if (built == nullptr) return {};
  std::vector<uint8_t> plain(built, built + tables.GetWireLength());
  const size_t relationBytes = relations.size() * kRelationEntrySize;
  const size_t at = plain.size();
  plain.resize(at + relationBytes);
  if (relationBytes) std::memcpy(plain.data() + at, relations.data(), relationBytes);
  WriteWire<int32_t>(plain.data() + 34, static_cast<int32_t>(relations.size()));

  std::vector<uint8_t> out(plain.begin(), plain.begin() + kDatabaseHeaderSize);
  {
    LzoCompressor& lzo = LzoCompressor::MessageCompressor();
    std::lock_guard<std::mutex> lock(lzo.Lock());
    size_t packedLength = 0;
    const uint8_t* packed = lzo.Compress(plain.data() + kDatabaseHeaderSize,
                                         plain.size() - kDatabaseHeaderSize, packedLength);
    // A body that does not shrink goes as it is: equal sizes read as uncompressed.
    if (packed != nullptr && packedLength < plain.size() - kDatabaseHeaderSize)
      out.insert(out.end(), packed, packed + packedLength);
    else
      out = plain;
  }
  WriteWire<int32_t>(out.data() + 1, code);
  WriteWire<int32_t>(out.data() + 5, static_cast<int32_t>(out.size()));
  WriteWire<int32_t>(out.data() + 9, static_cast<int32_t>(plain.size()));
  WriteWire<int32_t>(out.data() + 17, remoteUniqueId);
  return out;
}

std::vector<uint8_t> CServerMessages::HeaderOnly(uint8_t msgId, int32_t code, int32_t moreInfo,
                                                 uint8_t ackNumber) {
  std::vector<uint8_t> out(kMsgHeaderSize, 0);
  MSG_HEADER h{};
  h.msg_id = msgId;
  h.code = code;
  h.Length = static_cast<int32_t>(kMsgHeaderSize);
  h.MoreInfo = moreInfo;
  h.AckNumber = ackNumber;
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

std::vector<uint8_t> CServerMessages::DbAck(uint8_t ackNumber, int32_t code) {
  return HeaderOnly(ZlmMsg::kDbAck, code, 0, ackNumber);
}

std::vector<uint8_t> CServerMessages::DbError(uint8_t ackNumber, int32_t code,
                                              const std::string& text) {
  std::vector<uint8_t> out = HeaderOnly(ZlmMsg::kDbError, code, 0, ackNumber);
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
  WriteWire<int32_t>(out.data() + 5, static_cast<int32_t>(out.size()));
  return out;
}

std::vector<uint8_t> CServerMessages::LoginReply(int32_t result, int32_t sessionCode,
                                                 int32_t newVersion, const std::string& e164,
                                                 const std::string& loggedIp) {
  CRegisterReplyMsg reply(1);
  reply.SetResult(result);
  reply.SetSessionCode(sessionCode);
  reply.SetRemoteUniqueID(sessionCode);
  reply.SetNewVersionFlag(newVersion);
  reply.SetE164(e164);
  reply.SetCurrentlyLoggedIP(loggedIp);
  const uint8_t* built = reply.BuildMessage(true, 1);
  if (built == nullptr) return {};
  return std::vector<uint8_t>(built, built + reply.GetMessageLength());
}

std::vector<uint8_t> CServerMessages::Distribution(const DistributionStatus& status) {
  std::vector<uint8_t> out(148, 0);
  out[0] = ZlmMsg::kDistributionStatus;
  WriteWire<int32_t>(out.data() + 1, 0);
  WriteWire<int32_t>(out.data() + 5, 148);
  WriteWire<int32_t>(out.data() + 21, status.oldCallId);
  WriteWire<int32_t>(out.data() + 25, status.callId);
  std::memcpy(out.data() + 30, status.number.data(), std::min<size_t>(status.number.size(), 32));
  WriteWire<uint32_t>(out.data() + 63, status.stateWord);
  WriteWire<uint32_t>(out.data() + 67, status.nodeWord);
  WriteWire<uint64_t>(out.data() + 71, status.callEvent);
  std::memcpy(out.data() + 79, status.text.data(), std::min<size_t>(status.text.size(), 64));
  WriteWire<int32_t>(out.data() + 144, status.callType);
  return out;
}

std::vector<uint8_t> CServerMessages::NodeStatus(const std::string& number, int32_t key,
                                                 int32_t convId, uint8_t convState,
                                                 int32_t bandwidth) {
  CDatabaseMsg tables;
  auto* conversations = new StatusTable(0, "Conversations");
  struct F {
    const char* name;
    uint16_t size;
    int32_t type;
  };
  static const F kConv[] = {
      {"ConvID", 4, FT_INT32},       {"State", 1, FT_INT8},
      {"Direction", 1, FT_INT8},     {"LastDisconnectReason", 4, FT_INT32},
      {"Bandwidth", 4, FT_INT32},    {"CallType", 1, FT_INT8},
      {"AudioCodecIn", 65, FT_TEXT}, {"AudioCodecOut", 65, FT_TEXT},
      {"AudioBWIn", 4, FT_INT32},    {"AudioBWOut", 4, FT_INT32},
      {"VideoCodecIn", 65, FT_TEXT}, {"VideoCodecOut", 65, FT_TEXT},
      {"T120In", 1, FT_INT8},        {"T120Out", 1, FT_INT8},
      {"MLPIn", 4, FT_INT32},        {"MLPOut", 4, FT_INT32},
      {"HMLPIn", 4, FT_INT32},       {"HMLPOut", 4, FT_INT32},
      {"LSDIn", 4, FT_INT32},        {"LSDOut", 4, FT_INT32},
      {"LastFECErrIn", 4, FT_INT32}, {"LastFECErrOut", 4, FT_INT32},
      {"FPSIn", 2, FT_INT16},        {"FPSOut", 2, FT_INT16},
  };
  bool first = true;
  for (const F& f : kConv) {
    conversations->AddField(f.name, f.size, f.type, first ? 1 : 0, 0);
    first = false;
  }
  int changedFields = 0;
  if (convId >= 0) {
    conversations->SetRecordCount(1);
    conversations->SetLong("ConvID", convId);
    conversations->SetByte("State", convState);
    conversations->SetLong("Bandwidth", bandwidth);
    conversations->SetText("AudioCodecIn", "G.722");
    conversations->SetText("AudioCodecOut", "G.722");
    conversations->SetText("VideoCodecIn", "H.264");
    conversations->SetText("VideoCodecOut", "H.264");
    conversations->BuildKeys(false);
    changedFields = 23;
  }
  tables.AddTable(conversations);
  const uint8_t* built = tables.BuildWireMessage(0, 0, true);
  if (built == nullptr) return {};

  // Change mask: one group of 48 bits for table 0; the table and its fields marked.
  const uint16_t bits = 48;
  std::vector<uint8_t> mask(bits / 8, 0);
  auto set = [&](int bit) { mask[size_t(bit / 8)] |= uint8_t(1u << (bit % 8)); };
  set(0);
  for (int f = 0; f <= changedFields; ++f) set(1 + f);

  std::vector<uint8_t> out(kMsgHeaderSize, 0);
  out[0] = ZlmMsg::kNodeStatus;
  WriteWire<int32_t>(out.data() + 1, key);
  out.insert(out.end(), number.begin(), number.end());
  out.push_back(0);
  uint8_t count[2];
  WriteWire<uint16_t>(count, bits);
  out.insert(out.end(), count, count + 2);
  out.insert(out.end(), mask.begin(), mask.end());
  out.insert(out.end(), built, built + tables.GetWireLength());
  WriteWire<int32_t>(out.data() + 5, static_cast<int32_t>(out.size()));
  return out;
}
