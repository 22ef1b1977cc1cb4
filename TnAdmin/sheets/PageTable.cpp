/*
 * Decides which property pages a sheet offers for a selection of nodes, and under which
 * categories. A compact layout is expanded once into flat rows, which are then indexed by item
 * type; both results live in function statics and stay as built. BuildPageSet reduces each item's
 * type to its canonical one, takes the first item's rows that pass the probe, and narrows that set
 * by each further type it has not handled yet. The default probe asks the page registry, so
 * registration has to come before building.
 */
#include "PageTable.h"

#include "CAdditionalIDsPage.h"
#include "CBandwidthControlPage.h"
#include "CItemPropertyPage.h"
#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "CNodeLDAPPage.h"
#include "EndpointPages.h"
#include "RedirectionServicePages.h"
#include "NodeItemTypes.h"
#include "PageCategories.h"
#include "WorkGroupPages.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

// Two lists many endpoint kinds share; in the table below they stand as one entry.
constexpr const char* kEndpointList[] = {
    "CGeneralPage",          "CStatusPage",           "CCallRedirectionPage",
    "CBandwidthControlPage", "CPickupPermisionsPage", "CMCUServicesPage",
    "CGWServicesPage",       "CLCREndpointPage",      "CH323Page",
    "CH323Advanced",         "CNodeLDAPPage",         "CAdditionalIDsPage"};
constexpr const char* kUpdateList[] = {"SUpp1VersionPage", "SUpp2ImpPage", "SUpp3FtpPage",
                                       "SUpp4ParamsPage", "SUpp5RunPage"};
// Markers for the two lists above. Expand recognises them by pointer, not by text, so a layout
// entry must name E or U itself and not spell the literal again.
constexpr const char* E = "<E>";
constexpr const char* U = "<U>";
constexpr int N = PAGECAT_NONE;

struct Entry {
  const char* pageClass;  // or E / U
  int category;
};

// Every type of the group gets every page of it. The written order matters: it becomes the order
// of the categories, and of the pages within each, when a set is built.
struct TypePages {
  std::vector<ItemType> types;
  std::vector<Entry> pages;
};

