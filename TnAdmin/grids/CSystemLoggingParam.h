#pragma once

// The event log's shared grid layout of one server, kept in the server's saved layouts under
// "System Logging" and stored with the document: the layout of the other table views plus
// the event log's named filters, so that each server keeps its own filters.

#include "CGXSharedBrowseParam.h"
#include "CTraceLogFilter.h"

#include <memory>

class CAdminDoc;
class CKernelData;

class CSystemLoggingParam : public CGXSharedBrowseParam, public ITraceLogFilterOwner {
  DECLARE_SERIAL(CSystemLoggingParam)

 public:
  static constexpr uint16_t kSchema = 256;
  static constexpr int kLayoutResource = 102;

  CSystemLoggingParam() = default;
  explicit CSystemLoggingParam(int32_t layoutVersion) : CGXSharedBrowseParam(layoutVersion) {}

  // The shared part, then the filter array as an object of its own.
  void Serialize(CArchiveStream& archive) override;

  CTraceLogFilterArr& TraceLogFilters() override { return *m_filters; }
  const CTraceLogFilterArr& TraceLogFilters() const { return *m_filters; }

  // The server's parameter: its own, a copy of another server's (through the document when
  // there is one), or a new one with one "Default Filter". Null without a server.
  static CSystemLoggingParam* ForServer(CAdminDoc* doc, CKernelData* server);

 private:
  std::unique_ptr<CTraceLogFilterArr> m_filters = std::make_unique<CTraceLogFilterArr>();
};
