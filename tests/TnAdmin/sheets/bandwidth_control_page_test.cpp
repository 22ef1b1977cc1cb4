// The Bandwidth Control page on the offscreen platform, over a server loaded from the
// document's fixture: the ranges and allowed values of the device families, the rows that
// limit one another, the coupled edits, what multi-node selections show and store, which
// rows the kinds show, and pictures of the page (build/screenshots/bandwidth_control_*.png).

#include "CBandwidthControlPage.h"
#include "CMultiPropertySheet.h"
#include "CPlaceholderPage.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"
#include "SheetTestSupport.h"

#include "util/StringTable.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sheettest;
using Page = CBandwidthControlPage;

// These two ids tell Sent which table to search. The first is used for the fields the fixture
// writes through CTolvanData, the second for the Bandwidth it writes through
// CZRTDeskTopMultiCastData.
constexpr int16_t kTolvan = 103;
constexpr int16_t kMulticast = 118;

// Keeps a copy of every change set it records.
class CapturingSender : public RecordingSender {
 public:
  // The set is captured before the base class handles it, so it is on record whatever result the
  // base class then returns to the sheet.
  bool SendDBMessage(CKernelData& server, CDatabaseMsg& set, int16_t action,
                     unsigned msgId) override {
    sets.push_back(std::make_unique<CDatabaseMsg>());
    sets.back()->Assign(set);
    return RecordingSender::SendDBMessage(server, set, action, msgId);
  }
  // A field of the sent row with that Number, or none.
  std::optional<int64_t> Sent(int16_t tableId, const std::string& number, const char* field) {
    // Sets are searched in the order they were sent and the first row with the number wins. Tests
    // that open a page more than once therefore rely on Open emptying the list in between.
    for (auto& set : sets) {
      const CBaseData* table = set->FindTableById(tableId);
      for (int r = 0; table && r < table->GetRecordCount(); ++r)
        if (CKernelData::RowText(table, table->GetRecord(r), "Number") == number)
          return CKernelData::RowInt(table, table->GetRecord(r), field);
    }
    // An empty result means no row for that node went out in the table, which differs from a row
    // that stores -1 or 0. EXPECT_FALSE on the result checks exactly this absence.
    return std::nullopt;
  }
  std::vector<std::unique_ptr<CDatabaseMsg>> sets;
};

// One line of the fixture's device table. The fields named Kbps are multiplied by 1000 when they
// are stored, so 1536 becomes 1536000, while setup, offline and multicast go into their rows
// unscaled.
struct Device {
  const char* number;
  uint64_t mask;
  int maxCalls;  // -1: no limit
  int maxKbps;   // -1: no limit
  int minKbps;
  // The -2 is a separate mark because -1 already means "no limit" elsewhere in this table. A
  // device with -2 gets no hardware row at all, which is how 2200 and 4001 differ from their
  // neighbours.
  int setup = -2;  // MaxSetupBandwidth of a hardware row; -2: none
  int zrt = 0;     // with a Tolvan row when not 0
  int defaultKbps = 0, mcMaxKbps = -1, offline = 0;
  int multicast = -2;  // ZRTDeskTopMultiCast Bandwidth; -2: no row
};