// Each entry with its category; a list (E, U) gives every class of it that category.
std::vector<TypePages> Layout() {
  const std::vector<Entry> tnbService = {
      {"CGeneralPage", N},          {"CMCUServicePage", N},     {"CTnBridgeSessionPage", N},
      {"CTnBDualVideo", N},         {"CTnBMulticastPage", N},   {"CTnBParameters", N},
      {"CTnBridgeAdvancedPage", N}, {"CTnBH263Annexes", N},     {"CTnBServiceAudio", N},
      {"CTnBQoSPage", N},           {"CTnBNetworkSettings", N}, {"CNodeLDAPPage", N},
      {"CAdditionalIDsPage", N}};
  std::vector<Entry> tnbServiceB = tnbService;
  // Service B has the same pages without CTnBNetworkSettings, 12 entries instead of 13. The names
  // are compared as strings because equal literals need not share an address.
  tnbServiceB.erase(std::remove_if(tnbServiceB.begin(), tnbServiceB.end(),
                                   [](const Entry& e) {
                                     return std::string(e.pageClass) == "CTnBNetworkSettings";
                                   }),
                    tnbServiceB.end());
  return {
      {{ITEM_ORBIS},
       {{E, 0},
        {U, 10},
        {"CConversationVideoPage", 2},
        {"CConversationDataOrbisPage", 2},
        {"CIncomingCallsPage", 4},
        {"COutgoingCallsPage", 4},
        {"CCallManagementRingingPage", 4},
        {"CCallManagementIPTVPage", 4},
        {"CCallManagementMulticastPage", 4},
        {"CUserInfoOrbisPage", 5},
        {"CCommunicationLanPage", 6},
        {"CFirewallPage", 6},
        {"CCommunicationLoginPage", 6},
        {"CConversationAudioSWOnlyPage", 8},
        {"CConversationAudioMiroPage", 8},
        {"CHWCameraPage", 8},
        {"CHWBoardInfoPage", 9},
        {"CCommunicationQOSPage", 9},
        {"CConversationVideoCapabilitiesPage", 9},
        {"CConversationAudioCapabilitiesPage", 9}}},
      {{ITEM_DESKTOP},
       {{E, 0},
        {"CConversationVideoPage", 2},
        {"CConversationDataPage", 2},
        {"CIncomingCallsPage", 4},
        {"CCallManagementRingingPage", 4},
        {"CCallManagementIPTVPage", 4},
        {"CCallManagementMulticastPage", 4},
        {"CUserDataGeneralPage", 5},
        {"CUserDataLocationPage", 5},
        {"CCommunicationMVIPPage", 6},
        {"CCommunicationLanPage", 6},
        {"CFirewallPage", 6},
        {"CCommunicationLoginPage", 6},
        {"CTelephonyPhoneNumbersPage", 7},
        {"CTelephonySPIDNumbersPage", 7},
        {"CTelephonySwitchTypePage", 7},
        {"CTelephonyMSNPage", 7},
        {"CTelephonySubAddressingPage", 7},
        {"CTelephonyDialingPage", 7},
        {"CConversationAudioSkiffPage", 8},
        {"CConversationAudioPylonPage", 8},
        {"CConversationAudioMiroPage", 8},
        {"CHWCameraPage", 8},
        {"CHWBoardInfoPage", 9},
        {"CCommunicationQOSPage", 9},
        {"CCommunicationMultipleIntrasPage", 9},
        {"CConversationVideoCapabilitiesPage", 9},
        {"CConversationAudioCapabilitiesPage", 9}}},
      {{ITEM_KT90},
       {{E, 0},
        {U, 10},
        {"CIncomingCallsPage", 4},
        {"COutgoingCallsPage", 4},
        {"CKTBroadcastPage", 4},
        {"CUserInfoOrbisPage", 5},
        {"CCommunicationLanPage", 6},
        {"CFirewallPage", 6},
        {"CCommunicationLoginPage", 6},
        {"CTelephonyPhoneNumbersPage", 7},
        {"CTelephonySPIDNumbersPage", 7},
        {"CTelephonySwitchTypePage", 7},
        {"CTelephonyMSNPage", 7},
        {"CTelephonySubAddressingPage", 7},
        {"CTelephonyDialingPage", 7},
        {"CConversationAudioSWOnlyPage", 8},
        {"CConversationAudioMiroPage", 8},
        {"CHWCameraPage", 8},
        {"CHWBoardInfoPage", 9},
        {"CKTGeneralOptions", 9},
        {"CCommunicationQOSPage", 9},
        {"CConversationVideoCapabilitiesPage", 9},
        {"CConversationAudioCapabilitiesPage", 9},
        {"CH264Page", 9}}},
      {{ITEM_ORBIS_PRO},
       {{E, 0},
        {U, 10},
        {"CIncomingCallsPage", 4},
        {"COutgoingCallsPage", 4},
        {"CCallManagementRingingPage", 4},
        {"CKTBroadcastPage", 4},
        {"CUserInfoOrbisPage", 5},
        {"CCommunicationLanPage", 6},
        {"CFirewallPage", 6},
        {"CCommunicationLoginPage", 6},
        {"CKTVaultisPage", 6},
        {"CConversationAudioSWOnlyPage", 8},
        {"CConversationAudioMiroPage", 8},
        {"CHWCameraPage", 8},
        {"CHWBoardInfoPage", 9},
        {"CKTGeneralOptions", 9},
        {"CCommunicationQOSPage", 9},
        {"CConversationVideoCapabilitiesPage", 9},
        {"CConversationAudioCapabilitiesPage", 9},
        {"CH264Page", 9}}},
      {{ITEM_QUILL},
       {{E, 0},
        {"CQuillLANPage", 11},
        {"CFirewallPage", 11},
        {"CQuillH323Page", 11},
        {"CQuillQoSPage", 11},
        {"CQuillISDNNumbersPage", 11},
        {"CQuillSwitchTypePage", 11},
        {"CQuillSPIDNumbersPage", 11},
        {"CQuillVideoPage", 12},
        {"CQuillAudioPage", 14},
        {"CQuillOptionsPage", 15},
        {"CQuillGeneralPage", 15},
        {"CQuillSecurityPage", 15}}},
      {{ITEM_KT70},
       {{E, 0},
        {"CQuillLANPage", 11},
        {"CKTStreaming", 11},
        {"CFirewallPage", 11},
        {"CQuillH323Page", 11},
        {"CQuillQoSPage", 11},
        {"CQuillISDNNumbersPage", 11},
        {"CQuillSwitchTypePage", 11},
        {"CQuillSPIDNumbersPage", 11},
        {"CKTCameraPage", 13},
        {"CKTAudio", 14},
        {"CKTOptionsPage", 15},
        {"CKTCallsPage", 15},
        {"CKTMcuCalls", 15},
        {"CKTMonitor", 15},
        {"CKT70SecurityPage", 15},
        {"CKTVersionPage", 15},
        {"CKTFTPPage", 15}}},
      {{ITEM_SERVER},
       {{"CKernelDataPage", 0},
        {"CSystemInfoPage", 0},
        {"CSystemDialPlanPage", 0},
        {"CLDAPSettingsPage", 0},
        {"CSystemBandwidthControlPage", 19},
        {"CSystemCallSettingsPage", 19},
        {"CMCUAdHocsPage", 19},
        {"CNumberManipulation", 19},
        {"CNumberManipulationGroups", 19},
        {"CLCRSysLocationPage", 20},
        {"CLCRPrefixesPage", 20},
        {"CSystemSecurityPage", 16},
        {"CSystemNREP", 16},
        {"CSystemZonePage", 17},
        {"CSystemAdvancedH323Page", 17},
        {"CSystemBillingPage", 18},
        {"CSystemLoggingPage", 18}}},
      {{ITEM_TNB, ITEM_TNB410_BRIDGES, ITEM_TNB460_BRIDGES},
       {{"CGeneralPage", 0},
        {"CStatusPage", 0},
        {"CTnBFirewallPage", 0},
        {"CH323Page", 0},
        {"CH323Advanced", 0},
        {U, 10}}},
      {{ITEM_ZUDOZEROVOZOZ}, {{"CGeneralPage", N}, {"CStatusPage", N}, {"CAdminPage", N}, {U, 10}}},
      {{ITEM_H323_ENDPOINT, ITEM_CASTOR12, ITEM_SIP_USER_AGENT}, {{E, N}}},
      {{ITEM_PERMANENT_NONREGISTERED},
       {{"CGeneralPage", N},
        {"CCallRedirectionPage", N},
        {"CBandwidthControlPage", N},
        {"CPickupPermisionsPage", N},
        {"CMCUServicesPage", N},
        {"CGWServicesPage", N},
        {"CLCREndpointPage", N},
        {"CH323Page", N},
        {"CH323Advanced", N},
        {"CNodeLDAPPage", N},
        {"CAdditionalIDsPage", N},
        {"CZoneAdvanced", N}}},
      {{ITEM_NONREGISTERED},
       {{"CGeneralPage", N},
        {"CCallRedirectionPage", N},
        {"CBandwidthControlPage", N},
        {"CPickupPermisionsPage", N},
        {"CMCUServicesPage", N},
        {"CGWServicesPage", N},
        {"CLCREndpointPage", N},
        {"CZoneAdvanced", N}}},
      {{ITEM_SHORT_DIAL},
       {{"CGeneralPage", N},
        {"CCallRedirectionPage", N},
        {"CNodeLDAPPage", N},
        {"CAdditionalIDsPage", N}}},
      {{ITEM_ZONE},
       {{"CGeneralPage", N},
        {"CZoneSettingsPage", N},
        {"CBandwidthControlPage", N},
        {"CMCUServicesPage", N},
        {"CGWServicesPage", N},
        {"CLCREndpointPage", N},
        {"CH323Advanced", N},
        {"CAdditionalIDsPage", N},
        {"CGKRedundancyPage", N},
        {"CZoneAdvanced", N}}},
      {{ITEM_GATEWAY},
       {{"CGeneralPage", N},
        {"CStatusPage", N},
        {"CH323Page", N},
        {"CH323Advanced", N},
        {"CH323GatewayPage", N},
        {"CLCRGatewayPage", N}}},
      {{ITEM_ACCORD_GATEWAY},
       {{"CGeneralPage", N},
        {"CStatusPage", N},
        {"CH323GatewayPage", N},
        {"CAccordGWResources", N},
        {"CLCRGatewayPage", N}}},
      {{ITEM_GATEWAY_SERVICE}, {{"CGeneralPage", N}, {"CBandwidthControlPage", N}}},
      {{ITEM_GATEWAY_LOCATION},
       {{"CLCRLocationGeneralPage", N}, {"CLCRLocationDialingRulesPage", N}}},
      {{ITEM_MCU},
       {{"CGeneralPage", N},
        {"CStatusPage", N},
        {"CBandwidthControlPage", N},
        {"CH323Page", N},
        {"CH323Advanced", N}}},
      {{ITEM_MCU_SERVICE},
       {{"CGeneralPage", N},
        {"CBandwidthControlPage", N},
        {"CMCUServicePage", N},
        {"CNodeLDAPPage", N},
        {"CAdditionalIDsPage", N}}},
      {{ITEM_TNB_SERVICE, ITEM_TNB_SERVICE_C}, tnbService},
      {{ITEM_TNB_SERVICE_B}, tnbServiceB},
      {{ITEM_HUNTING_GROUP},
       {{"CGeneralPage", N},
        {"CGroupPropertiesPage", N},
        {"CWorkGroupPage", N},
        {"CNodeLDAPPage", N},
        {"CAdditionalIDsPage", N}}},
      {{ITEM_GWSERVICE_HUNTING_GROUP}, {{"CGeneralPage", N}, {"CGWServiceWorkGroupPage", N}}},
      {{ITEM_MCU_PERMISSION_GROUP, ITEM_ADHOC_PERMISSION_GROUP},
       {{"CGeneralPage", N}, {"CMCUServicePermissionGroupPage", N}}},
      {{ITEM_ACCORD_HUNTING_GROUP}, {{"CGeneralPage", N}, {"CAccordMCUGroupPage", N}}},
      {{ITEM_ACCORD_MEETING_ROOM},
       {{"CGeneralPage", N},
        {"CMCUServicePage", N},
        {"CAccordMeetingRoomGroupPage", N},
        {"CNodeLDAPPage", N},
        {"CAdditionalIDsPage", N}}},
      {{ITEM_GROUP}, {{"CGeneralPage", N}}},
      {{ITEM_GATEKEEPER, ITEM_LDAP_PROXY, ITEM_AUTH_PROXY, ITEM_SIP_PROXY, ITEM_ZQA_SERVER,
        ITEM_STEWARD},
       {{"CGeneralPage", N}, {"CStatusPage", N}}},
      {{ITEM_LATTIX},
       {{"CGeneralPage", N}, {"CStatusPage", N}, {"CLattixFTPPage", N}, {"CLattixMixPage", N}}},
      {{ITEM_ALG_PROXY},
       {{"CGeneralPage", N},
        {"CStatusPage", N},
        {"CGRSettingsProprtyPage", N},
        {"CBandwidthControlPage", N},
        {"CGRVPNSettings", N},
        {"CGRTimeouts", N},
        {"CGRAdvanced", N},
        {"CALGMulticastPage", N},
        {"CGRQoSPage", N}}},
      {{ITEM_SONORA_PHONE},
       {{"CGeneralPage", N}, {"CMitelPhonePage", N}, {"CMitelVideoPage", N}, {"CSonoraApps", N}}},
      {{ITEM_BANDWIDTH_GROUP},
       {{"CGeneralPage", N}, {"CBWGroupsNetwork", N}, {"CBWGroupBandwidth", N}}},
  };
}

