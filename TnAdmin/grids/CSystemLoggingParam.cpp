#include "CSystemLoggingParam.h"

#include "CAdminDoc.h"
#include "CArchiveStream.h"
#include "CKernelData.h"
#include "GridLayoutResources.h"

IMPLEMENT_SERIAL(CSystemLoggingParam, &CGXSharedBrowseParam::classInfo,
                 CSystemLoggingParam::kSchema, true)

void CSystemLoggingParam::Serialize(CArchiveStream& archive) {
  CGXSharedBrowseParam::Serialize(archive);
  if (archive.IsStoring()) {
    archive.WriteObject(m_filters.get());
    return;
  }
  std::unique_ptr<CObject> read = archive.ReadObject(&CTraceLogFilterArr::classInfo);
  // A file without filters gets the default one.
  m_filters.reset(read ? static_cast<CTraceLogFilterArr*>(read.release())
                       : new CTraceLogFilterArr());
}

CSystemLoggingParam* CSystemLoggingParam::ForServer(CAdminDoc* doc, CKernelData* server) {
  if (!server) return nullptr;
  CObject* found = nullptr;
  if (doc) {
    found = doc->FindGridLayout(server, kLayoutName);
  } else if (auto it = server->GridLayouts().find(kLayoutName); it != server->GridLayouts().end()) {
    found = it->second.get();
  }
  if (auto* param = dynamic_cast<CSystemLoggingParam*>(found)) return param;
  // Whatever else was kept under the name gives way. Version 0 is an older layout: the event
  // log's view merges its current one into it when it first takes it, keeping the filters.
  auto fresh = std::make_unique<CSystemLoggingParam>(0);
  LoadGridLayoutResource(kLayoutResource, fresh->Layout());
  CSystemLoggingParam* param = fresh.get();
  server->GridLayouts()[kLayoutName] = std::move(fresh);
  return param;
}
