// The event log's shared layout: its stored form (the shared layout, then the filter array as
// an object with its class record), its filters kept with the server through a save and a
// load, and a server without its own taking a copy of another server's.
#include "CAdminDoc.h"
#include "CArchiveStream.h"
#include "CKernelData.h"
#include "CSystemLoggingParam.h"
#include "ConsoleStrings.h"
#include "GridLayoutResources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::vector<uint8_t> ClassRecord(const std::string& name, uint16_t schema) {
  std::vector<uint8_t> out{0xFF, 0xFF, uint8_t(schema), uint8_t(schema >> 8), uint8_t(name.size()),
                           0};
  out.insert(out.end(), name.begin(), name.end());
  return out;
}

TEST(SystemLoggingParam, IsStoredAsTheSharedLayoutThenTheFilterArrayObject) {
  RegisterConsoleStrings();
  CSystemLoggingParam param(3);
  ASSERT_TRUE(LoadGridLayoutResource(102, param.Layout()));
  CArchiveStream out;
  out.WriteObject(&param);
  const std::vector<uint8_t>& bytes = out.Data();

  // The class record, then the shared part as a plain shared layout writes it.
  std::vector<uint8_t> expected = ClassRecord("CSystemLoggingParam", 256);
  CGXSharedBrowseParam shared(3);
  shared.Layout() = param.Layout();
  CArchiveStream sharedOut;
  shared.Serialize(sharedOut);
  expected.insert(expected.end(), sharedOut.Data().begin(), sharedOut.Data().end());
  // Then the filters as an object of their own: a class record, then the array.
  const std::vector<uint8_t> arrayRecord = ClassRecord("CTraceLogFilterArr", 256);
  expected.insert(expected.end(), arrayRecord.begin(), arrayRecord.end());
  ASSERT_GT(bytes.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(expected.size())),
            expected);
  CArchiveStream arrayOut;
  const_cast<CTraceLogFilterArr&>(param.TraceLogFilters()).Serialize(arrayOut);
  EXPECT_EQ(bytes.size(), expected.size() + arrayOut.Data().size());

  CArchiveStream in(bytes);
  std::unique_ptr<CObject> back = in.ReadObject(&CGXSharedBrowseParam::classInfo);
  auto* loaded = dynamic_cast<CSystemLoggingParam*>(back.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetLayoutVersion(), 3);
  EXPECT_EQ(loaded->Layout(), param.Layout());
  EXPECT_EQ(loaded->TraceLogFilters().GetCurrentFilterName(), "Default Filter");
  EXPECT_EQ(in.Remaining(), 0u);
}

TEST(SystemLoggingParam, TheServerKeepsItsFiltersAndAnotherServerCopiesThem) {
  CAdminDoc doc;
  doc.AddServer(std::make_unique<CKernelData>());
  doc.AddServer(std::make_unique<CKernelData>());
  CKernelData* first = doc.GetServer(0);
  CKernelData* second = doc.GetServer(1);
  CSystemLoggingParam* param = CSystemLoggingParam::ForServer(&doc, first);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(CSystemLoggingParam::ForServer(&doc, first), param);  // made once
  EXPECT_EQ(param->TraceLogFilters().GetSize(), 1);
  param->TraceLogFilters().Add(std::make_unique<CTraceLogFilter>("Events for Gateway", 69));
  param->TraceLogFilters().SelectFilter("Events for Gateway");

  // Saved and loaded with the server.
  CArchiveStream out;
  out.WriteObject(first);
  CArchiveStream in(out.Data());
  std::unique_ptr<CObject> loaded = in.ReadObject(&CKernelData::classInfo);
  ASSERT_NE(loaded, nullptr);
  auto* server = static_cast<CKernelData*>(loaded.get());
  auto* kept = dynamic_cast<CSystemLoggingParam*>(
      server->GridLayouts()[CSystemLoggingParam::kLayoutName].get());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->TraceLogFilters().GetCurrentFilterName(), "Events for Gateway");
  EXPECT_EQ(kept->TraceLogFilters().GetSize(), 2);

  // A server without its own takes a copy of another server's, filters included; the copy is
  // its own from then on.
  CSystemLoggingParam* copy = CSystemLoggingParam::ForServer(&doc, second);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, param);
  EXPECT_EQ(copy->TraceLogFilters().GetSize(), 2);
  copy->TraceLogFilters().SelectFilter("Default Filter");
  EXPECT_EQ(param->TraceLogFilters().GetCurrentFilterName(), "Events for Gateway");
  EXPECT_EQ(CSystemLoggingParam::ForServer(nullptr, nullptr), nullptr);
}

}  // namespace
