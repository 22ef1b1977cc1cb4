#pragma once

// The register (login) request, message 8: a database message whose tables are one-record
// field blocks, one per level of the class chain
//   CRegisterMsg <- CGKRegisterMsg <- CH323CSRegisterMsg <- CH323RegisterMsg
//                <- CAdminRegisterMsg <- CTolvanRegisterMsg
// and, for the reply, CRegisterMsg <- CGKRegisterMsg <- CRegisterReplyMsg. Each level adds
// its block in its constructor; the blocks are owned by the message's CDatabaseMsg.
//
// Key entries: every block's key entries are rebuilt from its record just before the
// message is built, so that each block on the wire is consistent in itself (a reader that
// searches the block by key finds its record). Readers of these messages - our parsers and
// the stand-in server - read the field values from the records, never from the key
// entries.

#include "data/CDatabaseMsg.h"
#include "data/CFieldBlock.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

constexpr uint8_t kRegisterMsgId = 8;
constexpr int16_t kRegisterMessageType = 10000;
constexpr int16_t kTolvanRegisterMessageType = 10001;
constexpr int16_t kRegisterReplyMessageType = 10002;

class CRegisterMsg {
 public:
  explicit CRegisterMsg(int64_t nodeType = 0);
  virtual ~CRegisterMsg();
  CRegisterMsg(const CRegisterMsg&) = delete;
  CRegisterMsg& operator=(const CRegisterMsg&) = delete;

  // Writes GetMessageType into "MessageType", builds the database message (action
  // DB_UPDATE, the given compression and descriptor choice) and sets msg_id 8, the remote
  // unique id and AckNumber 0. The message stays owned by this object until the next build
  // or its destruction; its length is GetMessageLength().
  virtual const uint8_t* BuildMessage(bool withDescriptors, uint8_t compress);
  // Empties the blocks and reads a received message of at most `available` bytes into
  // them (blocks merge by table name; a block the object does not know becomes a table of
  // its own; a block of another layout under a known name is left out with a trace and the
  // rest is read). The remote unique id is taken from any complete header. A message that
  // does not fit or does not inflate is refused (false) and leaves the blocks empty.
  virtual bool ParseMessage(const uint8_t* message, size_t available);
  virtual int16_t GetMessageType() const { return kRegisterMessageType; }

  size_t GetMessageLength() const;
  // Uncompressed size of the message with descriptors.
  size_t GetWireSize() const;
  CDatabaseMsg* GetTables() { return m_tables.get(); }

  int32_t GetRemoteUniqueID() const { return m_remoteUniqueId; }
  void SetRemoteUniqueID(int32_t id) { m_remoteUniqueId = id; }
  // The "MessageType" of the last parsed message, 0 when it had none.
  int32_t GetReceivedMessageType() const { return m_receivedMessageType; }

  bool GetNodeType(int64_t& value) const;
  bool SetNodeType(int64_t value);
  bool GetNonSTDDataVersion(int32_t& value) const;
  bool SetNonSTDDataVersion(int32_t value);

 protected:
  struct FieldSpec {
    const char* name;
    uint16_t size;
    int32_t type;
    uint8_t isKey;
  };
  // Declares the fields, gives the block its one zero-filled record and adds it to the
  // message; the message owns it.
  CFieldBlock* AddBlock(const char* name, int16_t id, std::initializer_list<FieldSpec> fields);

  // Field access on a block's record; false when the block is missing, lacks the field or
  // holds no record.
  static bool SetTextField(CBaseData* block, const char* name, const std::string& value);
  static bool GetTextField(const CBaseData* block, const char* name, std::string& value);
  static bool SetBoolField(CBaseData* block, const char* name, bool value);
  static bool GetBoolField(const CBaseData* block, const char* name, bool& value);
  static bool SetInt8Field(CBaseData* block, const char* name, int8_t value);
  static bool GetInt8Field(const CBaseData* block, const char* name, int32_t& value);
  static bool SetInt16Field(CBaseData* block, const char* name, int16_t value);
  // Widened, sign-extended.
  static bool GetInt16Field(const CBaseData* block, const char* name, int32_t& value);
  static bool SetInt32Field(CBaseData* block, const char* name, int32_t value);
  static bool GetInt32Field(const CBaseData* block, const char* name, int32_t& value);
  static bool SetInt64Field(CBaseData* block, const char* name, int64_t value);
  static bool GetInt64Field(const CBaseData* block, const char* name, int64_t& value);

  // The last built message, null before the first build.
  uint8_t* MutableMessage();

 private:
  std::unique_ptr<CDatabaseMsg> m_tables;
  CFieldBlock* m_block = nullptr;
  int32_t m_remoteUniqueId = 0;
  int32_t m_receivedMessageType = 0;
  uint8_t* m_message = nullptr;
};
