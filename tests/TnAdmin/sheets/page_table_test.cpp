// The page table and the page-set builder: canonical types, the table's order, the
// intersection of several items' pages and the probe of the first item's pages.

#include "CPageTableSets.h"
#include "CPlaceholderPage.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "PageCategories.h"
#include "PageTable.h"

#include "util/StringTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Classes = std::vector<std::string>;
using Entries = std::vector<std::pair<int, Classes>>;

const Classes kEndpoint = {"CGeneralPage",          "CStatusPage",           "CCallRedirectionPage",
                           "CBandwidthControlPage", "CPickupPermisionsPage", "CMCUServicesPage",
                           "CGWServicesPage",       "CLCREndpointPage",      "CH323Page",
                           "CH323Advanced",         "CNodeLDAPPage",         "CAdditionalIDsPage"};

Entries EntriesOf(const CPageSet& set) {
  Entries entries;
  for (const CategoryPages& entry : set.categories)
    entries.emplace_back(entry.category, entry.pageClasses);
  return entries;
}

// Every class may show every selection: the table alone decides.
bool Everything(const std::string&, const CNodeSelection&) { return true; }

CNodeSelection Of(std::initializer_list<ItemType> types) {
  CNodeSelection selection;
  int n = 0;
  for (ItemType type : types) selection.Add(type, "n" + std::to_string(n++), nullptr);
  return selection;
}

CPageSet Build(std::initializer_list<ItemType> types) {
  return BuildPageSet(Of(types), Everything);
}

Classes RowsOf(ItemType type) {
  Classes classes;
  for (const PageTableRow& row : PageTable())
    if (row.Type() == type) classes.push_back(row.pageClass);
  return classes;
}