// Multiplies the layout out into one row for each type and page class. The group of the three TNB
// types has five classes and U, which stands for five more, so it yields 3 x (5 + 5) = 30 rows.
std::vector<PageTableRow> Expand() {
  std::vector<PageTableRow> rows;
  auto add = [&rows](ItemType type, const char* pageClass, int category) {
    // The 64-bit type is stored as its low and high halves; the row's Type() gives back the whole
    // value that the index compares.
    rows.push_back({uint32_t(type), uint32_t(type >> 32), pageClass, category});
  };
  for (const TypePages& group : Layout()) {
    for (ItemType type : group.types) {
      for (const Entry& entry : group.pages) {
        // A pointer comparison, which holds because layout entries copy the pointer of E or U.
        if (entry.pageClass == E)
          for (const char* pageClass : kEndpointList) add(type, pageClass, entry.category);
        else if (entry.pageClass == U)
          for (const char* pageClass : kUpdateList) add(type, pageClass, entry.category);
        else
          add(type, entry.pageClass, entry.category);
      }
    }
  }
  return rows;
}

// The rows of one type, in table order: the builder asks for a type's rows once per item
// type of a selection, so the walk over the whole table is done once.
struct IndexedRow {
  // Points into the static vector of PageTable(), which is not changed after Expand has filled it;
  // adding rows later could leave this dangling.
  const PageTableRow* row;
  std::string pageClass;  // made once, not per build
};

