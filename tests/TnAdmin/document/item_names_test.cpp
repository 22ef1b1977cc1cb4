// Names of item kinds and captions of items: every kind bit's item and group name with the
// caption of its folder and of one node, the server's caption by connection state, the
// user, template, routing-location and product-folder captions, and the sheet's title.

#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "ItemNames.h"
#include "LoopbackPeer.h"
#include "StandInHandOver.h"

#include "link/CAdminKernelConnection.h"
#include "link/ServerHandOver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr ItemType kGroup = ITEM_GROUP_FLAG;

std::string Name(ItemType type) {
  std::string name = "(unchanged)";
  GetItemTypeName(type, name);
  return name;
}

class ItemNames : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    docfixture::CServerFixture f;
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "2000", .description = "Room 12"})
        .Node({.number = "2001", .description = "Room 14"})
        .Node({.number = "2002", .description = "Lab"})
        .Node({.number = "4000", .description = "Orbis", .mask = 0x1000})
        .Node({.number = "4001", .description = "Kiosk", .mask = 0x1000})
        .Node({.number = "1500", .description = "Gateway", .mask = 0x1000})
        .Node({.number = "Desktop", .description = "Template", .mask = 0x200})
        .Node({.number = "7000", .description = "Orbis group", .mask = 0x1000})
        .Node({.number = "7001", .description = "Plain group", .mask = 0x1000})
        .DeskTopUser("4000", "Ann", "Lee")
        .DeskTopUser("4001", "", "")
        .TolvanApp("7000", "Vidyo")
        .RoutingLocation(7, "Stockholm");
    ASSERT_TRUE(f.Load(server, "9001"));
  }
  std::string Caption(ItemType type, const char* key, bool detail = false) {
    return GetItemCaption(type, &server, nullptr, key, detail);
  }
  CKernelData server;
};