class BandwidthPage : public ::testing::Test {
 protected:
  // Strings and page classes are registered before a test can open a sheet. The server is then
  // loaded from the fixture, and the bandwidth fields are written straight into the loaded node
  // table, since the node description used here carries only the call limit.
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterBandwidthControlPage();
    RegisterPlaceholderPages();
    // The earlier prompts are kept because the scripted ones are a member of this test object and
    // die with it; TearDown puts the earlier ones back.
    previousPrompts = SetSheetPrompts(&prompts);
    docfixture::CServerFixture f;
    f.Admin("9001", 3).Node({.number = "9001", .description = "admin", .mask = 0x1});
    // The columns follow the order of Device. Node 2000, for example, has 2 calls, a maximum of
    // 1536, a minimum of 128, a setup bandwidth of 2048, version 50000, a default of 768, a
    // multicast maximum of 1024, an offline limit of 256 and a multicast default of 512.
    const Device devices[] = {
        {"2000", 0x200, 2, 1536, 128, 2048, 50000, 768, 1024, 256, 512},  // desktops
        {"2001", 0x200, -1, 1024, 128, 2048, 50000, 768, -1, 256, 512},
        {"2100", 0x1000, -1, 2048, 128, 2048, 50000, 768, 1024, 256, 768},  // Orbis
        {"4000", 0x10000, 4, 2048, 64},                                     // KT70
        {"2200", 0x400, -1, 2048, 128, -2, 50000, 768, -1, 256},            // CS12 without hardware
        {"4001", 0x10000, 4, 2048, 64},               // a KT70 whose capacities are not known
        {"3000", 0x100000000ull, 1, 768, 128, 1536},  // Quill
        {"5000", 0x1000000, 2, 1024, 0},              // H.323 endpoints
        {"5001", 0x1000000, -1, 1024, 0},
        {"5002", 0x1000000, 3, 1024, 0},
        {"7200", 0x40000000, -1, -1, 0},         // MCU
        {"7201", 0x100, -1, -1, 0},              // MCU service
        {"7301", 0x800000000000ull, -1, -1, 0},  // TnB service
        {"7400", 0x800000000ull, -1, -1, 0},     // Accord MCU
        {"7100", 0x20000000, -1, -1, 0},         // gateway service
        {"8100", 0x4, -1, -1, 0},                // zone
    };
    for (const Device& d : devices) {
      // The same text is the node's mac and the HWUniqueID of its hardware row, which ties the two
      // rows together. It is built from the number so that no two devices share a hardware row.
      const std::string mac = std::string("MAC-") + d.number;
      f.Node({.number = d.number,
              .description = std::string("Device ") + d.number,
              .mask = d.mask,
              .mac = mac,
              .maxCalls = int16_t(d.maxCalls)});
      if (d.setup != -2)
        f.AnyRow<CZRTHWGeneralData>({{"HWUniqueID", mac}}, {{"MaxSetupBandwidth", d.setup}});
      // A version of 0 leaves the row out. The multicast maximum keeps -1 as it is instead of
      // scaling it to -1000, so "no limit" survives the change to bit/s.
      if (d.zrt)
        f.AnyRow<CTolvanData>({{"Number", d.number}},
                              {{"ZRTVersion", d.zrt},
                               {"DefaultBW", int64_t(d.defaultKbps) * 1000},
                               {"MaxBandwidthForMC", d.mcMaxKbps < 0 ? -1 : d.mcMaxKbps * 1000},
                               {"MaxBandwidthWhenOffline", d.offline}});
      if (d.multicast != -2)
        f.AnyRow<CZRTDeskTopMultiCastData>({{"Number", d.number}}, {{"Bandwidth", d.multicast}});
    }
    // Only 4000 gets a capacity row. Its 4096000 bit/s is the 4096 that heads the list of allowed
    // values, and 4001 stays without one to cover the case of unknown capacities.
    f.AnyRow<CKTPropertiesData>(
        {{"Number", "4000"}}, {{"MaxPossibleBandwidth", 4096000}, {"MaxPossibleNumberOfCalls", 4}});
    ASSERT_TRUE(f.Load(server, "9001"));
    CBaseData* nodes = server.GetTable(kNodeBaseTableId);
    for (const Device& d : devices) {
      for (int r = 0; r < nodes->GetRecordCount(); ++r) {
        if (CKernelData::RowText(nodes, nodes->GetRecord(r), "Number") != d.number) continue;
        // SetFieldAt takes an address and a size, so the variables have the width of the field: 32
        // bits for the bandwidths and one byte for the flag below. A maximum of -1 is again left
        // unscaled.
        const int32_t max = d.maxKbps < 0 ? -1 : d.maxKbps * 1000, min = d.minKbps * 1000;
        nodes->SetFieldAt(r, nodes->GetFieldIndex("MaxBandwidth"), &max, sizeof max);
        nodes->SetFieldAt(r, nodes->GetFieldIndex("MinBandwidth"), &min, sizeof min);
        // Only 5000 allows calls with non-registered devices, so selecting it together with 5001
        // gives a mixed value for that box.
        const uint8_t allow = std::string(d.number) == "5000" ? 1 : 0;
        nodes->SetFieldAt(r, nodes->GetFieldIndex("AllowNREPCalls"), &allow, sizeof allow);
      }
    }
  }
  // The sheet goes first, while the sender, page sets and prompts it works with still exist. Only
  // then are the global prompts switched back.
  void TearDown() override {
    sheet.reset();
    SetSheetPrompts(previousPrompts);
  }
  // Builds the selection from the loaded rows, so each node's item type comes from its own data
  // and not from the test. The order of the numbers is the order in the selection.
  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    CNodeSelection selection;
    for (const char* number : numbers) {
      const uint8_t* row = server.FindRecord(number, kNodeBaseTableId);
      EXPECT_NE(row, nullptr) << number;
      selection.Add(NodeItemType(row, &server), number, &server);
    }
    return selection;
  }
  // Starts every scenario from a new sheet with empty records of sets, sends and boxes. A page or
  // control pointer from an earlier call dangles after this, so tests fetch them again. The result
  // is null when the sheet holds no page of this class.
  Page* Open(std::initializer_list<const char*> numbers) {
    sheet.reset();
    sender.sets.clear();
    sender.sends.clear();
    user.boxes.clear();
    pageSets.classes = {Page::kClassName};
    sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    sheet->SetPageSets(&pageSets);
    sheet->SetChangeSender(&sender);
    // An empty function stands in for the replay of held messages, since no messages are held back
    // in these tests.
    sheet->replayHeldMessages = [] {};
    const CNodeSelection selection = Nodes(numbers);
    sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
    sheet->show();
    // The tests ask for visibility and keyboard focus, and Qt reports a child as visible only when
    // its window is shown too, so the sheet must be on the platform before the page is returned.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* page = dynamic_cast<Page*>(sheet->FindPage(Page::kClassName));
    if (page) page->EnsureCreated();
    return page;
  }
  static QLineEdit* Edit(Page* page, int id) { return page->Control<QLineEdit>(id); }
  static QCheckBox* Box(Page* page, int id) { return page->Control<QCheckBox>(id); }
  // An edit the user can type in (the rules make the others read only).
  static bool Usable(QLineEdit* edit) { return edit->isEnabled() && !edit->isReadOnly(); }
  // Sends real key events so the page reacts as it does to a user. Each key is an edit of its own:
  // typing 512 passes through 5 and 51, and the coupled rows must not be left at those partial
  // values.
  static void Type(Page* page, int id, const QString& text) {
    QLineEdit* edit = Edit(page, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }
  // Empty when no box was shown since the last Open. That lets a test compare it with an empty
  // expected message to prove that nothing was complained about.
  std::string LastBox() const { return user.boxes.empty() ? "" : user.boxes.back().text; }

  zlmtest::FakeUserInteraction user;
  ScriptedPrompts prompts;
  ISheetPrompts* previousPrompts = nullptr;
  CKernelData server;
  TestPageSets pageSets;
  CapturingSender sender;
  // Declared last and so destroyed first, because the sheet holds plain pointers to pageSets and
  // sender above.
  std::unique_ptr<CMultiPropertySheet> sheet;
};