// One type's rows, and what a further item of the type decides when a page set is narrowed
// by it: the category of the first of its set's entries that holds a class, and whether its
// rows make a set categorised. Worked out once, so that narrowing builds no set of its own.
struct TypeRows {
  ItemType type;
  std::vector<IndexedRow> rows;
  // From page class to the one category that counts when this type narrows a set. A class missing
  // here is not offered for the type, which removes it from the set.
  std::unordered_map<std::string, int> holder;
  bool categorised = false;
};

struct TypeIndex {
  std::vector<TypeRows> byType;
  const TypeRows* Find(ItemType type) const {
    // The whole type must be equal, not just share bits, so callers pass a canonical type. Null
    // means that the table has no rows for it.
    for (const TypeRows& entry : byType)
      if (entry.type == type) return &entry;
    return nullptr;
  }
};

const TypeIndex& Index() {
  // Built on first use and kept for the life of the program. The pointers that Find returns stay
  // valid because byType is not touched after the lambda returns.
  static const TypeIndex index = [] {
    TypeIndex built;
    for (const PageTableRow& row : PageTable()) {
      auto it = std::find_if(built.byType.begin(), built.byType.end(),
                             [&row](const TypeRows& entry) { return entry.type == row.Type(); });
      if (it == built.byType.end()) {
        built.byType.push_back({row.Type(), {}, {}, false});
        // push_back may move the vector's elements and so invalidate the old iterator; the new
        // entry is the last one.
        it = built.byType.end() - 1;
      }
      it->rows.push_back({&row, row.pageClass});
    }
    for (TypeRows& entry : built.byType) {
      // The categories in the order they first appear; a class's holder is the earliest.
      std::vector<int> order;
      std::unordered_map<std::string, size_t> earliest;
      for (const IndexedRow& indexed : entry.rows) {
        // Has to agree with AddPagesOfType, which also files pages without a category under
        // General. Otherwise the narrowing would see category 21 against 0 and show the page under
        // a second heading.
        const int category =
            indexed.row->category == PAGECAT_NONE ? int(PAGECAT_GENERAL) : indexed.row->category;
        if (indexed.row->category != PAGECAT_NONE) entry.categorised = true;
        // The position of the category in order of first appearance, not its number. For Orbis the
        // order is 0, 10, 2, 4, 5, 6, 8, 9, so CFirewallPage with category 6 has position 5.
        const size_t at = size_t(std::find(order.begin(), order.end(), category) - order.begin());
        if (at == order.size()) order.push_back(category);
        auto known = earliest.find(indexed.pageClass);
        // A class listed under several categories keeps the lowest position, that is, the category
        // that shows up first in the type's own set.
        if (known == earliest.end() || at < known->second) earliest[indexed.pageClass] = at;
      }
      for (const auto& [pageClass, at] : earliest) entry.holder[pageClass] = order[at];
    }
    return built;
  }();
  return index;
}

