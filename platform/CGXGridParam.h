#pragma once

// The grid kit's parameter object: what the document file keeps of a grid's layout (the
// saved grid layouts of a server and of the document). Views derive their own parameter
// classes from it; the base keeps no data of its own in the file.

#include "CObject.h"

#include <cstdint>

class CGXGridParam : public CObject {
  DECLARE_SERIAL(CGXGridParam)

 public:
  static constexpr uint16_t kSchema = 1;

  void Serialize(CArchiveStream& archive) override;
};