// Every kind bit: its item name, its group name, the caption of one node described
// "Room 12" and the fixed caption of its folder. "-" is empty; a bit without a name leaves
// the text as it was.
TEST_F(ItemNames, EveryBitsNamesAndCaptions) {
  constexpr const char* kNone = "(unchanged)";
  constexpr const char* kDescription = "Room 12";
  struct Case {
    int bit;
    const char* item;
    const char* group;
    const char* caption;
    const char* groupCaption;
  };
  const Case cases[] = {
      {1, "Zudozerovozoz", "Zudozerovozoz", kDescription, "Zudozerovozozs"},
      {2, "Template", "Template", "Desktop", "Templates"},  // the kind of the row: a desktop
      {3, "Hunting Group", "Hunting Group", kDescription, "Hunting Groups"},
      {4, "H.323 End Point", "H.323 End Point", kDescription, "H.323 End Points"},
      {5, "Login Request", "Login Request", "", "Login Requests"},
      {6, "Group", "Group", kDescription, "Groups"},
      {7, kNone, "System Items", "", "System Items"},
      {8, "H.323 Gatekeeper", kNone, kDescription, ""},
      {9, "Desktop", "Desktop", kDescription, "Personal Systems"},
      {10, "MCU", "MCU", kDescription, "H.323 MCUs"},
      {11, "MCU Service", kNone, kDescription, ""},
      {12, "Gateway", "Gateway", kDescription, "H.323 Gateways"},
      {13, "Gateway Service", kNone, kDescription, ""},
      {14, "Gateway Service Hunting Group", "Gateway Service Hunting Group", kDescription,
       "Gateway Service Hunting Groups"},
      {15, "Quill", "Quill Systems", kDescription, "Quill Systems"},
      {16, "LDAP Proxy", "System Servers", kDescription, "System Servers"},
      {17, "Bastion", "Bastion", kDescription, "Bastion Systems"},
      {18, "Skiff", "Skiff", kDescription, "Skiff Systems"},
      {19, "Castor 14", "Castor", kDescription, "Castor Systems"},
      {20, "MiRO", "MiRO", kDescription, "MiRO Systems"},
      {21, kNone, kNone, "", "Group Systems"},
      {22, kNone, kNone, "", "Tolvan Systems"},
      {23, "Accord Hunting Group", kNone, kDescription, "Accord Hunting Groups"},
      {24, "MCU Permission Group", kNone, kDescription, "MCU Permission Groups"},
      {25, "Castor 12", kNone, kDescription, ""},
      {26, "Zone", "Zone", kDescription, "Zones"},
      {27, kNone, kNone, "", ""},
      {28, "Non-Registered Device", "Non-Registered Device", kDescription,
       "Non-Registered Devices"},
      {29, "Permanent Non-Registered Device", "Permanent Non-Registered Device", kDescription,
       "Permanent Non-Registered Devices"},
      {30, "Short Dial", "Short Dial", kDescription, "Short Dial Numbers"},
      {31, "Accord Meeting Room", "Accord Meeting Room", kDescription, "Accord Meeting Rooms"},
      {32, "Tolvan TnB", "Tolvan TnB", kDescription, "Tolvan TnB's"},
      {33, "ZQA Server", kNone, kDescription, ""},
      {34, "Sonora Phone", "Sonora Phone", kDescription, "Mitel Phones"},
      {35, "Castor 16", kNone, kDescription, ""},
      {36, "Authentication Proxy", kNone, kDescription, ""},
      {37, kNone, kNone, "", "Mitel Conferencing Devices"},
      {38, kNone, kNone, "", ""},
      {39, "Lattix", kNone, kDescription, ""},
      {40, "SIP Proxy", kNone, kDescription, ""},
      {41, "SIP User Agent", "SIP User Agent", kDescription, "SIP User Agents"},
      {42, "Accord Gateway", "Accord Gateway", kDescription, "Accord Gateways"},
      {43, "Gateway Location", kNone, "", ""},  // captioned by its routing location (below)
      {44, "Orbis", "Orbis", kDescription, "Orbis Systems"},
      {45, "MiRO", "MiRO", kDescription, "MiRO Systems"},
      {46, "Software Only", "Software Only", kDescription, "Software Only Systems"},
      {47, "Ad-Hoc Permission Group", kNone, kDescription, "Ad-Hoc Permission Groups"},
      {48, "TnB Service", kNone, kDescription, ""},
      {49, "ALG Proxy Server", "ALG Proxy Server", kDescription, "ALG Proxy Servers"},
      {50, "Bandwidth Group", "Bandwidth Group", kDescription, "Bandwidth Groups"},
      {51, "KT 70", "KT70 Systems", kDescription, "KT70 Systems"},
      {52, "KT 90", "KT 90 Systems", kDescription, "KT 90 Systems"},
      {53, "Steward", kNone, kDescription, ""},
      {54, "TnB410 Bridges", "TnB410 Bridges", kDescription, "TnB410 Bridges"},
      {55, "Orbis Pro", "Orbis Pro", kDescription, "Orbis Systems"},
      {56, "TnB460 Bridges", "TnB460 Bridges", kDescription, "TnB460 Bridges"},
      {57, "TnB Service", kNone, kDescription, ""},
      {58, "TnB Service", kNone, kDescription, ""},
      {59, kNone, kNone, "", ""},
      {62, kNone, kNone, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    const ItemType type = 1ull << c.bit;
    EXPECT_EQ(Name(type), c.item);
    EXPECT_EQ(Name(type | kGroup), c.group);
    EXPECT_EQ(Caption(type, "2000"), c.caption);
    EXPECT_EQ(Caption(type | kGroup, "2000"), c.groupCaption);
  }
  // The server: its name, no group; bit 63 alone and two kind bits have no name.
  EXPECT_EQ(Name(ITEM_SERVER), "ZLM");
  EXPECT_EQ(Name(ITEM_SERVER | kGroup), kNone);
  EXPECT_EQ(Name(kGroup), kNone);
  EXPECT_EQ(Name(ITEM_DESKTOP | ITEM_GATEWAY), kNone);
  EXPECT_EQ(Caption(ITEM_DESKTOP | ITEM_GATEWAY, "2000"), "");
  // Without a row the description captions stay empty.
  EXPECT_EQ(Caption(ITEM_DESKTOP, "no such node"), "");
  EXPECT_EQ(GetItemCaption(ITEM_DESKTOP, nullptr, nullptr, "2000", false), "");
}

TEST_F(ItemNames, KindCaptionsOfTheServersRows) {
  // A user's name after the description, in brackets; without a name the description alone.
  EXPECT_EQ(Caption(ITEM_ORBIS, "4000"), "[Orbis] Ann Lee");
  EXPECT_EQ(Caption(ITEM_ORBIS_PRO, "4000"), "[Orbis] Ann Lee");
  EXPECT_EQ(Caption(ITEM_KT90, "4000"), "[Orbis] Ann Lee");
  EXPECT_EQ(Caption(ITEM_ORBIS, "4001"), "Kiosk");
  EXPECT_EQ(Caption(ITEM_ORBIS, "2000"), "Room 12");  // no user row
  EXPECT_EQ(Caption(ITEM_DESKTOP, "4000"), "Orbis");  // a desktop has no user caption
  // A template shows the kind of node it makes.
  EXPECT_EQ(Caption(ITEM_TEMPLATE, "Desktop"), "Desktop");
  // A routing location by its number.
  EXPECT_EQ(Caption(ITEM_GATEWAY_LOCATION, "7"), "Stockholm");
  EXPECT_EQ(Caption(ITEM_GATEWAY_LOCATION, "8"), "");
  // "%s Systems" with the product the group's Tolvan row names, else the fixed caption.
  EXPECT_EQ(Caption(ITEM_ORBIS | kGroup, "7000"), "Vidyo Systems");
  EXPECT_EQ(Caption(ITEM_ORBIS_PRO | kGroup, "7000"), "Vidyo Systems");
  EXPECT_EQ(Caption(ITEM_KT70 | kGroup, "7000"), "Vidyo Systems");
  EXPECT_EQ(Caption(ITEM_ORBIS | kGroup, "7001"), "Orbis Systems");
  EXPECT_EQ(Caption(ITEM_KT70 | kGroup, "7001"), "KT70 Systems");
  EXPECT_EQ(GetItemCaption(ITEM_ORBIS | kGroup, nullptr, nullptr, "7000", false), "Orbis Systems");
  // A server node kind by its NodeTypeMask.
  std::string name = "(unchanged)";
  GetNodeTypeName(0x200, 0, name);
  EXPECT_EQ(name, "Desktop");
  GetNodeTypeName(0x1000, 0, name, server.FindRecord("4000", kNodeBaseTableId), &server);
  EXPECT_EQ(name, "Orbis");
  name = "(unchanged)";
  GetNodeTypeName(0x201, 0, name);
  EXPECT_EQ(name, "(unchanged)");
}

TEST_F(ItemNames, SheetTitles) {
  const auto title = [&](std::initializer_list<std::pair<ItemType, const char*>> items) {
    CNodeSelection selection;
    for (const auto& [type, key] : items) selection.Add(type, key, &server);
    return CAdminDoc::GetSheetTitle(selection);
  };
  EXPECT_EQ(title({{ITEM_DESKTOP, "2000"}}), "Room 12 Properties (Desktop)");
  EXPECT_EQ(title({{ITEM_DESKTOP, "2000"}, {ITEM_DESKTOP, "2001"}, {ITEM_DESKTOP, "2002"}}),
            "Desktop Properties (3 Items)");
  EXPECT_EQ(title({{ITEM_DESKTOP, "2000"}, {ITEM_GATEWAY, "1500"}}), "Properties (2 Items)");
  EXPECT_EQ(title({{ITEM_ORBIS, "4000"}}), "[Orbis] Ann Lee Properties (Orbis)");
  // A folder has no caption of its own.
  EXPECT_EQ(title({{ITEM_ORBIS | kGroup, "7000"}}), "Properties (Orbis)");
}

// The server's caption follows its connection: a peer on 127.0.0.2 that refuses, then one
// that accepts; the login state is what the document keeps from the login reply.
TEST_F(ItemNames, ServerCaptionByConnectionState) {
  zlmtest::StandInHandOver factory;
  IServerHandOverFactory* previous = SetServerHandOverFactory(&factory);
  CKernelData kernel;
  kernel.SetSysName("Zlm");
  kernel.SetUserName("admin");
  EXPECT_EQ(GetItemCaption(ITEM_SERVER, nullptr, nullptr, nullptr, false), "ZLM");
  EXPECT_EQ(Caption(ITEM_SERVER, nullptr), "Not connected");  // no connection at all

  zlmtest::LoopbackPeer refusing(false);
  auto connection = std::make_unique<CAdminKernelConnection>(zlmtest::kPeerAddress, nullptr);
  connection->SetPort(refusing.Port());
  CAdminKernelConnection* link = connection.get();
  kernel.SetConnection(std::move(connection));
  const auto caption = [&](bool detail = false) {
    return GetItemCaption(ITEM_SERVER, &kernel, nullptr, nullptr, detail);
  };
  EXPECT_EQ(caption(), "Not connected");
  EXPECT_EQ(caption(true), "Zlm - 127.0.0.2");
  ASSERT_TRUE(link->Connect());
  EXPECT_EQ(caption(), "Trying to connect");
  link->Stop();
  EXPECT_EQ(caption(), "Not connected");

  zlmtest::LoopbackPeer peer;
  link->SetPort(peer.Port());
  ASSERT_TRUE(link->Connect());
  ASSERT_TRUE(peer.Accept());
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!link->IsConnected() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(link->IsConnected());
  kernel.SetConnected(true);
  EXPECT_EQ(caption(), "Logging in...");
  kernel.SetConnected(false);
  struct Case {
    int32_t code;
    const char* caption;
  };
  const Case cases[] = {{1, "Zlm - admin logged in"},
                        {9, "Authenticating User and Password..."},
                        {10, "Authenticating User and Password..."},
                        {3, "Login failed (3)"},
                        {0, "Login failed (0)"}};
  for (const Case& c : cases) {
    kernel.SetLoginReplyCode(c.code);
    EXPECT_EQ(caption(), c.caption) << c.code;
  }
  EXPECT_EQ(caption(true), "Zlm - 127.0.0.2");
  link->Stop();
  SetServerHandOverFactory(previous);
}

}  // namespace