// ---------------------------------------------------------------------------------------
// Ranges and allowed values by family

TEST_F(BandwidthPage, TypedMaximumsAreCheckedByTheDevicesFamily) {
  // The text is compared in full, including the comma and space after the last value.
  const std::string kt70List =
      "You should use bandwidths from the following list: "
      "4096, 3072, 2048, 1536, 1024, 768, 512, 384, 320, 256, 192, 128, 64, ";
  // 200 is no multiple of 64 and fails the step rule, while 448 is 7 times 64 and passes. 832 is
  // 13 times 64, so it fails by range alone. Node 3000 stops at 768 although its setup bandwidth
  // is 1536, whereas node 2000 may go up to its setup bandwidth of 2048. The call limit ends at
  // 32767, the largest signed 16 bit number.
  struct Case {
    const char* node;
    int edit;
    const char* typed;
    std::string message;  // empty: accepted
  } cases[] = {
      {"4000", Page::IDC_MAX, "200", kt70List},
      {"4000", Page::IDC_MAX, "384", ""},
      {"5000", Page::IDC_MAX, "200", "Please type a value in 64 unit steps."},
      {"5000", Page::IDC_MAX, "448", ""},
      {"3000", Page::IDC_MAX, "64",
       "Please type a value between the current Minimum (128) and 768 in this field."},
      {"3000", Page::IDC_MAX, "832",
       "Please type a value between the current Minimum (128) and 768 in this field."},
      {"3000", Page::IDC_MAX, "704", ""},
      // The minimum may not pass the maximum.
      {"2000", Page::IDC_MIN, "1600",
       "Please type a value between 0 and the current Maximum (1536) in this field."},
      // Nor may the maximum fall below the minimum.
      {"2000", Page::IDC_MAX, "64",
       "Please type a value between the current Minimum (128) and 2048 in this field."},
      // Twelve digits are refused before any conversion to bit/s.
      {"5000", Page::IDC_MAX, "999999999999",
       "Please type a value between the current Minimum (64) and 4096 in this field."},
      {"5000", Page::IDC_CALLS, "40000", "Please type a value between 1 and 32767 in this field."},
      {"2000", Page::IDC_MC_MAX, "2048",
       "Please type a value between the current Minimum (0) and Maximum (1536) in this field."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + c.typed);
    Page* page = Open({c.node});
    ASSERT_NE(page, nullptr);
    Type(page, c.edit, QString::fromLatin1(c.typed));
    const bool applied = sheet->ApplyNow();
    EXPECT_EQ(applied, c.message.empty());
    EXPECT_EQ(LastBox(), c.message);
    if (!applied) {
      // A refused value must stop the whole apply, so nothing is sent, and the focus stays on the
      // edit that has to be corrected.
      EXPECT_TRUE(sender.sends.empty());
      EXPECT_TRUE(Edit(page, c.edit)->hasFocus());
    }
  }
}

