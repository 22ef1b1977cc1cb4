// End to end: the console document logged in to the stand-in server on 127.0.0.2, the
// Bandwidth Control page of demo nodes opened through the document's entry point over the page
// table. Typed limits go out as one update of the node's row in bit/s, and the rows the server
// pushes back refresh the page.

#include "CBandwidthControlPage.h"
#include "SheetServerTest.h"

#include "data/CBaseData.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;
using Page = CBandwidthControlPage;

class BandwidthControlEndToEnd : public SheetServerTest {
 protected:
  static void Type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  static int64_t Field(CKernelData* server, const char* number, const char* field) {
    return CKernelData::RowInt(server->GetTable(kNodeBaseTableId),
                               server->FindRecord(number, kNodeBaseTableId), field);
  }
};

TEST_F(BandwidthControlEndToEnd, TypedLimitsReachTheServerAsOneUpdateAndThePushedRowsRefresh) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc);
  ASSERT_NE(server, nullptr);

  // The demo's H.323 endpoint: both its call limit and its maximum are the console's to set.
  const char* endpoint = "2005";
  Page* page = OpenPage<Page>(doc, server, endpoint);
  ASSERT_NE(page, nullptr) << "the page took its placeholder's place";
  auto* calls = page->Control<QLineEdit>(Page::IDC_CALLS);
  auto* maximum = page->Control<QLineEdit>(Page::IDC_MAX);
  ASSERT_EQ(calls->text(), "4");
  ASSERT_EQ(maximum->text(), "2048");

  ASSERT_EQ(zlm->Control("clear"), "OK");
  Type(maximum, "384");
  Type(calls, "2");
  ASSERT_TRUE(sheet->ApplyNow()) << (user.boxes.empty() ? "" : user.boxes.back().text);
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("[change 2 "), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[change tables 76:1]"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[change keys 76:2005]"), std::string::npos) << recorded;
  EXPECT_EQ(recorded.find("[change", recorded.find("[change keys") + 1), std::string::npos)
      << "one update only: " << recorded;
  // The server stored the values in bit/s and pushed the row back.
  ASSERT_TRUE(PumpUntil([&] { return Field(server, endpoint, "MaxBandwidth") == 384000; }));
  EXPECT_EQ(Field(server, endpoint, "MaxNumberOfCalls"), 2);
  EXPECT_FALSE(sheet->HasUnappliedChanges());

  // A row the server pushes for another reason refreshes the page.
  ASSERT_EQ(zlm->Control("update NodeBase 2005 MaxBandwidth=512000 MaxNumberOfCalls=5"), "OK");
  ASSERT_TRUE(PumpUntil([&] { return calls->text() == "5"; }));
  EXPECT_EQ(maximum->text(), "512");
  EXPECT_FALSE(page->RowDirty(Page::kMaxRow));

  // A desktop's maximum alone: the desktop keeps its call limit to itself.
  Page* desk = OpenPage<Page>(doc, server, "2000");
  ASSERT_NE(desk, nullptr);
  EXPECT_FALSE(desk->Control<QCheckBox>(Page::IDC_CALLS_CHECK)->isVisible());
  EXPECT_EQ(desk->SetupBandwidth(), 2048);
  ASSERT_EQ(zlm->Control("clear"), "OK");
  Type(desk->Control<QLineEdit>(Page::IDC_MAX), "384");
  ASSERT_TRUE(sheet->ApplyNow()) << (user.boxes.empty() ? "" : user.boxes.back().text);
  const std::string desktop = zlm->Control("recorded");
  EXPECT_NE(desktop.find("[change tables 76:1]"), std::string::npos) << desktop;
  ASSERT_TRUE(PumpUntil([&] { return Field(server, "2000", "MaxBandwidth") == 384000; }));
  EXPECT_EQ(desk->Control<QLineEdit>(Page::IDC_MAX)->text(), "384");
}

}  // namespace
