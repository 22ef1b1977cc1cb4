/*
 * Checks the schema of a loaded document record and stops the load, after telling the user, when
 * it is unsupported.
 */
#include "CAdminDocVersion.h"

#include "CArchiveStream.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

IMPLEMENT_SERIAL(CAdminDocVersion, nullptr, CAdminDocVersion::kSchema, true)

namespace {
constexpr unsigned kInvalidFileVersionId = 1009;
}

void CAdminDocVersion::Serialize(CArchiveStream& archive) {
  if (archive.IsStoring()) return;
  m_version = archive.GetObjectSchema();
  // Schemas 256 and 257 pass; the exception abandons the load.
  if (m_version < kOldestSchema || m_version > kSchema) {
    ShowMessageBox(LoadResString(kInvalidFileVersionId), MB_OK);
    throw CUserException();
  }
}