TEST_F(BandwidthPage, AMaximumIsStoredInBitsPerSecondAndClearingItStoresMinusOne) {
  Page* page = Open({"2000"});
  EXPECT_EQ(page->SetupBandwidth(), 2048);
  EXPECT_EQ(Edit(page, Page::IDC_MAX)->text(), "1536");
  Type(page, Page::IDC_MAX, "384");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "2000", "MaxBandwidth"), 384000);
  // A changed node goes out as a whole row, so fields the user did not touch can be read from it
  // too. Finding a field in a sent row does not show that it was edited.
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "2000", "MaxNumberOfCalls"), 2) << "left as it was";

  // The multicast limit's box is enabled exactly while the maximum is not limited.
  page = Open({"2000"});
  QCheckBox* maximum = Box(page, Page::IDC_MAX_CHECK);
  QCheckBox* multicast = Box(page, Page::IDC_MC_MAX_CHECK);
  ASSERT_TRUE(maximum->isChecked());
  EXPECT_FALSE(multicast->isEnabled());
  QTest::mouseClick(maximum, Qt::LeftButton);
  EXPECT_FALSE(Usable(Edit(page, Page::IDC_MAX)));
  EXPECT_TRUE(multicast->isEnabled());
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "2000", "MaxBandwidth"), -1);
  // Node 2000 has a stored multicast maximum of 1024. Lifting the general maximum frees its box
  // but does not alter that value, so its row stays out of the set.
  EXPECT_FALSE(sender.Sent(kTolvan, "2000", "MaxBandwidthForMC")) << "nothing else changed";

  // Checking the maximum again forces the multicast limit on.
  page = Open({"2001"});
  maximum = Box(page, Page::IDC_MAX_CHECK);
  multicast = Box(page, Page::IDC_MC_MAX_CHECK);
  QTest::mouseClick(maximum, Qt::LeftButton);
  // Node 2001 has no multicast maximum, so its box is still clear after the first click. Without
  // this check the second click could not be shown to be what sets it.
  ASSERT_FALSE(multicast->isChecked());
  QTest::mouseClick(maximum, Qt::LeftButton);
  EXPECT_TRUE(multicast->isChecked());
  EXPECT_FALSE(multicast->isEnabled());
  // The user never touched this row. It must count as edited all the same, or the limit that was
  // forced on would show on the page but not be stored.
  EXPECT_TRUE(page->RowDirty(Page::kMulticastMaxRow));
  // Preset from the default multicast bandwidth (512).
  EXPECT_EQ(Edit(page, Page::IDC_MC_MAX)->text(), "512");
  // The maximum starts from its lowest value, below the stored minimum: it must be typed.
  EXPECT_FALSE(sheet->ApplyNow());
  EXPECT_EQ(LastBox(),
            "Please type a value between the current Minimum (128) and 2048 in this field.");
  // 1088 is 17 times 64 and lies between the minimum of 128 and the setup bandwidth of 2048. It is
  // above the 1024 stored before, so the old maximum does not cap the new one.
  Type(page, Page::IDC_MAX, "1088");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "2001", "MaxBandwidth"), 1088000);
  EXPECT_EQ(sender.Sent(kTolvan, "2001", "MaxBandwidthForMC"), 512000);
}