constexpr uint32_t kDesktopFamilyLow = 0x001E0200;   // desktop, Bastion, Skiff, Castor 14, MiRO
constexpr uint32_t kDesktopFamilyHigh = 0x00907008;  // Castor 16, Orbis kinds, KT 90, Orbis Pro
// Types with one of these bits share the Orbis rows, except that Orbis Pro has rows of its own and
// must be tested first.
constexpr ItemType kOrbisKinds = ITEM_ORBIS | ITEM_MIRO_SOFT | ITEM_SOFTWARE_ONLY | ITEM_ORBIS_PRO;

bool Holds(const CategoryPages& entry, const std::string& pageClass) {
  return std::find(entry.pageClasses.begin(), entry.pageClasses.end(), pageClass) !=
         entry.pageClasses.end();
}

}  // namespace

const std::vector<PageTableRow>& PageTable() {
  // Expanded once. Index() keeps pointers to these rows, so the vector must stay as it is.
  static const std::vector<PageTableRow> rows = Expand();
  return rows;
}

// Reduces a type to the one whose rows the table holds, so that related kinds share a layout and
// count as one type in a mixed selection. The server and the key are used only for a template,
// whose type is looked up from its number.
ItemType CanonicalItemType(ItemType type, const CKernelData* server, const std::string& key) {
  const uint32_t low = uint32_t(type);
  const uint32_t high = uint32_t(type >> 32);
  // A type outside the desktop family, or any type with the group flag, keeps its value. The flag
  // is tested along with the family bits so that a group that also carries such a bit is not
  // turned into an endpoint.
  if (((low & kDesktopFamilyLow) == 0 && (high & kDesktopFamilyHigh) == 0) ||
      (type & ITEM_GROUP_FLAG) != 0) {
    if (type == ITEM_TEMPLATE) return NodeItemTypeByNumber(server, key);
    return type;
  }
  // Must come before the next test, whose mask includes the Orbis Pro bit and would return
  // ITEM_ORBIS.
  if (type & ITEM_ORBIS_PRO) return ITEM_ORBIS_PRO;
  if (type & kOrbisKinds) return ITEM_ORBIS;
  if (type & ITEM_KT90) return type;
  // Whatever else belongs to the family uses the desktop's rows.
  return ITEM_DESKTOP;
}

