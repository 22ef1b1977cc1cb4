#pragma once

// A record set over one cached table: a cursor, field access by index, and the state of
// the current record. An editable record set keeps changes in its changed set (a copy of
// the record under change) and never writes into the cached table itself.

#include "DBException.h"

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <memory>
#include <string>

class QRMTableCache;

enum RecordState : int32_t {
  RS_UNTOUCHED = 0,
  RS_ADDED = 1,
  RS_DELETED = 2,
  RS_UPDATED = 3,
};

class RecordStateTracker {
 public:
  RecordStateTracker(QRMTableCache& cache, CBaseData& table, bool readOnly);
  virtual ~RecordStateTracker();
  RecordStateTracker(const RecordStateTracker&) = delete;
  RecordStateTracker& operator=(const RecordStateTracker&) = delete;

  void MoveFirst();
  // Throws code 7 at the end.
  void MoveNext();
  bool IsEOF() const;

  // Of the current record; code 6 at the end, code 5 when the cache holds no tables.
  int GetFieldCount() const;
  std::string GetFieldName(int index) const;
  int32_t GetFieldType(int index) const;
  uint16_t GetFieldSize(int index) const;
  // The value as the record set shows it: the changed copy when there is one.
  const uint8_t* GetFieldValue(int index) const;

  void SetField(int index, const void* value);
  void SetField(const char* name, const void* value);
  // A new empty record in the changed set (state RS_ADDED), or the current one marked
  // deleted (RS_DELETED).
  void AddNew();
  void Delete();

  RecordState GetState() const { return m_state; }
  bool IsReadOnly() const { return m_readOnly; }
  CBaseData& GetTable() const { return *m_table; }
  CDatabaseMsg* GetChangedSet() const { return m_changedSet.get(); }

  // The cache was emptied: back to the start, nothing changed.
  void Reset();
  // A merge changed or removed row `row` of the table.
  void OnRecordChanged(int16_t tableId, int row, bool removed);

  static const char* StateName(int32_t state);
  // Finds or creates the table of the record's id in the set and returns the set's row of
  // the record's key: the one there, or (when there is none, or replace is set and the one
  // there is removed first) the record appended. Null when the set refuses it.
  static const uint8_t* CopyIntoChangedSet(CDatabaseMsg& set, CBaseData& source, int row,
                                           bool replace);

 private:
  void CheckUsable() const;
  void CheckOnRecord() const;
  const uint8_t* ChangedCopy() const;

  QRMTableCache& m_cache;
  CBaseData* m_table;
  bool m_readOnly;
  std::unique_ptr<CDatabaseMsg> m_changedSet;
  int m_row = 0;
  RecordState m_state = RS_UNTOUCHED;
  // Row of the changed copy in the changed set's table, -1 when none.
  int m_changedRow = -1;
};
