/*
 * Saves the event log's filters after the base grid parameters, and finds or makes that layout in
 * a server's saved layouts, so that callers for the same server share one filter array.
 */
#include "CSystemLoggingLayout.h"

#include "CArchiveStream.h"
#include "CKernelData.h"

IMPLEMENT_SERIAL(CSystemLoggingLayout, &CGXGridParam::classInfo, CSystemLoggingLayout::kSchema,
                 true)

void CSystemLoggingLayout::Serialize(CArchiveStream& archive) {
  CGXGridParam::Serialize(archive);
  m_filters.Serialize(archive);
}

CSystemLoggingLayout* CSystemLoggingLayout::ForServer(CKernelData* server) {
  if (!server) return nullptr;
  // A reference, so the assignment below replaces the server's own entry.
  std::unique_ptr<CObject>& slot = server->GridLayouts()[kName];
  if (auto* layout = dynamic_cast<CSystemLoggingLayout*>(slot.get())) return layout;
  // Whatever else was kept under the name gives way.
  slot = std::make_unique<CSystemLoggingLayout>();
  return static_cast<CSystemLoggingLayout*>(slot.get());
}
