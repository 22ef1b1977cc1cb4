#pragma once

// What one database message changed, built before it is merged: the kind of change and a
// light cache with the changed records (a one-record update keeps only the differing
// fields and the key fields).

#include <cstdint>
#include <memory>

class QRMTableCache;

enum QRMChangeKind : int32_t {
  QRM_CHANGE_OTHER = 0,
  QRM_CHANGE_ADDITION = 1,
  QRM_CHANGE_UPDATE = 2,
  QRM_CHANGE_DELETION = 3,
};

struct QRMChangeRecord {
  QRMChangeRecord();
  ~QRMChangeRecord();
  int32_t kind = QRM_CHANGE_OTHER;
  std::unique_ptr<QRMTableCache> light;
};
