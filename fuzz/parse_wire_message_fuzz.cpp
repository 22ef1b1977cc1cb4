// Feeds arbitrary bytes to the database-message reader, then dumps, cascades and rebuilds
// what it accepted.
#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDatabaseMsg msg;
  if (!msg.ParseWireMessage(data, size)) return 0;
  msg.FormatContent();
  for (int i = 0; i < msg.GetTableCount(); ++i) {
    CBaseData* table = msg.GetTable(i);
    // Row 0 and its key are read below, so a table lacking either is passed over.
    if (table->GetRecordCount() == 0 || table->GetKeyLength() == 0) continue;
    // Copies keep the cascades' input steady while they work on the message's own tables.
    std::vector<uint8_t> record(table->GetRecord(0),
                                table->GetRecord(0) + table->GetRecordLength());
    std::vector<uint8_t> key(table->GetKey(0), table->GetKey(0) + table->GetKeyLength());
    // Flipping one bit, 0x41 to 0x61 for instance, gives the cascade a row that differs from the
    // stored one beside its old key.
    if (!record.empty()) record[0] ^= 0x20;
    msg.CascadeKeyChange(table->GetTableId(), record.data(), key.data());
    msg.CascadeDelete(table->GetTableId(), key.data());
  }
  const uint8_t* wire = msg.BuildWireMessage(msg.GetAction(), 1, true);
  if (wire != nullptr) {
    // Sized to the exact wire length, so a sanitizer can catch the second parse reading past the
    // end.
    std::vector<uint8_t> copy(wire, wire + msg.GetWireLength());
    CDatabaseMsg again;
    again.ParseWireMessage(copy.data(), copy.size());
  }
  return 0;
}
