#pragma once

// The record that opens the console's document file: only its class and schema are stored;
// a load keeps the stored schema, so that the rest of the file can be read the way that
// version wrote it.

#include "CObject.h"

#include <cstdint>

class CAdminDocVersion : public CObject {
  DECLARE_SERIAL(CAdminDocVersion)

 public:
  static constexpr uint16_t kSchema = 257;
  static constexpr uint16_t kOldestSchema = 256;

  void Serialize(CArchiveStream& archive) override;

  // The schema read from the file (kSchema for an object made here).
  uint32_t GetVersion() const { return m_version; }

 private:
  uint32_t m_version = kSchema;
};
