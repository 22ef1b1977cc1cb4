/*
 * Tests how context menus are put together from a selection. The item types choose a menu
 * resource, commands not on offer are removed, several kinds are reduced to what they share, and
 * sub-menus for bandwidth groups and property pages are added next to an anchor command. The
 * fixture loads a small server whose nodes the selections refer to, and a fake page source decides
 * how many pages exist. The helper functions are tested alone as well, and the last tests follow
 * the finished menu through showing and destruction, in the builder and in the document.
 */
#include "CAdminDoc.h"
#include "CContextMenuBuilder.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "ContextMenuModel.h"
#include "ContextMenus.h"
#include "MenuTables.h"
#include "ConsoleStrings.h"

#include "DocumentFixture.h"
#include "util/StringTable.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using docfixture::CServerFixture;
using Kind = CMenuModel::Kind;

constexpr uint64_t kBandwidthGroup = 0x0020000000000000ull;

// Page sets by hand: the number of pages per category, categorised or as one list.
class CFakePageSets : public IPropertyPageSets {
 public:
  std::vector<int> counts;
  bool categorised = true;
  int calls = 0;

  // Builds the set from counts alone. Names such as "C3P9" tell category and page, both from zero,
  // so a label in a menu can be traced back to its place.
  CPageSet GetPageSet(const CNodeSelection&) override {
    ++calls;
    CPageSet set;
    set.categorised = categorised;
    for (size_t k = 0; k < counts.size(); ++k) {
      CategoryPages category;
      category.category = int(k);
      for (int i = 0; i < counts[k]; ++i)
        category.pageClasses.push_back("C" + std::to_string(k) + "P" + std::to_string(i));
      set.categories.push_back(category);
    }
    return set;
  }
  unsigned GetPageCategoryStringId(int category) override {
    return firstCaptionId + unsigned(category);
  }
  // Captions are consecutive string resources from here on; a test can move the start to reach a
  // particular text.
  unsigned firstCaptionId = 1175;
  void GetPageTitles(const std::vector<std::string>& pageClasses,
                     std::vector<std::string>& titles) override {
    for (const std::string& c : pageClasses) titles.push_back("Page " + c);
  }
};

// Lists the top level only; a sub-menu needs its own call. A separator appears as 0.
std::vector<unsigned> Ids(const CMenuModel& menu) {
  std::vector<unsigned> ids;
  for (size_t i = 0; i < menu.items.size(); ++i) ids.push_back(menu.ItemId(i));
  return ids;
}

// The ids of a resource's menu as the tables give them.
std::vector<unsigned> ResourceIds(unsigned resourceId) {
  CMenuModel resource;
  EXPECT_TRUE(LoadMenuResource(resourceId, resource));
  return Ids(resource.items.at(0));
}

// A separator is stray at the start, at the end or right after another one. Sub-menus are checked
// the same way, at any depth. The test for i == 0 comes first and keeps items[i - 1] in range.
bool NoStraySeparators(const CMenuModel& menu) {
  for (size_t i = 0; i < menu.items.size(); ++i) {
    if (menu.items[i].kind == Kind::Separator &&
        (i == 0 || i + 1 == menu.items.size() || menu.items[i - 1].kind == Kind::Separator))
      return false;
    if (menu.items[i].kind == Kind::Popup && !NoStraySeparators(menu.items[i])) return false;
  }
  return true;
}

class ContextMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterContextMenus();
  }

  // A server with a zone, desktops, a KT70, an administrative group with members and,
  // when asked, bandwidth groups (one of them the template).
  void LoadServer(bool withGroups, int extraGroups = 0) {
    CServerFixture f;
    f.Admin("9001", 3);
    f.Node({.number = "9001", .description = "Admin", .mask = 0x1})
        .Node({.number = "8100", .description = "Zone Main", .mask = 0x4})
        .Node({.number = "2000", .description = "Desk 0", .parent = "8100"})
        .Node({.number = "2001", .description = "Desk 1"})
        .Node({.number = "3000", .description = "KT", .mask = 0x10000})
        .Node({.number = "6200", .description = "Engineering", .mask = 0x40000});
    f.AdministrativeGroup("6200", "2000").AdministrativeGroup("6200", "2001");
    if (withGroups) {
      f.Node({.number = "5000", .description = "Template", .mask = kBandwidthGroup})
          .Node({.number = "5001", .description = "Head Office", .mask = kBandwidthGroup})
          .Node({.number = "5002", .description = "R&D", .mask = kBandwidthGroup});
      // Numbers start at 5100, clear of the three fixed groups, and stay below 6200 for the 400
      // groups used here.
      for (int i = 0; i < extraGroups; ++i)
        f.Node({.number = std::to_string(5100 + i),
                .description = "Group " + std::to_string(i),
                .mask = kBandwidthGroup});
    }
    ASSERT_TRUE(f.Load(server, "9001"));
  }

  // The key isn't looked up at this point: a server is added with an empty key, and a login
  // request with a made-up one.
  CNodeSelection Selection(std::initializer_list<std::pair<ItemType, const char*>> entries) {
    CNodeSelection selection;
    for (const auto& [type, key] : entries) selection.Add(type, key, &server);
    return selection;
  }

  CKernelData server;
};

// The group flag turns most kinds to a menu of their own. Types without one, such as a gateway
// location or two kinds at once, get 509, which also serves several kinds directly.
TEST_F(ContextMenuTest, EveryKindHasItsResource) {
  struct Case {
    ItemType type;
    unsigned menu;
  };
  const Case cases[] = {
      {0, 508},
      {ITEM_SERVER, 507},
      {ITEM_SERVER | ITEM_GROUP_FLAG, 509},
      {ITEM_DESKTOP, 511},
      {ITEM_DESKTOP | ITEM_GROUP_FLAG, 535},
      {ITEM_ZONE, 532},
      {ITEM_ZONE | ITEM_GROUP_FLAG, 533},
      {1ull << 7, 509},
      {(1ull << 7) | ITEM_GROUP_FLAG, 545},
      {1ull << 27, 546},
      {ITEM_LOGIN_REQUEST, 1551},
      {ITEM_AUTH_PROXY, 691},
      {ITEM_ALG_PROXY, 1248},
      {ITEM_BANDWIDTH_GROUP, 1272},
      {ITEM_BANDWIDTH_GROUP | ITEM_GROUP_FLAG, 1273},
      {ITEM_KT70, 569},
      {ITEM_KT90, 1255},
      {ITEM_TNB_SERVICE_C, 556},
      {ITEM_GATEWAY_LOCATION, 509},
      {ITEM_DESKTOP | ITEM_ZONE, 509},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuIdForItemType(c.type), c.menu) << std::hex << c.type;
    EXPECT_TRUE(CMenuTables::HasMenu(c.menu)) << c.menu;
  }
  for (unsigned id : ContextMenuIds()) EXPECT_TRUE(CMenuTables::HasMenu(id)) << id;
}

// Repeats the cleaning by hand on the raw resource and expects the builder to arrive at the same
// list. No page source is given and no bandwidth groups are loaded, so no sub-menus are added that
// the resource lacks.
TEST_F(ContextMenuTest, SingleKindsShowTheirResourceCleaned) {
  LoadServer(false);
  struct Case {
    ItemType type;
    const char* key;
  };
  const Case cases[] = {{ITEM_ZONE, "8100"},  {ITEM_DESKTOP, "2000"}, {ITEM_SERVER, ""},
                        {ITEM_GROUP, "6200"}, {ITEM_KT70, "3000"},    {ITEM_LOGIN_REQUEST, "x"}};
  for (const Case& c : cases) {
    CContextMenuBuilder builder;
    CMenuModel* menu = builder.BuildContextMenu(Selection({{c.type, c.key}}));
    ASSERT_NE(menu, nullptr);
    CMenuModel expected;
    LoadMenuResource(MenuIdForItemType(c.type), expected);
    CMenuModel& popup = expected.items[0];
    RemoveUnsupportedItems(popup, true);
    // Without bandwidth groups the command that marks the place of their sub-menu has to vanish.
    popup.items.erase(std::remove_if(popup.items.begin(), popup.items.end(),
                                     [](const CMenuModel& m) {
                                       return m.kind == Kind::Command &&
                                              m.id == ID_PIN_INTO_BWGROUP;
                                     }),
                      popup.items.end());
    // Has to come last, since each removal can leave two separators side by side or one at an end.
    TidySeparators(popup);
    EXPECT_EQ(Ids(*menu), Ids(popup)) << c.type;
    EXPECT_FALSE(menu->HasCommand(ID_NEW_DESKTOP));
    EXPECT_FALSE(menu->HasCommand(ID_NEW_QUILL));
    EXPECT_TRUE(NoStraySeparators(*menu));
  }
}

