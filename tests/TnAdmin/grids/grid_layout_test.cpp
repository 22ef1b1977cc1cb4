// The shared layout: zoom steps, the stored parameter's head and bounded body, the
// compiled-in layouts, the version check and merge, and the copy to another server.
#include "CAdminDoc.h"
#include "CArchiveStream.h"
#include "CGXSharedBrowseParam.h"
#include "CKernelData.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "GridLayoutResources.h"
#include "GridZoom.h"
#include "TraceTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Stores shared layouts to bytes, loads them back and compares. The stored form is one byte of
// object version, four bytes of layout version and then the body, which begins with a version of
// its own; several tests change bytes at these offsets. CheckParamVersion then brings a loaded
// layout to the version the console expects, by merging or replacing. The last test follows a
// layout from one server to another and through the document archive.
std::vector<uint8_t> Store(const CGXSharedBrowseParam& param) {
  CArchiveStream out;
  // The same Serialize also reads, depending on the stream, so it cannot be const.
  const_cast<CGXSharedBrowseParam&>(param).Serialize(out);
  return out.Data();
}

// The parameter is built without a version, because one that already has a version refuses a
// stored one. Exceptions pass through to the caller, and the tests for damaged input rely on that.
std::unique_ptr<CGXSharedBrowseParam> Load(const std::vector<uint8_t>& bytes) {
  CArchiveStream in(bytes);
  auto param = std::make_unique<CGXSharedBrowseParam>();
  param->Serialize(in);
  return param;
}

// The version is the caller's choice, so the same resource can play an older, a current or a newer
// layout.
std::unique_ptr<CGXSharedBrowseParam> FromResource(int id, int32_t version) {
  auto param = std::make_unique<CGXSharedBrowseParam>(version);
  EXPECT_TRUE(LoadGridLayoutResource(id, param->Layout()));
  return param;
}

class GridLayout : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }
  zlmtest::FakeUserInteraction user;
};

TEST(GridZoom, StepsByATenthBetweenTheLimits) {
  // A step multiplies or divides by 1.1 and drops the fraction: 44 gives 48.4, so 48, and 290 /
  // 1.1 gives 263.6, so 263. A step that would pass a limit is not taken at all: 300 would become
  // 330 and stays 300, 40 would become 36 and stays 40.
  const struct {
    int from, in, in2, out, out2;
  } cases[] = {
      {290, 319, 319, 263, 239},
      {44, 48, 52, 40, 40},
      {100, 110, 121, 90, 81},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    EXPECT_EQ(GridZoom::In(c.from), c.in);
    EXPECT_EQ(GridZoom::In(GridZoom::In(c.from)), c.in2);
    EXPECT_EQ(GridZoom::Out(c.from), c.out);
    EXPECT_EQ(GridZoom::Out(GridZoom::Out(c.from)), c.out2);
  }
  EXPECT_EQ(GridZoom::Out(40), 40);
  EXPECT_EQ(GridZoom::In(300), 300);
}

TEST_F(GridLayout, EveryCompiledInLayoutLoads) {
  std::vector<int> ids = GridLayoutResourceIds();
  // The list is compared whole and in order, so a new layout has to be entered here as well.
  EXPECT_EQ(ids, (std::vector<int>{101, 102, 103, 104, 201, 202, 203, 204}));
  for (int id : ids) {
    SCOPED_TRACE(id);
    GridLayoutData layout;
    std::string error;
    ASSERT_TRUE(ParseGridLayoutText(GridLayoutResourceText(id), layout, &error)) << error;
    EXPECT_FALSE(layout.columns.empty());
  }
  GridLayoutData login;
  ASSERT_TRUE(LoadGridLayoutResource(101, login));
  ASSERT_EQ(login.columns.size(), 5u);
  EXPECT_EQ(login.columns[4].heading, "Login Status");
  // ColumnWidth counts from 1, so 5 is the entry columns[4], and 0 is the column in front of them.
  // The widths differ from the standard width, which shows that they were really read.
  EXPECT_EQ(login.ColumnWidth(5), 39476);
  EXPECT_EQ(login.ColumnWidth(0), 4828);
  EXPECT_EQ(login.standardWidth, 2556);
  EXPECT_EQ(login.styles.size(), 7u);
  EXPECT_NE(login.FindStyle("Prev PSW (Open Mode)"), nullptr);
  EXPECT_EQ(login.properties.header[0][1], "Name (IP)");
  EXPECT_EQ(login.properties.footer[0][2], "$P/$N");
  GridLayoutData ldap;
  ASSERT_TRUE(LoadGridLayoutResource(201, ldap));
  EXPECT_EQ(ldap.ColumnWidth(8), 3550);  // "User" is a standard column
  EXPECT_EQ(ldap.properties.title, "LDAP Servers");
  GridLayoutData rules;
  ASSERT_TRUE(LoadGridLayoutResource(203, rules));
  EXPECT_EQ(rules.headerRows, 2);
  EXPECT_TRUE(rules.rowHeadersHidden);
  EXPECT_EQ(rules.headerCells[0].text, "Destination");
  EXPECT_EQ(rules.headerCells[0].columns, 2);
}

