// The selection tests over device records: the smallest setup bandwidth with the caps of the
// device families, and whether every selected node is a desktop client with its hardware row.

#include "DeviceSelection.h"
#include "DocumentFixture.h"
#include "NodeItemTypes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

constexpr uint64_t kDeskTop = 0x200, kOrbis = 0x1000, kKT90 = 0x2000, kKT70 = 0x10000,
                   kQuill = 0x100000000ull, kOrbisPro = 0x8000000000000ull, kEndpoint = 0x1000000;

class DeviceSelection : public ::testing::Test {
 public:
  void SetUp() override {
    f.Admin("9001", 3).Node({.number = "9001", .description = "admin", .mask = 0x1});
  }
  // A node with a hardware row when setup >= 0 (MaxSetupBandwidth), with none for -2.
  DeviceSelection& Device(const std::string& number, uint64_t mask, int setup) {
    const std::string mac = "MAC-" + number;
    f.Node({.number = number, .description = "Device " + number, .mask = mask, .mac = mac});
    if (setup != -2)
      f.AnyRow<CZRTHWGeneralData>({{"HWUniqueID", mac}}, {{"MaxSetupBandwidth", setup}});
    return *this;
  }
  DeviceSelection& KT(const std::string& number, int64_t possible) {
    f.AnyRow<CKTPropertiesData>({{"Number", number}}, {{"MaxPossibleBandwidth", possible}});
    return *this;
  }
  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    if (!loaded) {
      EXPECT_TRUE(f.Load(server, "9001"));
      loaded = true;
    }
    CNodeSelection selection;
    for (const char* number : numbers) {
      const uint8_t* row = server.FindRecord(number, kNodeBaseTableId);
      EXPECT_NE(row, nullptr) << number;
      selection.Add(NodeItemType(row, &server), number, &server);
    }
    return selection;
  }

  docfixture::CServerFixture f;
  CKernelData server;
  bool loaded = false;
};

TEST_F(DeviceSelection, SetupBandwidthIsTheSmallestWithTheFamiliesCaps) {
  Device("2000", kDeskTop, 384)
      .Device("2001", kDeskTop, 1024)
      .Device("2002", kDeskTop, -2)
      .Device("2003", kDeskTop, 8000)
      .Device("3000", kQuill, 1536)
      .Device("3001", kQuill, 512)
      .Device("3002", kQuill, -2)
      .Device("4000", kKT70, -2)
      .Device("4001", kKT70, 1536)
      .Device("4002", kKT70, -2)
      .Device("5000", kEndpoint, -2)
      .KT("4000", 2000000)
      .Device("4003", kKT70, -2)
      .KT("4001", 3000000)
      .KT("4003", 100000000);
  struct Case {
    std::initializer_list<const char*> nodes;
    int expected;
  } cases[] = {
      {{"2000", "2001"}, 384},   // the smallest of the rows
      {{"2002"}, 4096},          // no rows: the general cap
      {{"2003"}, 4096},          // above the cap
      {{"5000"}, 4096},          // not a device at all
      {{"2001", "3000"}, 768},   // a Quill caps it at 768
      {{"3002"}, 768},           // a Quill with nothing known
      {{"3001", "2001"}, 512},   // below the Quill's cap
      {{"4000"}, 2000},          // a KT70's own limit, in kbps
      {{"4001"}, 1536},          // the setup bandwidth below it
      {{"4000", "4001"}, 1536},  // the smallest of both
      {{"4002"}, -1},            // a KT70 with nothing known: no cap
      {{"4003"}, 100000},        // wider than the hardware table's 16 bits, kept whole
  };
  for (const Case& c : cases) {
    const CNodeSelection selection = Nodes(c.nodes);
    EXPECT_EQ(GetSelectionMaxSetupBandwidth(selection), c.expected) << *c.nodes.begin();
  }
  EXPECT_EQ(GetSelectionMaxSetupBandwidth(CNodeSelection()), 4096);
}

TEST_F(DeviceSelection, AllDesktopsNeedsADesktopKindAndAHardwareRowForEveryNode) {
  Device("2000", kDeskTop, 768)
      .Device("2001", kOrbis, 768)
      .Device("2002", kKT90, 768)
      .Device("2003", kOrbisPro, 768)
      .Device("2004", kDeskTop, -2)
      .Device("3000", kQuill, 768)
      .Device("4000", kKT70, 768);
  EXPECT_TRUE(AreAllSelectedDesktops(Nodes({"2000", "2001", "2002", "2003"})));
  EXPECT_FALSE(AreAllSelectedDesktops(Nodes({"2000", "2004"}))) << "a desktop without hardware";
  EXPECT_FALSE(AreAllSelectedDesktops(Nodes({"2000", "3000"})));
  EXPECT_FALSE(AreAllSelectedDesktops(Nodes({"4000"})));
  EXPECT_FALSE(AreAllSelectedDesktops(CNodeSelection()));
}

}  // namespace