TEST_F(ContextMenuTest, ServerMenuLosesNewDesktopAndNewQuillButKeepsItsSubmenus) {
  LoadServer(false);
  CContextMenuBuilder builder;
  CMenuModel* menu = builder.BuildContextMenu(Selection({{ITEM_SERVER, ""}}));
  ASSERT_NE(menu, nullptr);
  // The pop-up is found by its distance from command 32787, because it is reached by position and
  // not by a command id.
  const CMenuModel& addNode = menu->items.at(size_t(menu->FindCommand(32787)) + 2);
  ASSERT_EQ(addNode.kind, Kind::Popup);
  EXPECT_EQ(addNode.text, "&Add Node");
  EXPECT_TRUE(addNode.HasCommand(32807));
  EXPECT_TRUE(addNode.HasCommand(33132));
  // The cleaning reaches into sub-menus, not just the top level.
  EXPECT_FALSE(addNode.HasCommand(ID_NEW_DESKTOP));
  EXPECT_FALSE(addNode.HasCommand(ID_NEW_QUILL));
}

TEST_F(ContextMenuTest, ZoneAndDesktopKeepTheCommandsBothOffer) {
  LoadServer(false);
  CContextMenuBuilder builder;
  CMenuModel* menu =
      builder.BuildContextMenu(Selection({{ITEM_ZONE, "8100"}, {ITEM_DESKTOP, "2000"}}));
  ASSERT_NE(menu, nullptr);
  // Zone order; the zone's "&Add Node to Zone" sub-menu is gone (kinds differ), so is New Zone.
  const std::vector<unsigned> expected = {32798, 32811, 0, 32792, 0,     33074, 33077,
                                          33139, 33141, 0, 33125, 33082, 0,     33087};
  // Each 0 is a separator, and the single ones left between the shared commands show that the list
  // was tidied after the reduction.
  EXPECT_EQ(Ids(*menu), expected);
  EXPECT_EQ(menu->items[0].text, "&Delete\tDel");
  for (const CMenuModel& item : menu->items) EXPECT_NE(item.kind, Kind::Popup);
}

TEST_F(ContextMenuTest, NothingInCommonGivesMixedSelection) {
  LoadServer(false);
  CContextMenuBuilder builder;
  CMenuModel* menu =
      builder.BuildContextMenu(Selection({{ITEM_LOGIN_REQUEST, "x"}, {ITEM_DESKTOP, "2000"}}));
  ASSERT_NE(menu, nullptr);
  // A selection with nothing in common still gets a menu, with one placeholder entry. An empty
  // selection gets none at all.
  ASSERT_EQ(menu->items.size(), 1u);
  EXPECT_EQ(menu->items[0].id, ID_MIXED_SELECTION);
  EXPECT_EQ(menu->items[0].text, "<Mixed Item Selection>");
}

// Two entries of the same kind, so the sub-menus are compared and kept; with different kinds they
// would be dropped, as for a zone with a desktop.
TEST_F(ContextMenuTest, SameKindKeepsSubmenusIntersectedByPopupId) {
  LoadServer(false);
  CContextMenuBuilder builder;
  CMenuModel* menu =
      builder.BuildContextMenu(Selection({{ITEM_ZONE, "8100"}, {ITEM_ZONE, "8100"}}));
  ASSERT_NE(menu, nullptr);
  const int pos = menu->FindCommand(33081);
  ASSERT_GE(pos, 0);
  EXPECT_EQ(menu->items[size_t(pos) + 1].kind, Kind::Popup);
  EXPECT_EQ(menu->items[size_t(pos) + 1].text, "&Add Node to Zone");
}

