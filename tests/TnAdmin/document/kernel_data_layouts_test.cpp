#include "CAdminDocVersion.h"
#include "CArchiveStream.h"
#include "CGXGridParam.h"
#include "CKernelData.h"
#include "ConsoleStrings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<CKernelData> Load(const std::vector<uint8_t>& bytes) {
  CArchiveStream in(bytes);
  std::unique_ptr<CObject> object = in.ReadObject(&CKernelData::classInfo);
  return std::unique_ptr<CKernelData>(static_cast<CKernelData*>(object.release()));
}

// A server record (schema 258, no connection, user "admin") whose saved grid layouts hold
// one object of the named class, written with its own data as given.
std::vector<uint8_t> RecordWithLayout(const std::string& layoutClass, uint16_t layoutSchema,
                                      const std::vector<uint8_t>& layoutData) {
  CArchiveStream out;
  int self = 0, layout = 0;
  out.WriteObjectTag(&self, "CKernelData", 258);
  out.WriteObjectTag(nullptr, "", 0);
  out << std::string("admin");
  out.WriteCount(1);
  out << std::string("Node Status");
  out.WriteObjectTag(&layout, layoutClass, layoutSchema);
  out.Write(layoutData.data(), layoutData.size());
  out << int32_t{0} << std::string();
  return out.Data();
}

// The shape of a file that nests servers through their grid-layout lists: each level is a
// server whose one layout is the next server (the class already known, tag 0x8000 | 3).
std::vector<uint8_t> NestedServers(int depth) {
  CArchiveStream out;
  int self = 0;
  out.WriteObjectTag(&self, "CAdminDocVersion", 257);
  out.WriteObjectTag(&out, "CKernelData", 258);
  for (int i = 0; i < depth; ++i) {
    out << uint16_t{0} << std::string() << uint16_t{1} << std::string() << uint16_t{0x8003};
  }
  return out.Data();
}

TEST(KernelDataLayouts, GridParametersAreKeptThroughSaveAndLoad) {
  auto server = Load(RecordWithLayout("CGXGridParam", CGXGridParam::kSchema, {}));
  ASSERT_EQ(server->GridLayouts().size(), 1u);
  ASSERT_TRUE(server->GridLayouts().count("Node Status"));
  EXPECT_TRUE(server->GridLayouts()["Node Status"]->IsKindOf(&CGXGridParam::classInfo));

  CArchiveStream out;
  out.WriteObject(server.get());
  auto again = Load(out.Data());
  ASSERT_EQ(again->GridLayouts().size(), 1u);
  EXPECT_TRUE(again->GridLayouts()["Node Status"]->IsKindOf(&CGXGridParam::classInfo));
}

TEST(KernelDataLayouts, LayoutsOfAnyOtherClassAreRefused) {
  RegisterConsoleStrings();
  for (const char* other : {"CKernelData", "CAdminDocVersion", "CAdminKernelConnection"}) {
    SCOPED_TRACE(other);
    EXPECT_THROW(Load(RecordWithLayout(other, 257, {})), CArchiveException);
  }
}

TEST(KernelDataLayouts, ServersNestedThroughLayoutsAreRefusedWithoutDeepRecursion) {
  // 5,000 levels overflowed the stack when any class was taken as a layout.
  for (int depth : {1, 2, 5000}) {
    SCOPED_TRACE(depth);
    CArchiveStream in(NestedServers(depth));
    auto version = in.ReadObject(&CAdminDocVersion::classInfo);
    ASSERT_NE(version, nullptr);
    EXPECT_THROW(in.ReadObject(&CKernelData::classInfo), CArchiveException);
  }
}

}  // namespace
