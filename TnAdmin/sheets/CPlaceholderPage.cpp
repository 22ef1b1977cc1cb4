/*
 * Registers a placeholder page for each page table class the registry does not know yet. Such a
 * page shows a single note; its title and dialog id come from a fixed list, or the title is built
 * from the class name and the id is 0. The real node pages are registered first, so that they take
 * precedence. A page's template is built when the class's first page is created and is then shared
 * by its later pages.
 */
#include "CPlaceholderPage.h"

#include "CMultiPropertySheet.h"
#include "PageTable.h"

#include "util/StringTable.h"

#include <cctype>
#include <map>
#include <memory>
#include <set>

namespace {

constexpr unsigned kNoteStringId = 39001;

struct KnownPage {
  const char* pageClass;
  // 0 stands for no dialog id, which is also what DialogIdOf gives for a class that is not listed.
  int dialogId;
  const char* title;
};

// The titles and dialogs the pages are known by; classes not listed get a title made
// from their name and no dialog id.
constexpr KnownPage kKnownPages[] = {
    {"CGeneralPage", 656, "General"},
    {"CStatusPage", 1682, "Status"},
    {"CCallRedirectionPage", 657, "Call Control"},
    {"CBandwidthControlPage", 1653, "Bandwidth Control"},
    {"CNodeLDAPPage", 1152, "LDAP"},
    {"CGWServicesPage", 1694, "Gateway Services"},
    {"CPickupPermisionsPage", 667, "Pickup Permissions"},
    {"CAdditionalIDsPage", 1153, "Additional IDs"},
    {"CH323Advanced", 1532, "H.323/SIP Parameters"},
    {"CCommunicationLoginPage", 1171, "Login"},
    {"CCommunicationMVIPPage", 2156, "Connection"},
    {"CCommunicationMultipleIntrasPage", 2169, "Intra"},
    {"CConversationDataOrbisPage", 1168, "Data"},
    {"CConversationDataPage", 2151, "Data"},
    {"CConversationVideoPage", 1657, "Video"},
    {"CConversationAudioSWOnlyPage", 2170, "Audio"},
    {"CConversationAudioMiroPage", 2168, "Audio"},
    {"CConversationAudioCapabilitiesPage", 2163, "Audio"},
    {"CConversationVideoCapabilitiesPage", 2164, "Video"},
    {"CHWBoardInfoPage", 1670, "System Info"},
    {"CHWCameraPage", 1669, "Camera "},
    {"CUserDataGeneralPage", 1659, "General"},
    {"CUserDataLocationPage", 1660, "Location"},
    {"CUserInfoOrbisPage", 1169, "User Info"},
    {"CTelephonyDialingPage", 1665, "Dialing"},
    {"CTelephonySubAddressingPage", 1664, "Sub-Addressing "},
    {"CTelephonySwitchTypePage", 1668, "Switch Type "},
    {"CFirewallPage", 2504, "Firewall"},
    {"CH264Page", 2517, "H.264"},
    {"CKTVaultisPage", 0, "Vaultis"},
    {"CKTGeneralOptions", 2516, "General Options"},
    {"CKT70SecurityPage", 1525, "Security"},
    {"CKTCallsPage", 1528, "Calls"},
    {"CKTMcuCalls", 0, "MCU Calls"},
    {"CKTStreaming", 1524, "Streaming"},
    {"CKTAudio", 1534, "Audio"},
    {"CKTCameraPage", 1533, "Camera"},
    {"CKTMonitor", 1536, "Monitor"},
    {"CMitelPhonePage", 1157, "Phone Device"},
    {"CMitelVideoPage", 1158, "Video Settings"},
    {"CSonoraApps", 2518, "Sonora Applications"},
    {"CKernelDataPage", 653, "Connection"},
    {"CSystemDialPlanPage", 670, "Dial Plan"},
    {"CSystemBandwidthControlPage", 1656, "Bandwidth Control"},
    {"CSystemSecurityPage", 664, "Security Mode"},
    {"CSystemZonePage", 1155, "Zone Settings"},
    {"CLCRSysLocationPage", 1162, "System Location"},
    {"CLCRPrefixesPage", 1161, "Dialing Prefixes"},
    {"CMCUAdHocsPage", 1180, "Ad-hoc Resources"},
    {"CZoneAdvanced", 1174, "Advanced"},
    {"CZoneSettingsPage", 1154, "Zone Settings"},
    {"CLCRLocationGeneralPage", 1165, "General"},
    {"CLCRLocationDialingRulesPage", 1166, "Dialing Rules"},
    {"CLCRGatewayPage", 1164, "Call Routing"},
    {"CBWGroupBandwidth", 1711, "Bandwidth Settings"},
    {"CBWGroupsNetwork", 1712, "Network Settings"},
    {"CH323GatewayPage", 672, "Dialing"},
    {"CAccordGWResources", 1693, "Resources"},
    {"CMCUServicePage", 1156, "Session"},
    {"CLattixFTPPage", 1691, "FTP"},
    {"CLattixMixPage", 1692, "Options"},
    {"CWorkGroupPage", 660, "Hunting Group"},
    {"CTnBDualVideo", 1531, "Dual-Video"},
    {"CTnBH263Annexes", 2521, "H.263 Annexes"},
    {"CTnBServiceAudio", 2522, "Enabled Audio Codecs"},
    {"CTnBNetworkSettings", 1538, "Network Settings"},
    {"CTnBParameters", 1537, "Parameters"},
    {"CTnBridgeAdvancedPage", 1688, "Advanced"},
    {"CTnBMulticastPage", 1696, "Multicast"},
    {"CTnBFirewallPage", 1173, "Network Settings"},
    {"CGRSettingsProprtyPage", 2505, "Server Settings"},
    {"CGRVPNSettings", 2508, "Encryption Settings"},
    {"CGRTimeouts", 2506, "Proxy Timeouts"},
    {"CGRAdvanced", 2507, "Firewall / Network settings"},
    {"SUpp1VersionPage", 687, "Update Version"},
    {"SUpp2ImpPage", 686, "Impersonation"},
    {"SUpp3FtpPage", 689, "Update FTP"},
    {"SUpp4ParamsPage", 690, "Update Parameters"},
    {"SUpp5RunPage", 688, "Update Run"},
};

// Gives null for an unlisted class; otherwise the pointer is into the constant table and stays
// valid.
const KnownPage* FindKnown(const std::string& pageClass) {
  for (const KnownPage& page : kKnownPages)
    if (pageClass == page.pageClass) return &page;
  return nullptr;
}

// "CConversationVideoPage" reads "Conversation Video".
std::string TitleFromName(const std::string& name) {
  std::string core = name;
  // The C is dropped only before another capital, so "CZoneAdvanced" loses it while a name like
  // "Camera" stays whole. The cast is needed because isupper is undefined for negative char
  // values.
  if (core.size() > 1 && core[0] == 'C' && std::isupper(static_cast<unsigned char>(core[1])))
    core.erase(0, 1);
  // The length test leaves a name that is just "Page" alone instead of making it empty.
  if (core.size() > 4 && core.compare(core.size() - 4, 4, "Page") == 0)
    core.resize(core.size() - 4);
  std::string title;
  for (size_t i = 0; i < core.size(); ++i) {
    const bool upper = std::isupper(static_cast<unsigned char>(core[i])) != 0;
    const bool nextLower =
        i + 1 < core.size() && std::islower(static_cast<unsigned char>(core[i + 1])) != 0;
    const bool prevLower = i > 0 && std::islower(static_cast<unsigned char>(core[i - 1])) != 0;
    // A capital starts a new word after a small letter or before one, which keeps runs of capitals
    // together. In "KTMonitor" the T has neither neighbour and stays with the K, while the M is
    // followed by a small letter, giving "KT Monitor". The last test avoids a double space.
    if (i > 0 && upper && (prevLower || nextLower) && title.back() != ' ') title += ' ';
    title += core[i];
  }
  return title;
}

// One template per placeholder class, kept for the program's life (pages point at it).
struct PlaceholderTemplate {
  // tpl.caption points into this string, so it must not be changed once tpl is filled.
  std::string title;
  // tpl.items points at this array, so the object has to stay at one address and must not be
  // copied.
  DlgItem note[1];
  DialogTemplate tpl;
};

// Loads the note once, at first use. The static string also keeps the characters alive that the
// templates' note captions point to.
const std::string& NoteText() {
  static const std::string text = LoadResString(kNoteStringId);
  return text;
}

const DialogTemplate& TemplateOf(const std::string& pageClass) {
  // Each template is allocated on its own and never removed, so the reference returned stays valid
  // while later classes are added.
  static std::map<std::string, std::unique_ptr<PlaceholderTemplate>> templates;
  // Indexing makes an empty slot for a new class, and the null pointer then tells that the
  // template still has to be built.
  auto& slot = templates[pageClass];
  if (!slot) {
    slot = std::make_unique<PlaceholderTemplate>();
    // Set before tpl, which takes the title's c_str(); a later assignment could leave that pointer
    // dangling.
    slot->title = CPlaceholderPage::TitleOf(pageClass);
    slot->note[0] = {.id = CPlaceholderPage::kNoteId,
                     .kind = DlgKind::Static,
                     .caption = NoteText().c_str(),
                     .x = 7,
                     .y = 60,
                     .cx = 238,
                     .cy = 40,
                     .style = DS_MULTILINE};
    slot->tpl = {.id = CPlaceholderPage::DialogIdOf(pageClass),
                 .caption = slot->title.c_str(),
                 .fontName = "MS Sans Serif",
                 .pointSize = 8,
                 .cx = 252,
                 .cy = 218,
                 .items = slot->note,
                 .count = 1};
  }
  return slot->tpl;
}

}  // namespace

