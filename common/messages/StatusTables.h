#pragma once

// Layouts of the status tables inside a node-status message (message 76): 0 conversations
// ("ConvID"), 1 ISDN cables ("BRI_ID"), 2 phone lines ("LineID"), each keyed by a 32-bit id
// at offset 0. The blocks describe themselves; the console relies on these layouts when it
// reads fields by position and when it traces a record's changed fields.

#include "data/CBaseData.h"

#include <cstdint>
#include <memory>

enum StatusTableId : int16_t {
  STATUS_TABLE_CONVERSATIONS = 0,
  STATUS_TABLE_CABLES = 1,
  STATUS_TABLE_LINES = 2,
};

enum class StatusFieldKind { UnsignedByte, Short, Long, Text };

struct StatusFieldLayout {
  const char* name;  // field name; non-key fields carry their trace label
  uint16_t offset;
  uint16_t size;
  StatusFieldKind kind;
};

struct StatusTableLayout {
  int16_t id;
  const char* tableName;
  const StatusFieldLayout* fields;  // field 0 is the key
  int fieldCount;
};

// The layout of status table 0, 1 or 2; null for any other id.
const StatusTableLayout* FindStatusTableLayout(int tableId);

// A table of that layout, without records (the stand-in server and tests fill it); null
// for an unknown id.
std::unique_ptr<CBaseData> NewStatusTable(int tableId);
