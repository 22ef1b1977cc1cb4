#pragma once

// The saved "System Logging" layout of one server: for now only the event log's filters,
// which the document's node-events command and the event log share. Kept in the server's
// saved layouts under kName and stored with the document.

#include "CGXGridParam.h"
#include "CTraceLogFilter.h"

class CKernelData;

class CSystemLoggingLayout : public CGXGridParam {
  DECLARE_SERIAL(CSystemLoggingLayout)

 public:
  static constexpr uint16_t kSchema = 1;
  static constexpr const char* kName = "System Logging";

  void Serialize(CArchiveStream& archive) override;

  CTraceLogFilterArr& Filters() { return m_filters; }
  const CTraceLogFilterArr& Filters() const { return m_filters; }

  // The server's layout, made with one "Default Filter" when it has none (the event log
  // does this when it opens). Null without a server.
  static CSystemLoggingLayout* ForServer(CKernelData* server);

 private:
  CTraceLogFilterArr m_filters;
};
