// End to end: the console document logged in to the stand-in server, the MCU Services page of
// a demo endpoint opened through the document's entry point over the page table. Dedicating
// the ad-hoc service another endpoint holds asks first: No sends nothing at all, Yes moves the
// dedication in one apply, and the server's pushed rows refresh the page.

#include "CGWServicesPage.h"
#include "CMCUServicesPage.h"
#include "SheetServerTest.h"

#include "data/CBaseData.h"
#include "util/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace admindoc;

constexpr int16_t kDedicated = 24;
constexpr int16_t kMCUService = 72;

class MCUServicesEndToEnd : public SheetServerTest {
 protected:
  MCUServicesEndToEnd() { address = "127.0.0.2"; }
  static std::string OwnerOf(CKernelData* server, const std::string& service) {
    const CBaseData* table = server->GetTable(kDedicated);
    for (int r = 0; table && r < table->GetRecordCount(); ++r)
      if (CKernelData::RowText(table, table->GetRecord(r), "MemberNumber") == service)
        return CKernelData::RowText(table, table->GetRecord(r), "OwnerNumber");
    return {};
  }
};

TEST_F(MCUServicesEndToEnd, AnApplyCancelledAt2112SendsNothingAndYesMovesTheDedication) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  AttachMainView(doc);
  CKernelData* server = LogIn(doc);
  ASSERT_NE(server, nullptr);

  // The demo's MCU service becomes an ad-hoc one, dedicated to endpoint 2001.
  {
    CDatabaseMsg update;
    CBaseData* services = update.CloneTableById(*server->GetTables(), kMCUService);
    ASSERT_NE(services, nullptr);
    const uint8_t* row = server->FindRecord("7201", kMCUService);
    ASSERT_NE(row, nullptr);
    services->AddRecord(row);
    services->SetBool("IsAdHoc", true);
    services->BuildKeys(true);
    ASSERT_TRUE(server->SendDBMessage(update, DB_UPDATE, 1029));
    CDatabaseMsg add;
    CBaseData* dedicated = add.CloneTableById(*server->GetTables(), kDedicated);
    ASSERT_NE(dedicated, nullptr);
    dedicated->AddRecord();
    dedicated->SetText("OwnerNumber", "2001");
    dedicated->SetText("MemberNumber", "7201");
    dedicated->BuildKeys(true);
    ASSERT_TRUE(server->SendDBMessage(add, DB_ADDNEW, 1029));
    ASSERT_TRUE(PumpUntil([&] { return OwnerOf(server, "7201") == "2001"; }));
  }

  auto* page = OpenPage<CMCUServicesPage>(doc, server, "2000");
  ASSERT_NE(page, nullptr) << "the MCU Services page took its placeholder's place";
  auto* services = page->Control<QComboBox>(CMCUServicesPage::IDC_SERVICE);
  ASSERT_EQ(services->currentText(), "No Service");
  const int index = services->findText("MCU Service");
  ASSERT_GE(index, 0);
  services->setCurrentIndex(index);
  emit services->activated(index);

  ASSERT_EQ(zlm->Control("clear"), "OK");
  user.ScriptAnswers({IDNO});
  EXPECT_FALSE(sheet->ApplyNow());
  std::string question = LoadResString(2112);
  question.replace(question.find("%s"), 2, "2001");
  ASSERT_FALSE(user.boxes.empty());
  EXPECT_EQ(user.boxes.back().text, question);
  // Nothing reached the server: no change set of any action.
  const std::string recorded = zlm->Control("recorded");
  EXPECT_EQ(recorded.find("[change"), std::string::npos) << recorded;
  EXPECT_EQ(OwnerOf(server, "7201"), "2001");

  user.ScriptAnswers({IDYES});
  ASSERT_TRUE(sheet->ApplyNow()) << (user.boxes.empty() ? "" : user.boxes.back().text);
  ASSERT_TRUE(PumpUntil([&] { return OwnerOf(server, "7201") == "2000"; }));
  // The pushed rows refresh the page: the node's own dedication is shown.
  ASSERT_TRUE(PumpUntil([&] { return services->currentText() == "MCU Service"; }));
  EXPECT_FALSE(sheet->HasUnappliedChanges());
}

TEST_F(MCUServicesEndToEnd, GatewayRulesGoOutAsOneUpdateOfTheNodesRulesRow) {
  zlmtest::FakeUserInteraction user;
  CAdminDoc& doc = NewDoc();
  CKernelData* server = LogIn(doc);
  ASSERT_NE(server, nullptr);
  ASSERT_NE(server->FindRecord("2000", 45), nullptr) << "an endpoint keeps its rules row";

  auto* page = OpenPage<CGWServicesPage>(doc, server, "2000");
  ASSERT_NE(page, nullptr) << "the Gateway Services page took its placeholder's place";
  EXPECT_TRUE(page->Control<QRadioButton>(CGWServicesPage::IDC_HIGHER)->isChecked());
  QTest::mouseClick(page->Control<QRadioButton>(CGWServicesPage::IDC_HIGHER_THEN_LOWER),
                    Qt::LeftButton);
  QTest::mouseClick(page->Control<QCheckBox>(CGWServicesPage::IDC_LOWER_CHECK), Qt::LeftButton);

  ASSERT_EQ(zlm->Control("clear"), "OK");
  ASSERT_TRUE(sheet->ApplyNow()) << (user.boxes.empty() ? "" : user.boxes.back().text);
  const std::string recorded = zlm->Control("recorded");
  EXPECT_NE(recorded.find("[change tables 45:1]"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("[change keys 45:2000]"), std::string::npos) << recorded;
  ASSERT_TRUE(PumpUntil([&] {
    const uint8_t* row = server->FindRecord("2000", 45);
    return row && CKernelData::RowInt(server->GetTable(45), row, "LowerBWDeltaLimit") == 64;
  }));
  EXPECT_EQ(
      CKernelData::RowInt(server->GetTable(45), server->FindRecord("2000", 45), "BWSearchRule"), 2);
  // The pushed row refreshed the page.
  ASSERT_TRUE(PumpUntil([&] {
    return page->Control<QLineEdit>(CGWServicesPage::IDC_LOWER_LIMIT)->text() == "64" &&
           !sheet->HasUnappliedChanges();
  }));
}

}  // namespace