TEST_F(ContextMenuTest, TidySeparatorsTable) {
  auto S = [] { return CMenuModel::Separator(); };
  auto C = [](unsigned id) { return CMenuModel::Command(id, "x"); };
  struct Case {
    std::vector<CMenuModel> in;
    std::vector<unsigned> out;
  };
  // In the third case the leading pair and the trailing separator go and the middle pair becomes
  // one, giving 1, 0, 2. Input made of separators alone ends up empty.
  const std::vector<Case> cases = {
      {{}, {}},
      {{S()}, {}},
      {{S(), S(), C(1), S(), S(), C(2), S()}, {1, 0, 2}},
      {{C(1), S(), S(), S()}, {1}},
      {{C(1), C(2)}, {1, 2}},
  };
  for (const Case& c : cases) {
    CMenuModel menu;
    menu.items = c.in;
    TidySeparators(menu);
    EXPECT_EQ(Ids(menu), c.out);
  }
}

TEST_F(ContextMenuTest, RemoveUnsupportedItemsByFlag) {
  CMenuModel menu;
  CMenuModel sub = CMenuModel::Popup("&Sub");
  sub.items = {CMenuModel::Command(ID_NEW_DESKTOP, "d"), CMenuModel::Separator(),
               CMenuModel::Command(7, "a")};
  menu.items = {CMenuModel::Command(ID_NEW_QUILL, "q"), sub, CMenuModel::Command(8, "b")};
  // RemoveUnsupportedItems() changes the menu in place, so the second call needs an untouched
  // copy.
  CMenuModel same = menu;
  RemoveUnsupportedItems(same, true);
  ASSERT_EQ(same.items.size(), 2u);
  // New Desktop is gone and so is the separator that would then stand first in the sub-menu, which
  // leaves command 7.
  EXPECT_EQ(Ids(same.items[0]), std::vector<unsigned>{7});
  // With false the pop-up goes as a whole, its usable command 7 included, and only 8 is left.
  RemoveUnsupportedItems(menu, false);
  EXPECT_EQ(Ids(menu), std::vector<unsigned>{8});
}

TEST_F(ContextMenuTest, BandwidthGroupSubmenuFromTheServer) {
  LoadServer(true);
  CContextMenuBuilder builder;
  CMenuModel* menu = builder.BuildContextMenu(Selection({{ITEM_DESKTOP, "2000"}}));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->FindCommand(ID_PIN_INTO_BWGROUP), -1);
  // 32812 stood at 2 in the node menu: the pop-up goes to 2 + 2.
  const CMenuModel& pin = menu->items.at(4);
  ASSERT_EQ(pin.kind, Kind::Popup);
  EXPECT_EQ(pin.text, "Pin into Bandwidth Group");
  // Reverse table order: R&D (index 0), Head Office (1), the template (2) left out.
  ASSERT_EQ(pin.items.size(), 4u);
  EXPECT_EQ(pin.items[0].id, 34700u);
  EXPECT_EQ(pin.items[0].text, "Return to Default Group");
  EXPECT_EQ(pin.items[1].kind, Kind::Separator);
  // A group's id is 34700 plus its index plus one, as 34700 itself returns a node to the default
  // group.
  EXPECT_EQ(pin.items[2].id, 34701u);
  // The ampersand is doubled because a single one would mark the next letter as a mnemonic.
  EXPECT_EQ(pin.items[2].text, "R&&D");
  EXPECT_EQ(pin.items[3].id, 34702u);
  EXPECT_EQ(pin.items[3].text, "Head Office");
  EXPECT_TRUE(NoStraySeparators(*menu));
}

// With no groups on the server both the placeholder command and the sub-menu must be missing.
TEST_F(ContextMenuTest, NoBandwidthGroupsNoPinEntry) {
  LoadServer(false);
  CContextMenuBuilder builder;
  CMenuModel* menu = builder.BuildContextMenu(Selection({{ITEM_KT70, "3000"}}));
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->HasCommand(ID_PIN_INTO_BWGROUP));
  EXPECT_FALSE(menu->HasCommand(34700));
  for (const CMenuModel& item : menu->items) EXPECT_NE(item.text, "Pin into Bandwidth Group");
}