TEST_F(BandwidthPage, AMulticastLimitTheKindsHideIsNeitherCheckedNorStored) {
  // Checking the maximum again turns the multicast limit on, which a KT70 does not show.
  Page* page = Open({"4000"});
  ASSERT_FALSE(page->MulticastRowsShown());
  QCheckBox* maximum = Box(page, Page::IDC_MAX_CHECK);
  // The box starts checked, so two clicks switch the limit off and on again. That runs the
  // coupling but leaves the maximum at its lowest value, which is why a new one is typed before
  // applying.
  QTest::mouseClick(maximum, Qt::LeftButton);
  QTest::mouseClick(maximum, Qt::LeftButton);
  ASSERT_TRUE(Box(page, Page::IDC_MC_MAX_CHECK)->isChecked());
  Type(page, Page::IDC_MAX, "384");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "4000", "MaxBandwidth"), 384000);

  // A desktop client that is no desktop (no hardware row) keeps its Tolvan row as it is.
  page = Open({"2200"});
  ASSERT_FALSE(page->MulticastRowsShown());
  maximum = Box(page, Page::IDC_MAX_CHECK);
  QTest::mouseClick(maximum, Qt::LeftButton);
  QTest::mouseClick(maximum, Qt::LeftButton);
  Type(page, Page::IDC_MAX, "384");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "2200", "MaxBandwidth"), 384000);
  // No row of this table goes out for the node, although its stored default of 768 lies above the
  // new maximum of 384. Lowering the defaults is held back for hidden rows as well.
  EXPECT_FALSE(sender.Sent(kTolvan, "2200", "MaxBandwidthForMC"));
}

// Node 2100 starts with a maximum of 2048, a default of 768, a multicast maximum of 1024 and a
// multicast default of 768. A maximum of 512 is below all three, so each comes down to 512.
TEST_F(BandwidthPage, ANewMaximumLowersTheDefaultsAboveIt) {
  Page* page = Open({"2100"});
  ASSERT_TRUE(page->DefaultRowShown());
  ASSERT_TRUE(page->MulticastRowsShown());
  Type(page, Page::IDC_MAX, "512");
  EXPECT_EQ(Edit(page, Page::IDC_DEFAULT)->text(), "512");
  EXPECT_EQ(Edit(page, Page::IDC_MC_MAX)->text(), "512");
  EXPECT_EQ(Edit(page, Page::IDC_MC_DEFAULT)->text(), "512");
  // A raised minimum raises the default IP call bandwidth; a higher maximum raises nothing.
  Type(page, Page::IDC_MIN, "640");
  // The minimum of 640 is above the maximum of 512 at this moment. That is tolerated while
  // editing, since ranges are checked on apply, and the default follows the minimum even past the
  // maximum.
  EXPECT_EQ(Edit(page, Page::IDC_DEFAULT)->text(), "640");
  Type(page, Page::IDC_MAX, "1024");
  EXPECT_EQ(Edit(page, Page::IDC_DEFAULT)->text(), "640");
  EXPECT_EQ(Edit(page, Page::IDC_MC_MAX)->text(), "512");
  Type(page, Page::IDC_MIN, "768");
  EXPECT_EQ(Edit(page, Page::IDC_DEFAULT)->text(), "768");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "2100", "MaxBandwidth"), 1024000);
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "2100", "MinBandwidth"), 768000);
  EXPECT_EQ(sender.Sent(kTolvan, "2100", "DefaultBW"), 768000);
  // The multicast maximum stays at 512 although the minimum is now 768: a raised minimum pulls up
  // the default for IP calls but not the multicast values.
  EXPECT_EQ(sender.Sent(kTolvan, "2100", "MaxBandwidthForMC"), 512000);
  // This table keeps its bandwidth in kbit/s, so 512 is stored as it is shown, unlike the 512000
  // in the row before.
  EXPECT_EQ(sender.Sent(kMulticast, "2100", "Bandwidth"), 512);
}

