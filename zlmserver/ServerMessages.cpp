/*
 * Assembles complete outgoing messages as byte vectors. The database message is built plain, gets
 * its relation entries appended and is then compressed behind an uncompressed header, whose size
 * and id fields are filled in last. Acks and errors start from one bare header, while the login
 * reply is left to its message class. An empty vector means that the underlying builder produced
 * nothing.
 */
#include "ServerMessages.h"

#include "messages/CRegisterReplyMsg.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"

#include <cstring>
#include <mutex>

std::vector<uint8_t> CServerMessages::Database(CDatabaseMsg& tables, int16_t action,
                                               const std::vector<DB_RELATION_ENTRY>& relations,
                                               int32_t code, int32_t remoteUniqueId) {
  const size_t relationBytes = relations.size() * kRelationEntrySize;
  // Built once, with room for the relations behind the blocks.
  std::vector<uint8_t> plain = tables.BuildPlainMessage(action, true, relationBytes);
  if (plain.empty()) return {};
  const size_t at = plain.size();
  plain.resize(at + relationBytes);
  if (relationBytes) std::memcpy(plain.data() + at, relations.data(), relationBytes);
  // The count goes in before packing, so the packed and the plain path both carry it; with no
  // relations it is 0.
  WriteWire<int32_t>(plain.data() + 34, static_cast<int32_t>(relations.size()));
  // Taken here because the move below empties plain.
  const size_t plainSize = plain.size();

  std::vector<uint8_t> out;
  {
    LzoCompressor& lzo = LzoCompressor::MessageCompressor();
    // The compressor is shared, so the lock is held until the packed bytes are copied out and its
    // output is released.
    std::lock_guard<std::mutex> lock(lzo.Lock());
    size_t packedLength = 0;
    const uint8_t* packed = lzo.Compress(plain.data() + kDatabaseHeaderSize,
                                         plain.size() - kDatabaseHeaderSize, packedLength);
    // A body that does not shrink goes as it is: equal sizes read as uncompressed.
    if (packed != nullptr && packedLength < plain.size() - kDatabaseHeaderSize) {
      out.reserve(kDatabaseHeaderSize + packedLength);
      out.assign(plain.begin(), plain.begin() + kDatabaseHeaderSize);
      out.insert(out.end(), packed, packed + packedLength);
    } else {
      out = std::move(plain);
    }
    // A whole database's worst-case buffer is not kept for the next message.
    lzo.ReleaseOutput();
  }
  WriteWire<int32_t>(out.data() + 1, code);
  // Offset 5 takes the size as sent, offset 9 the size before packing: 1000 bytes that pack to
  // 400, header included, give 400 and 1000.
  WriteWire<int32_t>(out.data() + 5, static_cast<int32_t>(out.size()));
  WriteWire<int32_t>(out.data() + 9, static_cast<int32_t>(plainSize));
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
  // HeaderOnly stored the bare header size, so the length is rewritten once the text and its NUL
  // are in: "no" gives 30 + 2 + 1 = 33.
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
  // Copied out while the local reply object still exists.
  return std::vector<uint8_t>(built, built + reply.GetMessageLength());
}