TEST_F(ContextMenuTest, BandwidthGroupIdsStopAtTheRangeEnd) {
  // 400 extra groups and the two named ones make 402 to offer, not counting the template.
  LoadServer(true, 400);
  CContextMenuBuilder builder;
  CMenuModel* menu = builder.BuildContextMenu(Selection({{ITEM_DESKTOP, "2000"}}));
  ASSERT_NE(menu, nullptr);
  const CMenuModel& pin = menu->items.at(4);
  ASSERT_EQ(pin.kind, Kind::Popup);
  EXPECT_EQ(pin.items.back().id, kLastBWGroupId);
  // The default entry, the separator and 299 groups with the ids 34701 to 34999. The other 103
  // groups get no entry, since their ids would run past the range.
  EXPECT_EQ(pin.items.size(), 2u + 299u);
}

TEST_F(ContextMenuTest, NumberedPageLabelsAndIds) {
  LoadServer(false);
  CFakePageSets pages;
  // Chosen around the limits: below, at and above ten pages, where the numbering of labels
  // changes, and one page more than a category can hold.
  pages.counts = {1, 9, 10, 11, 21};
  CContextMenuBuilder builder(&pages);
  CMenuModel* menu = builder.BuildContextMenu(Selection({{ITEM_DESKTOP, "2000"}}));
  ASSERT_NE(menu, nullptr);
  const int anchor = menu->FindCommand(ID_PROPERTIES);
  ASSERT_GE(anchor, 0);
  const CMenuModel& property = menu->items.at(size_t(anchor) + 1);
  ASSERT_EQ(property.kind, Kind::Popup);
  EXPECT_EQ(property.text, "Property");
  ASSERT_EQ(property.items.size(), 5u);
  // Each category owns 20 ids, so 21 pages are cut to 20. Page i of category k has the id 34400 +
  // 20 * k + i.
  const size_t expectedSizes[] = {1, 9, 10, 11, 20};
  for (size_t k = 0; k < 5; ++k) {
    const CMenuModel& category = property.items[k];
    EXPECT_EQ(category.kind, Kind::Popup);
    // A caption shows as written: its '&' stands doubled in the menu.
    std::string caption = LoadResString(1175 + unsigned(k));
    // Searching on from at + 2 skips the pair just made; from at + 1 the loop would find the
    // second ampersand again and never end.
    for (size_t at = caption.find('&'); at != std::string::npos; at = caption.find('&', at + 2))
      caption.insert(at, 1, '&');
    EXPECT_EQ(category.text, caption);
    ASSERT_EQ(category.items.size(), expectedSizes[k]);
    for (size_t i = 0; i < category.items.size(); ++i)
      EXPECT_EQ(category.items[i].id, 34400 + 20 * k + i);
  }
  // The first nine pages take their digit as mnemonic, the tenth takes the 0 of "10", and from the
  // eleventh on there is neither number nor mnemonic.
  const CMenuModel& eleven = property.items[3];
  EXPECT_EQ(eleven.items[0].text, "&1. Page C3P0");
  EXPECT_EQ(eleven.items[8].text, "&9. Page C3P8");
  EXPECT_EQ(eleven.items[9].text, "1&0. Page C3P9");
  EXPECT_EQ(eleven.items[10].text, "Page C3P10");
  // The 21st page of the last category would take the next category's first id.
  EXPECT_EQ(property.items[4].items.back().id, 34400u + 80 + 19);
}