TEST_F(GridLayout, AMissingOrBrokenLayoutIsTracedAndLeavesTheTargetAlone) {
  // The capture has to exist before the failing load, or its trace line would be missed.
  tracetest::TraceCapture capture;
  dbg_SetLevel("Monitoring", DBG_ERROR);
  GridLayoutData layout;
  layout.name = "kept";
  EXPECT_FALSE(LoadGridLayoutResource(999, layout));
  // The name set above is the sign that a failed load has not begun to fill the target.
  EXPECT_EQ(layout.name, "kept");
  const auto lines = tracetest::TakeConsoleLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].module, "Monitoring");
  EXPECT_EQ(lines[0].level, 1u);
  EXPECT_EQ(lines[0].text, "Failed to load GX resource 999\n");

  const char* broken[] = {"column \"A\" wide", "style \"x\" text #12", "header-cell 0 9 1 1 \"x\"",
                          "column \"open",     "unknown word",         "header 2 left \"x\""};
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    // A new string for each case, so that a message left by the case before cannot pass for this
    // one.
    std::string error;
    EXPECT_FALSE(ParseGridLayoutText(text, layout, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(GridLayout, TheHeadCarriesObjectAndLayoutVersionThenTheLayout) {
  auto param = FromResource(101, 4);
  const std::vector<uint8_t> bytes = Store(*param);
  // The checks below index up to byte 5, so a shorter result has to end the test here.
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(bytes[0], 2);
  // The layout version is stored low byte first, so 4 becomes 4, 0, 0, 0.
  EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 1, bytes.begin() + 5)),
            (std::vector<uint8_t>{4, 0, 0, 0}));
  auto again = Load(bytes);
  EXPECT_EQ(again->GetLayoutVersion(), 4);
  EXPECT_EQ(again->Layout(), param->Layout());
  EXPECT_TRUE(user.boxes.empty());
}

TEST_F(GridLayout, ColumnStylesAreKeptAndALayoutWithoutThemIsWrittenAsBefore) {
  auto plain = FromResource(104, 2);
  const std::vector<uint8_t> before = Store(*plain);
  EXPECT_EQ(before[5], 1);  // the body's version
  auto styled = FromResource(104, 2);
  GridStyle style;
  // The mask says which fields of the style count; a colour without its bit would not be part of
  // the style.
  style.included = GridStyle::kBackColor | GridStyle::kAlignment;
  style.backColor = 0x123456;
  style.alignment = GridStyle::kRight;
  styled->Layout().columns[2].style = style;
  std::vector<uint8_t> bytes = Store(*styled);
  // The body's version rises from 1 to 2 just because one column has a style. With the style gone
  // it falls back, and the bytes equal the earlier ones.
  EXPECT_EQ(bytes[5], 2);
  EXPECT_EQ(Load(bytes)->Layout(), styled->Layout());
  // Dropped again: the bytes of old.
  styled->Layout().columns[2].style = {};
  EXPECT_EQ(Store(*styled), before);
  // A column style may not carry a name: the stored form is refused.
  styled->Layout().columns[2].style = style;
  styled->Layout().columns[2].style.name = "x";
  EXPECT_THROW(Load(Store(*styled)), CArchiveException);
}