CPlaceholderPage::CPlaceholderPage(const DialogTemplate& tpl) : CNodePropertyPage(tpl) {}

// A listed title is returned exactly as it stands, including a trailing space such as the one in
// "Camera ".
std::string CPlaceholderPage::TitleOf(const std::string& pageClass) {
  if (const KnownPage* known = FindKnown(pageClass)) return known->title;
  return TitleFromName(pageClass);
}

int CPlaceholderPage::DialogIdOf(const std::string& pageClass) {
  const KnownPage* known = FindKnown(pageClass);
  return known ? known->dialogId : 0;
}

int RegisterPlaceholderPages() {
  // Has to come before the loop, which skips registered classes; called later, it would find
  // placeholders already in the places of its pages.
  RegisterNodePages();
  // The set reduces a class named in several table rows to one entry, so it is registered and
  // counted once.
  std::set<std::string> classes;
  for (const PageTableRow& row : PageTable()) classes.insert(row.pageClass);
  int registered = 0;
  for (const std::string& pageClass : classes) {
    if (CPageClassRegistry::IsRegistered(pageClass)) continue;
    // The name is captured by copy because the set ends with this function while the registry
    // keeps the lambda. TemplateOf runs only when a page is made, so registering builds no
    // templates and loads no strings.
    CPageClassRegistry::Register(
        pageClass, [pageClass] { return new CPlaceholderPage(TemplateOf(pageClass)); },
        CPageClassRegistry::Rule::NodePage);
    ++registered;
  }
  // Counts the placeholders only, not the pages from RegisterNodePages.
  return registered;
}