TEST_F(ContextMenuTest, PlainPageListAndCategoryLimit) {
  LoadServer(false);
  CFakePageSets pages;
  // Without categories the pages stand directly in the sub-menu, with no level in between.
  pages.categorised = false;
  pages.counts = {3};
  CMenuModel menu;
  menu.items = {CMenuModel::Command(ID_PROPERTIES, "&Properties")};
  AddPagesSubmenu(menu, CNodeSelection(), ID_PROPERTIES, IDR_PROPERTY_MENU, false, pages);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(Ids(menu.items[1]), (std::vector<unsigned>{34400, 34401, 34402}));

  pages.categorised = true;
  // One category more than the id range has room for: 15 blocks of 20 ids fill 34400 to 34699.
  pages.counts.assign(16, 1);
  CMenuModel many;
  many.items = {CMenuModel::Command(ID_PROPERTIES, "&Properties"), CMenuModel::Command(9, "x")};
  AddPagesSubmenu(many, CNodeSelection(), ID_PROPERTIES, IDR_PROPERTY_MENU, true, pages);
  // With true a separator is put before the anchor, and the sub-menu goes right behind it:
  // separator, Properties, pages, then command 9.
  ASSERT_EQ(many.items.size(), 4u);
  EXPECT_EQ(many.items[0].kind, Kind::Separator);
  EXPECT_EQ(many.items[2].items.size(), 15u);
  // The fifteenth category starts at 34400 + 20 * 14 = 34680; the sixteenth is dropped.
  EXPECT_EQ(many.items[2].items.back().items.back().id, 34680u);

  // No anchor, or no pages: nothing.
  CMenuModel none;
  none.items = {CMenuModel::Command(1, "x")};
  // The pages are still there, so the missing anchor alone keeps the menu unchanged.
  AddPagesSubmenu(none, CNodeSelection(), ID_PROPERTIES, IDR_PROPERTY_MENU, true, pages);
  pages.counts.clear();
  many.items = {CMenuModel::Command(ID_PROPERTIES, "&Properties")};
  // Now the anchor exists but there are no pages: neither an empty sub-menu nor the separator may
  // be added.
  AddPagesSubmenu(many, CNodeSelection(), ID_PROPERTIES, IDR_PROPERTY_MENU, true, pages);
  EXPECT_EQ(none.items.size(), 1u);
  EXPECT_EQ(many.items.size(), 1u);
}

TEST_F(ContextMenuTest, PageTitlesFromTheServerMakeNoMnemonic) {
  CMenuModel popup;
  AddNumberedPageItems(popup, {"A&B"}, 34400, 34699);
  // Only the ampersand before the digit works as a mnemonic; the one from the title is doubled and
  // shows as a character.
  EXPECT_EQ(popup.items.at(0).text, "&1. A&&B");
  // Nor does a category's name ("H.323 & SIP").
  CFakePageSets pages;
  pages.counts = {1};
  // Points the first category at a caption that contains an ampersand.
  pages.firstCaptionId = 1570;
  CMenuModel menu;
  menu.items = {CMenuModel::Command(ID_PROPERTIES, "&Properties")};
  AddPagesSubmenu(menu, CNodeSelection(), ID_PROPERTIES, IDR_PROPERTY_MENU, false, pages);
  ASSERT_EQ(menu.items.size(), 2u);
  EXPECT_EQ(menu.items[1].items.at(0).text, "H.323 && SIP");
}

TEST_F(ContextMenuTest, GroupMembersSubmenuWithSeparator) {
  LoadServer(false);
  CFakePageSets pages;
  pages.counts = {2};
  CContextMenuBuilder builder(&pages);
  CMenuModel* menu = builder.BuildContextMenu(Selection({{ITEM_GROUP, "6200"}}));
  ASSERT_NE(menu, nullptr);
  const int anchor = menu->FindCommand(ID_MEMBER_PROPERTIES);
  ASSERT_GE(anchor, 1);
  // The member entries are set apart from the commands above them, which is why the anchor can't
  // be the first item.
  EXPECT_EQ(menu->items[size_t(anchor) - 1].kind, Kind::Separator);
  const CMenuModel& members = menu->items.at(size_t(anchor) + 1);
  ASSERT_EQ(members.kind, Kind::Popup);
  EXPECT_EQ(members.text, "Member Property");
  ASSERT_EQ(members.items.size(), 1u);
  // Member pages count from 34100, so their ids can't be confused with the selection's own pages
  // from 34400.
  EXPECT_EQ(members.items[0].items.at(0).id, 34100u);
  EXPECT_EQ(members.items[0].items.at(1).id, 34101u);
  // The page source is asked twice for one group menu.
  EXPECT_EQ(pages.calls, 2);
}

