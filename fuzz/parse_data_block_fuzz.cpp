// Feeds arbitrary bytes to the table-block reader, then exercises what a received table goes
// through: search, trace form, a rebuild and a second read. Whatever is accepted once must
// come back alike from its own rebuilt block.
#include "data/CBaseData.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CBaseData table;
  if (!table.ParseDataBlock(data, size)) return 0;
  for (bool more = table.MoveFirst(); more; more = table.MoveNext())
    for (int j = 0; j < table.GetFieldCount(); ++j) {
      const uint8_t* field = table.GetFieldPtrByIndex(j);
      if (field) table.FormatFieldValue(j, field);
    }
  if (table.GetRecordCount() > 0 && table.GetKeyLength() > 0) {
    std::vector<uint8_t> key(table.GetKey(0), table.GetKey(0) + table.GetKeyLength());
    table.FindIndexByKey(key.data());
  }
  for (bool compress : {false, true}) {
    const uint8_t* block = table.BuildDataBlock(2, false, true, compress);
    if (block == nullptr) continue;
    std::vector<uint8_t> copy(block, block + table.GetWireBlockLength());
    CBaseData again;
    if (!again.ParseDataBlock(copy.data(), copy.size())) std::abort();
    if (again.GetFieldCount() != table.GetFieldCount() ||
        again.GetKeyFields() != table.GetKeyFields() ||
        again.GetRecordCount() != table.GetRecordCount() ||
        again.GetRecordLength() != table.GetRecordLength() ||
        again.GetKeyLength() != table.GetKeyLength())
      std::abort();
  }
  return 0;
}