ItemType CanonicalItemType(const CNodeSelection& selection, int index) {
  return CanonicalItemType(selection.GetType(index), selection.GetServer(index),
                           selection.GetKey(index));
}

// Creates a page only to ask whether it applies, and destroys it on return. A class that the
// registry cannot create counts as not applicable.
bool ProbePageClass(const std::string& pageClass, const CNodeSelection& selection) {
  std::unique_ptr<CItemPropertyPage> page(CPageClassRegistry::Create(pageClass));
  if (!page) return false;
  // Set before IsApplicable is called, so that the page's test can use the server of the first
  // selected item.
  page->m_server = selection.IsEmpty() ? nullptr : selection.GetServer(0);
  return page->IsApplicable(selection);
}

namespace {

// The rows of one canonical type into `target`; the probe, when given, filters them.
void AddPagesOfType(ItemType type, const CNodeSelection& selection, CPageSet& target,
                    bool* categorised, const PageProbe* probe) {
  const TypeRows* rows = Index().Find(type);
  // A type without rows adds nothing and leaves the categorised flag alone.
  if (rows == nullptr) return;
  for (const IndexedRow& indexed : rows->rows) {
    // The flag is raised before the probe is asked: the type's layout makes the set categorised,
    // even when the probe turns every categorised page down.
    int category = indexed.row->category;
    if (category == PAGECAT_NONE)
      category = PAGECAT_GENERAL;
    else if (categorised)
      *categorised = true;
    if (probe && *probe && !(*probe)(indexed.pageClass, selection)) continue;
    // Entries are created on the first page that passes, so a category whose pages are all refused
    // does not appear, and the entries follow table order.
    int at = FindCategoryIndex(target, category);
    if (at < 0) {
      target.categories.push_back({category, {}});
      at = int(target.categories.size()) - 1;
    }
    target.categories[size_t(at)].pageClasses.push_back(indexed.pageClass);
  }
}

// A handful of types at most: a plain walk, inlined into the builder's loop.
inline __attribute__((always_inline)) bool Handled(const std::vector<ItemType>& handled,
                                                   ItemType type) {
  for (ItemType seen : handled)
    if (seen == type) return true;
  return false;
}

}  // namespace

// Adds the pages of one item's type unless that type is in `handled` already, in which case it
// returns false and changes nothing. Pass the same `handled` for all items of a selection: it also
// tells the first call from the later ones.
bool AddPagesForItem(const CNodeSelection& selection, int index, CPageSet& target,
                     std::vector<ItemType>& handled, bool* categorised, const PageProbe& probe) {
  const ItemType type = CanonicalItemType(selection, index);
  if (Handled(handled, type)) return false;
  // Only the first type is probed. The probe is given the whole selection and not the single item.
  AddPagesOfType(type, selection, target, categorised, handled.empty() ? &probe : nullptr);
  handled.push_back(type);
  return true;
}