TEST_F(ContextMenuTest, EmptyPageSetsAddNoSubmenus) {
  LoadServer(false);
  // A builder without a page source adds no page sub-menus, even for a group that has members.
  CContextMenuBuilder builder;
  CMenuModel* menu = builder.BuildContextMenu(Selection({{ITEM_GROUP, "6200"}}));
  ASSERT_NE(menu, nullptr);
  for (const CMenuModel& item : menu->items) EXPECT_NE(item.kind, Kind::Popup);
}

TEST_F(ContextMenuTest, DestroyDropsTheHeldMenu) {
  LoadServer(false);
  CContextMenuBuilder builder;
  // An empty selection builds nothing and leaves nothing held.
  EXPECT_EQ(builder.BuildContextMenu(CNodeSelection()), nullptr);
  EXPECT_FALSE(builder.HoldsMenu());
  ASSERT_NE(builder.BuildContextMenu(Selection({{ITEM_ZONE, "8100"}})), nullptr);
  EXPECT_TRUE(builder.HoldsMenu());
  // The builder owns the menu it returned, so that pointer must not be used after this.
  builder.DestroyContextMenu();
  EXPECT_FALSE(builder.HoldsMenu());

  struct Tracker : IContextMenuTracker {
    std::vector<unsigned> seen;
    unsigned TrackPopupMenu(const CMenuModel& menu, int, int) override {
      // The ids are copied while the menu is being shown, because the builder drops it before
      // ShowContextMenu() returns.
      seen = Ids(menu);
      return 32798;
    }
  } tracker;
  EXPECT_EQ(builder.ShowContextMenu(Selection({{ITEM_ZONE, "8100"}}), 3, 4, tracker), 32798u);
  EXPECT_FALSE(tracker.seen.empty());
  EXPECT_FALSE(builder.HoldsMenu());
}

TEST_F(ContextMenuTest, TheDocumentOwnsTheMenu) {
  LoadServer(false);
  CAdminDoc doc;
  // Without a tracker there is nobody to show the menu, and 0 stands for no command chosen.
  EXPECT_EQ(doc.ShowContextMenu(Selection({{ITEM_ZONE, "8100"}}), 1, 2), 0u);  // no tracker
  CFakePageSets pages;
  pages.counts = {2};
  // Static, so it applies to every document; the address of a local object has to be taken back
  // before the test ends.
  CAdminDoc::SetPropertyPageSets(&pages);
  CMenuModel* menu = doc.BuildContextMenu(Selection({{ITEM_ZONE, "8100"}}));
  ASSERT_NE(menu, nullptr);
  // 34401 is the second page of the first category. It sits in a sub-menu, so HasCommand()
  // searches those too.
  EXPECT_TRUE(menu->HasCommand(34401));
  EXPECT_TRUE(doc.HoldsContextMenu());
  // Emptying the document also drops the menu it holds, and the pointer from BuildContextMenu()
  // with it.
  doc.DeleteContents();
  EXPECT_FALSE(doc.HoldsContextMenu());

  struct Tracker : IContextMenuTracker {
    int x = 0, y = 0;
    unsigned TrackPopupMenu(const CMenuModel& shown, int px, int py) override {
      x = px;
      y = py;
      // Chooses the first page only if the shown menu contains it, so the returned id also proves
      // that the pages were added.
      return shown.HasCommand(34400) ? 34400 : 0;
    }
  } tracker;
  CAdminDoc::SetContextMenuTracker(&tracker);
  EXPECT_EQ(doc.ShowContextMenu(Selection({{ITEM_ZONE, "8100"}}), 5, 6), 34400u);
  EXPECT_EQ(tracker.x, 5);
  EXPECT_EQ(tracker.y, 6);
  EXPECT_FALSE(doc.HoldsContextMenu());
  // Both settings still point at locals of this test and are cleared before those go out of scope.
  CAdminDoc::SetContextMenuTracker(nullptr);
  CAdminDoc::SetPropertyPageSets(nullptr);
}

}  // namespace