TEST_F(BandwidthPage, TheSpinStepsBy64FromTheTypedValue) {
  Page* page = Open({"5000"});
  auto* spin = page->Control<QSpinBox>(Page::IDC_MAX_SPIN);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->singleStep(), 64);
  EXPECT_EQ(page->Control<QSpinBox>(Page::IDC_CALLS_SPIN)->singleStep(), 1);
  // The stored minimum of this endpoint is 0, yet the range starts at 64, the lowest maximum that
  // can be set.
  EXPECT_EQ(spin->minimum(), 64);
  EXPECT_EQ(spin->maximum(), 4096);
  Type(page, Page::IDC_MAX, "384");
  spin->stepBy(1);
  // The step starts from the typed 384 and gives 448. Had the spin kept the stored 1024 as its own
  // value, the result would be 1088.
  EXPECT_EQ(Edit(page, Page::IDC_MAX)->text(), "448");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5000", "MaxBandwidth"), 448000);
}

// ---------------------------------------------------------------------------------------
// Several nodes

TEST_F(BandwidthPage, CallLimitsThatDifferShowNAAndAreStoredOnlyWhenEdited) {
  // One with a limit, one without: indeterminate, "N/A" in a disabled edit.
  Page* page = Open({"5000", "5001"});
  EXPECT_EQ(Box(page, Page::IDC_CALLS_CHECK)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(Edit(page, Page::IDC_CALLS)->text(), "N/A");
  EXPECT_FALSE(Usable(Edit(page, Page::IDC_CALLS)));
  Type(page, Page::IDC_MAX, "512");  // something else to store
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  // Both rows are sent because their maximum went from 1024 to 512. This makes the untouched call
  // limits visible in the set, where each node must still have its own value, 2 and -1, and not a
  // merged one.
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5000", "MaxNumberOfCalls"), 2);
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5001", "MaxNumberOfCalls"), -1);

  // Two different limits: checked, "N/A" in an enabled edit, kept unless edited.
  page = Open({"5000", "5002"});
  EXPECT_EQ(Box(page, Page::IDC_CALLS_CHECK)->checkState(), Qt::Checked);
  EXPECT_EQ(Edit(page, Page::IDC_CALLS)->text(), "N/A");
  EXPECT_TRUE(Usable(Edit(page, Page::IDC_CALLS)));
  Type(page, Page::IDC_MAX, "512");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5000", "MaxNumberOfCalls"), 2);
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5002", "MaxNumberOfCalls"), 3);

  page = Open({"5000", "5002"});
  Type(page, Page::IDC_CALLS, "6");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  // Typing over "N/A" turns the differing limits of 2 and 3 into one value for all selected nodes.
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5000", "MaxNumberOfCalls"), 6);
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5002", "MaxNumberOfCalls"), 6);

  // Checking the indeterminate box limits both to the lowest value it allows.
  page = Open({"5000", "5001"});
  QTest::mouseClick(Box(page, Page::IDC_CALLS_CHECK), Qt::LeftButton);
  EXPECT_EQ(Box(page, Page::IDC_CALLS_CHECK)->checkState(), Qt::Checked);
  EXPECT_EQ(Edit(page, Page::IDC_CALLS)->text(), "1");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5001", "MaxNumberOfCalls"), 1);
}

TEST_F(BandwidthPage, NonRegisteredCallsThatDifferAreKeptUntilTheBoxIsClicked) {
  Page* page = Open({"5000", "5001"});
  QCheckBox* allow = Box(page, Page::IDC_ALLOW_NREP);
  EXPECT_EQ(allow->checkState(), Qt::PartiallyChecked);
  Type(page, Page::IDC_MAX, "512");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  // As with the call limits, the typed maximum is what brings both rows into the set. The partly
  // checked state must not be written as either on or off.
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5000", "AllowNREPCalls"), 1);
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5001", "AllowNREPCalls"), 0);

  page = Open({"5000", "5001"});
  allow = Box(page, Page::IDC_ALLOW_NREP);
  QTest::mouseClick(allow, Qt::LeftButton);
  EXPECT_EQ(allow->checkState(), Qt::Checked);
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  EXPECT_EQ(sender.Sent(kNodeBaseTableId, "5001", "AllowNREPCalls"), 1);
  // Rows are compared node by node. The click changes 5001 from 0 to 1 but leaves 5000 at 1, so
  // 5000 has no row in the set.
  EXPECT_FALSE(sender.Sent(kNodeBaseTableId, "5000", "AllowNREPCalls")) << "already allowed";
}

TEST_F(BandwidthPage, NothingChangedSendsNothing) {
  Page* page = Open({"2000", "2001"});
  ASSERT_NE(page, nullptr);
  // A maximum typed back to what both store.
  Type(page, Page::IDC_MIN, "128");
  ASSERT_TRUE(sheet->ApplyNow()) << LastBox();
  for (const auto& set : sender.sets) {
    // A set may still reach the sender after an apply without changes. What counts is that none of
    // its tables holds a row.
    for (int t = 0; t < set->GetTableCount(); ++t)
      EXPECT_EQ(set->GetTable(t)->GetRecordCount(), 0) << set->GetTable(t)->GetTableId();
  }
}

// ---------------------------------------------------------------------------------------
// Rows by kinds

TEST_F(BandwidthPage, TheKindsDecideRowsEnablingAndHelp) {
  // The flags follow the order of the checks in the loop. calls tells whether the call row is
  // shown and callsEnabled whether its box is enabled; the two are independent, as 4000 shows the
  // row disabled and 7200 hides it enabled.
  struct Case {
    const char* node;
    bool allow, calls, limits, minimum, defaultRow, multicast, offline, callsEnabled;
    int help;
  } cases[] = {
      {"2000", true, false, true, true, false, true, true, false, 12},  // DeskTop
      {"2100", true, false, true, true, true, true, true, false, 12},   // Orbis
      {"4000", true, true, true, true, true, false, false, false, 12},  // KT70
      {"5000", true, true, true, true, false, false, false, true, 12},  // H.323 endpoint
      // MCUs, MCU services, TnB services and Accord MCUs: only calls with non-registered devices.
      {"7200", true, false, false, false, false, false, false, true, 55},
      {"7201", true, false, false, false, false, false, false, true, 57},
      {"7301", true, false, false, false, false, false, false, true, 12},
      {"7400", true, false, false, false, false, false, false, true, 55},
      {"7100", false, false, true, false, false, false, false, true, 13},  // gateway service
      {"8100", false, true, true, false, false, false, false, true, 138},  // zone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    Page* page = Open({c.node});
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Box(page, Page::IDC_ALLOW_NREP)->isVisible(), c.allow);
    // The page's own answer and the real visibility of the control are both checked, so the rule
    // and the layout cannot drift apart unnoticed.
    EXPECT_EQ(page->CallsRowShown(), c.calls);
    EXPECT_EQ(Box(page, Page::IDC_CALLS_CHECK)->isVisible(), c.calls);
    EXPECT_EQ(page->LimitsShown(), c.limits);
    EXPECT_EQ(Box(page, Page::IDC_MAX_CHECK)->isVisible(), c.limits);
    EXPECT_EQ(Edit(page, Page::IDC_MIN)->isVisible(), c.minimum);
    EXPECT_EQ(Edit(page, Page::IDC_DEFAULT)->isVisible(), c.defaultRow);
    EXPECT_EQ(Edit(page, Page::IDC_MC_MAX)->isVisible(), c.multicast);
    EXPECT_EQ(Edit(page, Page::IDC_OFFLINE)->isVisible(), c.offline);
    EXPECT_EQ(Box(page, Page::IDC_CALLS_CHECK)->isEnabled(), c.callsEnabled);
    EXPECT_EQ(page->m_nIDHelp, c.help);
  }
  // The gateway service's maximum is not its own to limit.
  Page* page = Open({"7100"});
  EXPECT_FALSE(Box(page, Page::IDC_MAX_CHECK)->isEnabled());
  // The KT devices' call capacity is merged.
  page = Open({"4000"});
  EXPECT_EQ(page->MaxPossibleCalls(), 4);
  // Nothing known of a KT70's bandwidth: the general cap, not a range that refuses all.
  page = Open({"4001"});
  // -1 stands for an unknown setup bandwidth. Used directly as the upper end it would leave an
  // empty range, so the row falls back to 64 to 4096.
  EXPECT_EQ(page->SetupBandwidth(), -1);
  EXPECT_EQ(page->GetRowMaximum(Page::kMaxRow), 4096);
  EXPECT_EQ(page->GetRowMinimum(Page::kMaxRow), 64);
}

