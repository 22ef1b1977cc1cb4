/*
 * Builds the table constructors by expanding the shared table list once, turning each field line
 * into an AddField call.
 */
#include "ServerTables.h"

// FIELD pastes its type word onto this prefix, so a new type word needs its own define here.
#define ZLM_TBL_CODE_bool FT_BOOL
#define ZLM_TBL_CODE_int8 FT_INT8
#define ZLM_TBL_CODE_int16 FT_INT16
#define ZLM_TBL_CODE_int32 FT_INT32
#define ZLM_TBL_CODE_int64 FT_INT64
#define ZLM_TBL_CODE_time FT_TIME
#define ZLM_TBL_CODE_text FT_TEXT

// Constructors: the fields in declaration order, before any record exists (grow-now 0).
#define TABLE(id, name, cls, fieldCount, recordBytes, keyBytes) cls::cls() {
#define FIELD(name, size, type, key) AddField(#name, (size), ZLM_TBL_CODE_##type, (key) != 0, 0);
#define END_TABLE() }
#include "ServerTables.def"
#undef TABLE
#undef FIELD
#undef END_TABLE