// Starts from the first item's pages and keeps those that every further type has as well. Desktop
// first and Orbis second drops categories 5 and 7, which have no class in common, and keeps
// CFirewallPage under 6. An empty selection gives an empty set.
CPageSet BuildPageSet(const CNodeSelection& selection, const PageProbe& probe) {
  CPageSet set;
  if (selection.IsEmpty()) return set;
  std::vector<ItemType> handled;
  AddPagesForItem(selection, 0, set, handled, &set.categorised, probe);
  // Counts the leading entries that came from the first item. Entries appended during the
  // narrowing stand behind them and are not walked; once the count is 0 the loop over the items
  // ends.
  int remembered = int(set.categories.size());
  for (int item = 1; item < selection.GetCount() && remembered > 0; ++item) {
    // Most items repeat a type already handled: they add nothing.
    const ItemType type = CanonicalItemType(selection, item);
    if (Handled(handled, type)) continue;
    handled.push_back(type);
    // The item's own pages, as its set would hold them: a class's first entry decides.
    const TypeRows* own = Index().Find(type);
    // One categorised type is enough to make the whole set categorised, even if none of its own
    // pages is shared.
    if (own && own->categorised) set.categorised = true;
    // The index moves on only past an entry that stays; after an erase the next entry has slid
    // into the same place. The walk over the classes works the same way.
    for (int e = 0; e < remembered;) {
      const int category = set.categories[size_t(e)].category;
      for (size_t c = 0; c < set.categories[size_t(e)].pageClasses.size();) {
        // A reference stays good: entries are only added, or classes added to another entry.
        const std::string& pageClass = set.categories[size_t(e)].pageClasses[c];
        // For a type without rows this is an empty iterator, which the test of `own` below keeps
        // from being compared. All remembered classes are then removed.
        const auto holder = own ? own->holder.find(pageClass) : decltype(own->holder.end()){};
        if (own == nullptr || holder == own->holder.end()) {
          auto& classes = set.categories[size_t(e)].pageClasses;
          classes.erase(classes.begin() + long(c));
          continue;
        }
        const int holderCategory = holder->second;
        // The two types file the class differently. With Quill first and Orbis second,
        // CFirewallPage stays under 11 and is also added under 6, as a new entry at the end.
        if (holderCategory != category) {
          // Shown under both; never twice under the same one.
          int other = FindCategoryIndex(set, holderCategory);
          if (other < 0) {
            set.categories.push_back({holderCategory, {}});
            other = int(set.categories.size()) - 1;
          }
          // The class may be there already, from the first item's rows or from an earlier type.
          if (!Holds(set.categories[size_t(other)], pageClass))
            set.categories[size_t(other)].pageClasses.push_back(pageClass);
        }
        ++c;
      }
      if (set.categories[size_t(e)].pageClasses.empty()) {
        // Entries behind this one move down by one, so `remembered` has to shrink with it to keep
        // marking where the first item's entries end.
        set.categories.erase(set.categories.begin() + e);
        --remembered;
      } else {
        ++e;
      }
    }
  }
  return set;
}

// The condition shared by all classes registered as node pages: an administrator level of 2 or
// more for the selection.
bool NodePageRule(const CNodeSelection& selection) {
  return CItemPropertyPage::SelectionAdminLevel(selection) > 1;
}

CPageSet BuildPageSet(const CNodeSelection& selection) {
  // Holds the answer of NodePageRule for this one build, so the level is worked out at most once
  // however many classes ask. It is not kept between builds, since another selection may give
  // another level.
  int nodeRule = -1;  // not asked yet
  return BuildPageSet(selection,
                      [&nodeRule](const std::string& pageClass, const CNodeSelection& probed) {
                        CPageClassRegistry::SelectionTest test = nullptr;
                        // Classes registered with the node page rule are decided without creating
                        // a page; the others are created and asked.
                        if (!CPageClassRegistry::ByNodePageRule(pageClass, test))
                          return ProbePageClass(pageClass, probed);
                        if (nodeRule < 0) nodeRule = NodePageRule(probed) ? 1 : 0;
                        // The class's own test runs only when the shared rule has passed; a class
                        // registered without one, such as CGeneralPage, shows on the shared rule
                        // alone.
                        return nodeRule == 1 && (test == nullptr || test(probed));
                      });
}

// Takes a category number and returns its place in the set, which is generally a different number
// because entries stand in order of appearance; -1 when the set lacks it.
int FindCategoryIndex(const CPageSet& set, int category) {
  for (size_t i = 0; i < set.categories.size(); ++i)
    if (set.categories[i].category == category) return int(i);
  return -1;
}

bool SelectionHasItems(const CNodeSelection& selection) { return !selection.IsEmpty(); }

// Run this before the first page set is built: the default probe looks classes up in the registry
// at build time, so sets built earlier do not see what is registered here.
void RegisterNodePages() {
  RegisterAdditionalIDsPage();
  RegisterEndpointPages();
  RegisterMembershipPages();
  RegisterLDAPPage();
  RegisterBandwidthControlPage();
  RegisterRedirectionServicePages();
}