// Uses a server of its own, because the cases need particular version pairs and the shared devices
// have no AppVersion set.
TEST_F(BandwidthPage, OfflineLimitBySoftwareVersions) {
  docfixture::CServerFixture f;
  f.Admin("9001", 3).Node({.number = "9001", .description = "admin", .mask = 0x1});
  // The pairs sit on both sides of each limit. A desktop needs 50000 and its app version does not
  // matter, while the 16 type with 46000 needs an app version of 21100. The 12 type passes with
  // 45000 and 21100 but fails with 46000 and 99999, so a higher version is not always enough.
  struct Case {
    const char* number;
    ItemType type;
    int zrt, app;
    bool supported;
  } cases[] = {
      {"a", ITEM_DESKTOP, 50000, 0, true},      {"b", ITEM_DESKTOP, 49999, 99999, false},
      {"c", ITEM_CASTOR16, 46000, 21100, true}, {"d", ITEM_CASTOR16, 46000, 21099, false},
      {"e", ITEM_MIRO, 46000, 46100, true},     {"f", ITEM_SKIFF, 46000, 46099, false},
      {"g", ITEM_CASTOR12, 45000, 21100, true}, {"h", ITEM_CASTOR12, 45000, 21099, false},
      {"i", ITEM_DESKTOP, 45000, 99999, false}, {"j", ITEM_CASTOR12, 46000, 99999, false},
  };
  for (const Case& c : cases) {
    f.Node({.number = c.number, .description = c.number});
    f.AnyRow<CTolvanData>({{"Number", c.number}}, {{"ZRTVersion", c.zrt}, {"AppVersion", c.app}});
  }
  f.Node({.number = "k", .description = "no Tolvan row"});
  CKernelData other;
  ASSERT_TRUE(f.Load(other, "9001"));
  for (const Case& c : cases) {
    CNodeSelection selection;
    // The type is given directly instead of being derived from the row, so the nodes above need no
    // mask.
    selection.Add(c.type, c.number, &other);
    EXPECT_EQ(Page::IsOfflineLimitSupported(&other, selection), c.supported) << c.number;
  }
  CNodeSelection both;
  both.Add(ITEM_DESKTOP, "a", &other);
  both.Add(ITEM_CASTOR16, "c", &other);
  // Each node is judged by the rule of its own type, and the selection passes when all of them do.
  // One node without version data is enough to refuse it, and so is an empty selection.
  EXPECT_TRUE(Page::IsOfflineLimitSupported(&other, both));
  both.Add(ITEM_DESKTOP, "k", &other);
  EXPECT_FALSE(Page::IsOfflineLimitSupported(&other, both)) << "a node without its row";
  EXPECT_FALSE(Page::IsOfflineLimitSupported(&other, CNodeSelection()));
}

TEST_F(BandwidthPage, ScreenshotsOfADesktopAndOfAKT70) {
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  // Creates missing parent directories too and succeeds when the directory already exists, so
  // repeated runs simply write the pictures again.
  QDir().mkpath(dir);
  for (const auto& [node, name] : {std::pair{"2100", "bandwidth_control_desktop.png"},
                                   std::pair{"4000", "bandwidth_control_kt70.png"}}) {
    ASSERT_NE(Open({node}), nullptr);
    // Lets pending layout and paint events run before the sheet is grabbed. Node 2100 gives the
    // fullest page, with default and multicast rows, and 4000 the one without multicast rows.
    QCoreApplication::processEvents();
    const QString path = dir + QLatin1Char('/') + QLatin1String(name);
    // The image format follows from the .png ending of the path. A failed save ends the test, so
    // each path printed below belongs to a written file.
    ASSERT_TRUE(sheet->grab().save(path));
    std::printf("%s\n", qPrintable(path));
  }
}

}  // namespace