TEST_F(GridLayout, OldObjectVersionsLoadAsLayoutVersionZero) {
  auto param = FromResource(204, 3);
  std::vector<uint8_t> bytes = Store(*param);
  for (uint8_t objectVersion : {0, 1}) {
    std::vector<uint8_t> old{objectVersion};
    // Objects of version 0 and 1 had no layout version, so the four bytes after the first are left
    // out and the body follows directly. The 3 stored above is gone with them, and 0 is reported.
    old.insert(old.end(), bytes.begin() + 5, bytes.end());
    EXPECT_EQ(Load(old)->GetLayoutVersion(), 0);
  }
}

TEST_F(GridLayout, RefusedHeadsShowTheMessageAndAbortTheLoad) {
  auto param = FromResource(104, 2);
  std::vector<uint8_t> bytes = Store(*param);
  // One more than the version 2 that is written today.
  bytes[0] = 3;
  EXPECT_THROW(Load(bytes), CUserException);
  // The head is valid again, so the second refusal can only come from the version the parameter
  // already has.
  bytes[0] = 2;
  // A parameter whose version is already known takes no stored one.
  CGXSharedBrowseParam known(2);
  CArchiveStream in(bytes);
  EXPECT_THROW(known.Serialize(in), CUserException);
  // Refused heads show a box and throw CUserException, while the damaged bodies below end in
  // CArchiveException.
  ASSERT_EQ(user.boxes.size(), 2u);
  for (const auto& box : user.boxes)
    EXPECT_EQ(box.text, "Invalid file version (Bad object version)");
}

TEST_F(GridLayout, ADamagedBodyIsRefusedWithoutAHugeAllocation) {
  const std::vector<uint8_t> good = Store(*FromResource(101, 4));
  // Cut anywhere: refused.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    std::vector<uint8_t> shortened(good.begin(), good.begin() + long(cut));
    // Which exception comes depends on where the data ends, so any will do.
    EXPECT_ANY_THROW(Load(shortened)) << cut;
  }
  // Counts and values beyond the limits: the column count (after name and seven fields).
  auto withColumns = [&](uint16_t count) {
    CGXSharedBrowseParam p(1);
    // The name must stay one character long: it takes a length byte and one letter, and the offset
    // of the count below is worked out from that.
    p.Layout().name = "x";
    CArchiveStream out;
    p.Serialize(out);
    std::vector<uint8_t> b = out.Data();
    // head 5, body version 1, name 2, six int32 = 24, two flags = 2: the count follows.
    const size_t at = 5 + 1 + 2 + 24 + 2;
    // Low byte first: 257 becomes 1 and 1, and 0xFFFE becomes 0xFE and 0xFF.
    b[at] = uint8_t(count);
    b[at + 1] = uint8_t(count >> 8);
    return b;
  };
  // Neither count has any column data behind it.
  EXPECT_THROW(Load(withColumns(0xFFFE)), CArchiveException);
  EXPECT_THROW(Load(withColumns(257)), CArchiveException);
  // A zoom of zero is no layout.
  CGXSharedBrowseParam zero(1);
  zero.Layout().properties.zoom = 0;
  EXPECT_THROW(Load(Store(zero)), CArchiveException);
}

TEST_F(GridLayout, AnOlderLayoutIsMergedKeepingTheUsersStyleSettings) {
  // Built from the current resource and then changed by hand, so that each difference from version
  // 4 is known.
  auto stored = FromResource(101, 3);
  stored->Layout().name = "Login Status";
  stored->Layout().properties.undoRecording = false;
  stored->Layout().columns.pop_back();  // the old layout lacked a column
  stored->Layout().columns[0].heading = "Old heading";
  GridStyle* granted = stored->Layout().FindStyle("Permission Granted");
  granted->backColor = 0x123456;
  stored->Layout().baseStyles[GridLayoutData::kStandard].fontSize = 14;
  // Supplies the layout to merge with, carrying the version that is asked for.
  auto create = [] { return FromResource(101, 4); };

  // The minimum of -1 lets version 3 through to the merge instead of a replacement. True means
  // that the stored parameter was changed.
  EXPECT_TRUE(CheckParamVersion(*stored, 4, -1, create));
  EXPECT_TRUE(user.boxes.empty());
  EXPECT_EQ(stored->GetLayoutVersion(), 4);
  const GridLayoutData& merged = stored->Layout();
  // Columns and headings come from the new layout, so the dropped column is back and the old
  // heading gone. Style colours, font size and the undo setting come from the stored one.
  ASSERT_EQ(merged.columns.size(), 5u);
  EXPECT_EQ(merged.columns[0].heading, "Login Category");
  EXPECT_EQ(merged.FindStyle("Permission Granted")->backColor, 0x123456u);
  EXPECT_EQ(merged.baseStyles[GridLayoutData::kStandard].fontSize, 14);
  EXPECT_FALSE(merged.properties.undoRecording);
  EXPECT_EQ(merged.FindStyle("Permission Requested")->backColor,
            FromResource(101, 4)->Layout().FindStyle("Permission Requested")->backColor);

  // The same version again: nothing to do.
  EXPECT_FALSE(CheckParamVersion(*stored, 4, -1, create));
}

