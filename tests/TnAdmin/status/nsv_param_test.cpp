// A node-status tab's saved layout: the shared layout, then the user columns, the visibility
// word of what the grid shows and the column-list version, read back as written.

#include "CArchiveStream.h"
#include "CNSVParam.h"
#include "ConsoleStrings.h"
#include "GridLayoutResources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<uint8_t> U32s(std::initializer_list<uint32_t> values) {
  std::vector<uint8_t> out;
  for (uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  return out;
}

// The bytes the parameter adds after its shared part.
std::vector<uint8_t> Tail(CNSVParam& param) {
  CArchiveStream shared;
  param.CGXSharedBrowseParam::Serialize(shared);
  CArchiveStream whole;
  param.Serialize(whole);
  const std::vector<uint8_t>& all = whole.Data();
  EXPECT_GE(all.size(), shared.Data().size());
  return std::vector<uint8_t>(all.begin() + std::ptrdiff_t(shared.Data().size()), all.end());
}

TEST(NSVParam, TailHoldsUserColumnsAndWhatTheGridShows) {
  RegisterConsoleStrings();
  CNSVParam param(8);
  ASSERT_TRUE(LoadGridLayoutResource(CNSVParam::kLayoutResource, param.Layout()));
  EXPECT_EQ(param.GetColumnListVersion(), 8u);
  param.UserColumns() = {8, 12};
  param.SetColumnShown([](uint32_t column) { return column == 8; });
  EXPECT_EQ(Tail(param), U32s({2, 8, 12, 0x100, 8}));

  // Read back through the class record, as the document reads its saved layouts.
  CArchiveStream out;
  out.WriteObject(&param);
  CArchiveStream in(out.Data());
  std::unique_ptr<CObject> back = in.ReadObject(&CGXSharedBrowseParam::classInfo);
  auto* loaded = dynamic_cast<CNSVParam*>(back.get());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(in.Remaining(), 0u);
  EXPECT_EQ(loaded->GetLayoutVersion(), 8);
  EXPECT_EQ(loaded->Layout(), param.Layout());
  EXPECT_EQ(loaded->UserColumns(), (std::vector<uint32_t>{8, 12}));
  EXPECT_EQ(loaded->GetVisibilityWord(), 0x100u);
  EXPECT_EQ(loaded->GetColumnListVersion(), 8u);
  EXPECT_FALSE(loaded->IsUsedByGrid());
}

TEST(NSVParam, ColumnsAboveThirtyOneWrapAndAParameterWithoutGridKeepsItsChoices) {
  CNSVParam param(8);
  param.UserColumns() = {3, 33};
  param.SetColumnShown([](uint32_t column) { return column == 33; });
  EXPECT_EQ(Tail(param), U32s({2, 3, 33, 0x2, 8}));
  // Its window closed: what it held last is written again, not an empty list.
  param.SetColumnShown({});
  EXPECT_EQ(Tail(param), U32s({2, 3, 33, 0x2, 8}));
  CNSVParam empty(5);
  EXPECT_EQ(Tail(empty), U32s({0, 0, 5}));
}

TEST(NSVParam, ACountPastTheEndIsDamage) {
  CNSVParam param(8);
  CArchiveStream shared;
  param.CGXSharedBrowseParam::Serialize(shared);
  std::vector<uint8_t> bytes = shared.Data();
  const std::vector<uint8_t> tail = U32s({0x40000000, 1, 2, 3});
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  CArchiveStream in(bytes);
  CNSVParam loaded;
  EXPECT_THROW(loaded.Serialize(in), CArchiveException);
}

}  // namespace