Classes Concat(const Classes& a, const Classes& b) {
  Classes out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

TEST(CanonicalItemType, DeviceFamiliesTemplatesAndFolders) {
  docfixture::CServerFixture f;
  f.Admin("9001", 3)
      .Node({.number = "9001", .mask = 0x1})
      .Node({.number = "DeskTop", .description = "Template", .mask = 0x200})
      .Node({.number = "Quill", .description = "Template", .mask = 1ull << 32});
  CKernelData server;
  ASSERT_TRUE(f.Load(server, "9001"));

  const struct {
    const char* name;
    ItemType type;
    const char* key;
    ItemType canonical;
  } kCases[] = {
      {"desktop", ITEM_DESKTOP, "", ITEM_DESKTOP},
      {"Bastion", ITEM_BASTION, "", ITEM_DESKTOP},
      {"Skiff", ITEM_SKIFF, "", ITEM_DESKTOP},
      {"Castor 14", ITEM_CASTOR14, "", ITEM_DESKTOP},
      {"Castor 16", ITEM_CASTOR16, "", ITEM_DESKTOP},
      {"hardware MiRO", ITEM_MIRO, "", ITEM_DESKTOP},
      {"software MiRO", ITEM_MIRO_SOFT, "", ITEM_ORBIS},
      {"software only", ITEM_SOFTWARE_ONLY, "", ITEM_ORBIS},
      {"Orbis", ITEM_ORBIS, "", ITEM_ORBIS},
      {"Orbis Pro", ITEM_ORBIS_PRO, "", ITEM_ORBIS_PRO},
      {"Orbis Pro with Orbis bits", ITEM_ORBIS_PRO | ITEM_ORBIS, "", ITEM_ORBIS_PRO},
      {"KT 90", ITEM_KT90, "", ITEM_KT90},
      {"Quill", ITEM_QUILL, "", ITEM_QUILL},
      {"Castor 12 keeps its own rows", ITEM_CASTOR12, "", ITEM_CASTOR12},
      {"Bastion folder", ITEM_GROUP_FLAG | ITEM_BASTION, "", ITEM_GROUP_FLAG | ITEM_BASTION},
      {"desktop template", ITEM_TEMPLATE, "DeskTop", ITEM_DESKTOP},
      {"Quill template", ITEM_TEMPLATE, "Quill", ITEM_QUILL},
      {"template without a row", ITEM_TEMPLATE, "Gone", 0},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(CanonicalItemType(c.type, &server, c.key), c.canonical) << c.name;
}

TEST(PageTable, RowsInTheirOrder) {
  // The endpoint list expanded in place, then the type's own pages.
  EXPECT_EQ(RowsOf(ITEM_H323_ENDPOINT), kEndpoint);
  EXPECT_EQ(RowsOf(ITEM_SIP_USER_AGENT), kEndpoint);
  EXPECT_EQ(RowsOf(ITEM_DESKTOP), Concat(kEndpoint, {"CConversationVideoPage",
                                                     "CConversationDataPage",
                                                     "CIncomingCallsPage",
                                                     "CCallManagementRingingPage",
                                                     "CCallManagementIPTVPage",
                                                     "CCallManagementMulticastPage",
                                                     "CUserDataGeneralPage",
                                                     "CUserDataLocationPage",
                                                     "CCommunicationMVIPPage",
                                                     "CCommunicationLanPage",
                                                     "CFirewallPage",
                                                     "CCommunicationLoginPage",
                                                     "CTelephonyPhoneNumbersPage",
                                                     "CTelephonySPIDNumbersPage",
                                                     "CTelephonySwitchTypePage",
                                                     "CTelephonyMSNPage",
                                                     "CTelephonySubAddressingPage",
                                                     "CTelephonyDialingPage",
                                                     "CConversationAudioSkiffPage",
                                                     "CConversationAudioPylonPage",
                                                     "CConversationAudioMiroPage",
                                                     "CHWCameraPage",
                                                     "CHWBoardInfoPage",
                                                     "CCommunicationQOSPage",
                                                     "CCommunicationMultipleIntrasPage",
                                                     "CConversationVideoCapabilitiesPage",
                                                     "CConversationAudioCapabilitiesPage"}));
  // The update list follows the endpoint list of the Orbis kinds.
  const Classes orbis = RowsOf(ITEM_ORBIS);
  ASSERT_GT(orbis.size(), 17u);
  EXPECT_EQ(Classes(orbis.begin() + 12, orbis.begin() + 17),
            (Classes{"SUpp1VersionPage", "SUpp2ImpPage", "SUpp3FtpPage", "SUpp4ParamsPage",
                     "SUpp5RunPage"}));
  // The TnB service of kind B lacks the network settings of the others.
  Classes withoutNetwork = RowsOf(ITEM_TNB_SERVICE);
  std::erase(withoutNetwork, "CTnBNetworkSettings");
  EXPECT_EQ(RowsOf(ITEM_TNB_SERVICE_B), withoutNetwork);
  EXPECT_EQ(RowsOf(ITEM_TNB_SERVICE_C), RowsOf(ITEM_TNB_SERVICE));
  EXPECT_EQ(RowsOf(ITEM_SERVER).front(), "CKernelDataPage");
  EXPECT_EQ(RowsOf(ITEM_SERVER).back(), "CSystemLoggingPage");
  // Folders, login requests and templates have no rows of their own.
  EXPECT_TRUE(RowsOf(ITEM_GROUP_FLAG | ITEM_DESKTOP).empty());
  EXPECT_TRUE(RowsOf(ITEM_TEMPLATE).empty());
  EXPECT_TRUE(RowsOf(ITEM_LOGIN_REQUEST).empty());
  // Every row's category is a page category or none.
  for (const PageTableRow& row : PageTable()) {
    EXPECT_TRUE(row.category == PAGECAT_NONE || GetPageCategoryStringId(row.category) != 0)
        << row.pageClass;
  }
}

TEST(PageSet, OneItemKeepsTheTableOrderByCategory) {
  // The gateway: one plain list.
  const CPageSet gateway = Build({ITEM_GATEWAY});
  EXPECT_FALSE(gateway.categorised);
  EXPECT_EQ(EntriesOf(gateway),
            (Entries{{0,
                      {"CGeneralPage", "CStatusPage", "CH323Page", "CH323Advanced",
                       "CH323GatewayPage", "CLCRGatewayPage"}}}));

  // The Quill: categories in the order they first appear.
  const CPageSet quill = Build({ITEM_QUILL});
  EXPECT_TRUE(quill.categorised);
  std::vector<int> categories;
  for (const CategoryPages& entry : quill.categories) categories.push_back(entry.category);
  EXPECT_EQ(categories, (std::vector<int>{0, 11, 12, 14, 15}));
  EXPECT_EQ(quill.categories[0].pageClasses, kEndpoint);
  EXPECT_EQ(quill.categories[4].pageClasses,
            (Classes{"CQuillOptionsPage", "CQuillGeneralPage", "CQuillSecurityPage"}));

  // The administrator's pages come under category 0 while the update list makes the set
  // categorised.
  const CPageSet admin = Build({ITEM_ZUDOZEROVOZOZ});
  EXPECT_TRUE(admin.categorised);
  EXPECT_EQ(EntriesOf(admin).front(),
            (std::pair<int, Classes>{0, {"CGeneralPage", "CStatusPage", "CAdminPage"}}));
  EXPECT_EQ(admin.categories.size(), 2u);

  // A folder has no pages; an empty selection has none either.
  EXPECT_TRUE(Build({ITEM_GROUP_FLAG | ITEM_QUILL}).categories.empty());
  EXPECT_TRUE(BuildPageSet(CNodeSelection(), Everything).categories.empty());
  EXPECT_FALSE(SelectionHasItems(CNodeSelection()));
  EXPECT_TRUE(SelectionHasItems(Of({ITEM_GROUP})));
}

TEST(PageSet, SeveralItemsKeepTheClassesEveryTypeOffers) {
  // A desktop with an Orbis: only what both list; each one's data page goes.
  const CPageSet shared = Build({ITEM_DESKTOP, ITEM_ORBIS});
  EXPECT_TRUE(shared.categorised);
  EXPECT_EQ(
      EntriesOf(shared),
      (Entries{{0, kEndpoint},
               {2, {"CConversationVideoPage"}},
               {4,
                {"CIncomingCallsPage", "CCallManagementRingingPage", "CCallManagementIPTVPage",
                 "CCallManagementMulticastPage"}},
               {6, {"CCommunicationLanPage", "CFirewallPage", "CCommunicationLoginPage"}},
               {8, {"CConversationAudioMiroPage", "CHWCameraPage"}},
               {9,
                {"CHWBoardInfoPage", "CCommunicationQOSPage", "CConversationVideoCapabilitiesPage",
                 "CConversationAudioCapabilitiesPage"}}}));

  // A desktop with a Skiff (the same canonical type) gives the desktop's list untouched.
  EXPECT_EQ(EntriesOf(Build({ITEM_DESKTOP, ITEM_SKIFF})), EntriesOf(Build({ITEM_DESKTOP})));
  EXPECT_EQ(EntriesOf(Build({ITEM_BASTION, ITEM_CASTOR16, ITEM_MIRO})),
            EntriesOf(Build({ITEM_DESKTOP})));
  // Software MiRO and software-only items get the Orbis pages.
  EXPECT_EQ(EntriesOf(Build({ITEM_MIRO_SOFT})), EntriesOf(Build({ITEM_ORBIS})));
  EXPECT_EQ(EntriesOf(Build({ITEM_SOFTWARE_ONLY, ITEM_ORBIS})), EntriesOf(Build({ITEM_ORBIS})));

  // A class the first item files under one category and another item under a second one
  // shows under both: the firewall page is network (6) for a desktop, device network (11)
  // for a Quill; a third kind filing it under 11 too adds it there once.
  const Entries both = {{0, kEndpoint}, {6, {"CFirewallPage"}}, {11, {"CFirewallPage"}}};
  EXPECT_EQ(EntriesOf(Build({ITEM_DESKTOP, ITEM_QUILL})), both);
  EXPECT_EQ(EntriesOf(Build({ITEM_DESKTOP, ITEM_QUILL, ITEM_KT70})), both);

  // Nothing in common: an empty set. Once empty, later items are not looked at.
  EXPECT_TRUE(Build({ITEM_SERVER, ITEM_GATEWAY_LOCATION}).categories.empty());
  // A plain list narrowed by a categorised one stays under category 0.
  const CPageSet endpointAndQuill = Build({ITEM_H323_ENDPOINT, ITEM_QUILL});
  EXPECT_EQ(EntriesOf(endpointAndQuill), (Entries{{0, kEndpoint}}));
  EXPECT_TRUE(endpointAndQuill.categorised);
  EXPECT_EQ(FindCategoryIndex(shared, 6), 3);
  EXPECT_EQ(FindCategoryIndex(shared, 7), -1);
}

TEST(PageSet, OnlyTheFirstItemsPagesAreProbed) {
  std::map<std::string, int> asked;
  auto refuseStatus = [&asked](const std::string& pageClass, const CNodeSelection&) {
    ++asked[pageClass];
    return pageClass != "CStatusPage";
  };
  const CPageSet set = BuildPageSet(Of({ITEM_GATEWAY, ITEM_MCU}), refuseStatus);
  EXPECT_EQ(EntriesOf(set), (Entries{{0, {"CGeneralPage", "CH323Page", "CH323Advanced"}}}));
  EXPECT_EQ(asked.size(), 6u);  // the gateway's six classes, the MCU's none
  EXPECT_EQ(asked["CBandwidthControlPage"], 0);

  // Every page refusing the first item leaves nothing.
  auto refuseAll = [](const std::string&, const CNodeSelection&) { return false; };
  EXPECT_TRUE(BuildPageSet(Of({ITEM_DESKTOP, ITEM_DESKTOP}), refuseAll).categories.empty());
}

// The real pages (placeholders here) answer by the administrator's level on one server.
TEST(PageSet, PlaceholderPagesFollowTheNodePageRule) {
  RegisterConsoleStrings();
  RegisterPlaceholderPages();
  CPageTableSets sets;
  docfixture::CServerFixture f;
  f.Admin("9001", 2).Node({.number = "9001", .mask = 0x1}).Node({.number = "2000"});
  CKernelData server;
  ASSERT_TRUE(f.Load(server, "9001"));
  CNodeSelection one;
  one.Add(ITEM_GATEWAY, "2000", &server);
  EXPECT_EQ(sets.GetPageSet(one).categories.size(), 1u);

  // The rule the builder asks once per build answers as the pages themselves do.
  CKernelData other;
  ASSERT_TRUE(f.Load(other, "9001"));
  CNodeSelection across = one;
  across.Add(ITEM_GATEWAY, "2000", &other);
  CNodeSelection serverless;
  serverless.Add(ITEM_GATEWAY, "2000", nullptr);
  for (const CNodeSelection* s : {&one, &across, &serverless}) {
    EXPECT_EQ(NodePageRule(*s), ProbePageClass("CGeneralPage", *s)) << s->GetCount();
    EXPECT_EQ(EntriesOf(BuildPageSet(*s)), EntriesOf(BuildPageSet(*s, ProbePageClass)));
  }
  EXPECT_TRUE(NodePageRule(one));
  EXPECT_FALSE(NodePageRule(across));

  // A monitoring administrator (level 1) may see none of them.
  docfixture::CServerFixture monitor;
  monitor.Admin("9001", 1).Node({.number = "9001", .mask = 0x1}).Node({.number = "2000"});
  ASSERT_TRUE(monitor.Load(server, "9001"));
  ASSERT_EQ(server.GetAdminLevel(), 1);
  EXPECT_TRUE(sets.GetPageSet(one).categories.empty());
  EXPECT_FALSE(NodePageRule(one));
  EXPECT_FALSE(ProbePageClass("CGeneralPage", one));

  // Every class the table names has a page with a title.
  Classes all;
  for (const PageTableRow& row : PageTable()) all.push_back(row.pageClass);
  std::vector<std::string> titles;
  sets.GetPageTitles(all, titles);
  ASSERT_EQ(titles.size(), all.size());
  for (size_t i = 0; i < all.size(); ++i) EXPECT_FALSE(titles[i].empty()) << all[i];
  EXPECT_EQ(CPlaceholderPage::TitleOf("CGeneralPage"), "General");
  EXPECT_EQ(CPlaceholderPage::TitleOf("CCommunicationLoginPage"), "Login");
  EXPECT_EQ(CPlaceholderPage::DialogIdOf("CCommunicationLoginPage"), 1171);
  EXPECT_EQ(CPlaceholderPage::TitleOf("CQuillSPIDNumbersPage"), "Quill SPID Numbers");
  EXPECT_EQ(sets.GetPageCategoryStringId(11), GetPageCategoryStringId(11));
}

}  // namespace