TEST_F(GridLayout, ANewerLayoutWarnsAndIsMergedAllTheSame) {
  // Version 9 against the expected 4. After the warning the merge brings the parameter down to 4.
  auto stored = FromResource(101, 9);
  EXPECT_TRUE(CheckParamVersion(*stored, 4, -1, [] { return FromResource(101, 4); }));
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text.rfind("You are probably running an old version", 0), 0u);
  // The flags hold more than the icon, so only the icon's bits are compared.
  EXPECT_EQ(user.boxes[0].flags & MB_ICONMASK, MB_ICONERROR);
  EXPECT_EQ(stored->GetLayoutVersion(), 4);

  // Below the minimum the view replaces it.
  auto old = FromResource(103, 2);
  bool replaced = false;
  // Version 2 lies below the minimum 5, so the replace callback runs. There is no create function
  // here, because nothing is merged on this path.
  EXPECT_TRUE(
      CheckParamVersion(*old, 8, 5, nullptr, [&](CGXSharedBrowseParam&) { replaced = true; }));
  EXPECT_TRUE(replaced);
}

TEST_F(GridLayout, AServerWithoutTheLayoutGetsACopyOfAnothersAndBothAreStored) {
  CAdminDoc doc;
  auto a = std::make_unique<CKernelData>();
  auto b = std::make_unique<CKernelData>();
  // AddServer takes over the ownership, so the plain pointers have to be kept beforehand.
  CKernelData* first = a.get();
  CKernelData* second = b.get();
  doc.AddServer(std::move(a));
  doc.AddServer(std::move(b));
  auto param = FromResource(201, 3);
  // An unusual width marks this layout, so a copy can be told from one fresh from the resources.
  param->Layout().columns[1].width = 777;
  first->GridLayouts()["LDAP Servers"] = std::move(param);

  // The second server has no layout of this name, so the lookup makes a copy of the first one's
  // and stores it there.
  CObject* copy = doc.FindGridLayout(second, "LDAP Servers");
  ASSERT_NE(copy, nullptr);
  auto* shared = dynamic_cast<CGXSharedBrowseParam*>(copy);
  ASSERT_NE(shared, nullptr);
  EXPECT_NE(copy, first->GridLayouts()["LDAP Servers"].get());
  EXPECT_EQ(shared->GetLayoutVersion(), 3);
  EXPECT_EQ(shared->Layout().columns[1].width, 777);
  // Each copy is its own from now on.
  shared->Layout().columns[1].width = 5;
  EXPECT_EQ(static_cast<CGXSharedBrowseParam*>(first->GridLayouts()["LDAP Servers"].get())
                ->Layout()
                .columns[1]
                .width,
            777);
  // No server has this one, so there is nothing to copy, and the lookup does not turn to the
  // compiled-in layouts.
  EXPECT_EQ(doc.FindGridLayout(second, "Login Status"), nullptr);

  // The server's record in the document file carries its layouts.
  CArchiveStream out;
  out.WriteObject(second);
  CArchiveStream in(out.Data());
  // The result owns the server and with it the layout that back points to, so it has to live until
  // the comparison.
  auto loaded = in.ReadObject(&CKernelData::classInfo);
  auto* server = static_cast<CKernelData*>(loaded.get());
  auto* back = dynamic_cast<CGXSharedBrowseParam*>(server->GridLayouts()["LDAP Servers"].get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Layout(), shared->Layout());
}

}  // namespace
