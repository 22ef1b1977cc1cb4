/*
 * Holds the context menus of the console as constant entry tables and registers each under its
 * number with CMenuTables. A table is a flat list: the first MenuPopup opens the menu itself, a
 * later one opens a submenu, and each MenuEnd closes the innermost open level. Menus share command
 * ids, so 33082 means hanging up in many of them while the label differs from menu to menu.
 * RegisterContextMenus has to run before a menu is looked up by number; ContextMenuIds gives the
 * same numbers and works without it. A new menu needs its table, its number in the list and its
 * registration.
 */
#include "ContextMenus.h"

#include "MenuTables.h"

namespace {

// Texts as the menus show them: "&" before the mnemonic, "\t" before the shortcut text.
const MenuEntry kMenu507[] = {
    MenuPopup("ZLM Popup"),
    MenuItem(32789, "&Disconnect"),
    MenuItem(32790, "&Connect"),
    MenuSeparator(),
    MenuItem(32793, "&Remove\tDel"),
    MenuItem(32791, "Re&fresh\tF5"),
    MenuSeparator(),
    MenuItem(32787, "Login To &New ZLM..."),
    MenuSeparator(),
    MenuPopup("&Add Node"),
    MenuItem(33094, "N&ew Mitel Phone"),
    MenuSeparator(),
    MenuItem(32807, "New &Zudozerovozoz"),
    MenuItem(33042, "New Administrative &Group"),
    MenuItem(32799, "New &Group"),
    MenuItem(32804, "New &Hunting Group"),
    MenuItem(33062, "New Gateway &Service Hunting Group"),
    MenuItem(33080, "New MCU &Permission Group"),
    MenuItem(33081, "New &Zone"),
    MenuItem(33084, "New Short &Dial"),
    MenuItem(33088, "New Permanent &Non-Registered Device"),
    MenuItem(33091, "New Accord &Meeting Room"),
    MenuItem(33051, "New Des&ktop"),
    MenuItem(33132, "New &Orbis Pro"),
    MenuItem(33066, "New &Quill"),
    MenuItem(33130, "New Accord Gate&way"),
    MenuItem(33134, "&New Ad-Hoc Permission Group"),
    MenuEnd(),
    MenuPopup("Show &View"),
    MenuItem(33126, "Mitel &PBX"),
    MenuSeparator(),
    MenuItem(33148, "Sonora &PBX"),
    MenuSeparator(),
    MenuItem(32844, "&Login Status"),
    MenuItem(32845, "Event Lo&g"),
    MenuItem(33069, "LDAP Ser&vers"),
    MenuItem(33070, "&Parapet Servers"),
    MenuEnd(),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang all active calls"),
    MenuSeparator(),
    MenuItem(33093, "Show &Web Reports"),
    MenuItem(33097, "Show &Steward"),
    MenuEnd(),
};

// The one entry states the situation in angle brackets instead of naming an action. It still has a
// command id, 33010, and nothing in the entry itself marks it as disabled.
const MenuEntry kMenu508[] = {
    MenuPopup("Mixed Selection"),
    MenuItem(33010, "<Mixed Item Selection>"),
    MenuEnd(),
};

// Built like 508, but with its own id 33011, so the two notices can be told apart by command.
const MenuEntry kMenu509[] = {
    MenuPopup("No Actions"),
    MenuItem(33011, "<No actions available>"),
    MenuEnd(),
};

// The same command and label as in menu 507; a new wording has to go into both tables.
const MenuEntry kMenu510[] = {
    MenuPopup("Add ZLM"),
    MenuItem(32787, "Login To &New ZLM..."),
    MenuEnd(),
};

const MenuEntry kMenu511[] = {
    MenuPopup("Node Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(32812, "Pin into Bandwidth Group"),
    MenuSeparator(),
    MenuItem(33133, "Update Software..."),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuSeparator(),
    MenuItem(33095, "Initiate I&SDN Call..."),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33125, "&Test least cost routing rules..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up call"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Here 33085 comes without 33155. In the tables that do have 33155, it stands in one group with
// 33085.
const MenuEntry kMenu512[] = {
    MenuPopup("Hunting Group Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(32804, "&New Hunting Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Command 32804 reads "New &Hunting Group" in menu 507 but "&New Hunting Group" here, because H
// would collide with "&Hang up calls for members". Mnemonics belong to the menu, not to the
// command.
const MenuEntry kMenu513[] = {
    MenuPopup("Hunting Groups Parent Popup"),
    MenuItem(32804, "&New Hunting Group"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuEnd(),
};

// Unlike the parent menus 513 and 519 this one has no 33082, so code that looks for the hang-up
// command in a menu must cope with not finding it.
const MenuEntry kMenu514[] = {
    MenuPopup("Zudozerovozozs Parent Popup"),
    MenuItem(32807, "&New Zudozerovozoz"),
    MenuEnd(),
};

// Written two entries to a line; the menu order runs left to right and then down: Delete, New,
// separator, Properties, separator, View Events.
const MenuEntry kMenu515[] = {
    MenuPopup("Zudozerovozoz Popup"),          MenuItem(32798, "&Delete\tDel"),
    MenuItem(32807, "&New Zudozerovozoz"),     MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"), MenuSeparator(),
    MenuItem(33087, "&View Events"),           MenuEnd(),
};

// The two entries are separate commands, 33032 for the selected items alone and 33033 for the
// items with their children, so the choice reaches the handler as the id.
const MenuEntry kMenu518[] = {
    MenuPopup("DnDToNSView"),
    MenuItem(33032, "Add &Selected Items"),
    MenuSeparator(),
    MenuItem(33033, "Add Selected Items with &Children"),
    MenuEnd(),
};

const MenuEntry kMenu519[] = {
    MenuPopup("Administrative Groups Parent Popup"),
    MenuItem(33042, "New Administrative &Group"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuEnd(),
};

// There are two property commands: 32792 with its shortcut text, and 34003 for the members without
// one. Unlike the hunting group menu 512 it offers no 32798, so nothing here shows the Del key.
const MenuEntry kMenu520[] = {
    MenuPopup("Administrative Groups Popup"),
    MenuItem(33042, "New Administrative &Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuItem(34003, "Member Properties"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Numbers can be changed here, but the menu offers neither a delete nor a hang-up command.
const MenuEntry kMenu521[] = {
    MenuPopup("H323 Gatekeeper Popup"),
    MenuItem(32811, "Change &Numbers..."),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Differs from the MCU menu 523 only in its title and in the id behind "New &Service": 33043 here,
// 33044 there. Keep the two in step when a common entry changes.
const MenuEntry kMenu522[] = {
    MenuPopup("H323 Gateway Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(33043, "New &Service"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(32812, "Pin into Bandwidth Group"),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// "New &Service" is 33044 in this menu. Copying the line from 522 would show the same text but
// send the gateway's command.
const MenuEntry kMenu523[] = {
    MenuPopup("H323 MCU Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(33044, "New &Service"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(32812, "Pin into Bandwidth Group"),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// N is the mnemonic of 33062 here, where no other entry claims it; the item menu 525 has to use G.
const MenuEntry kMenu524[] = {
    MenuPopup("Gateway Service Hunting Groups Parent Popup"),
    MenuItem(33062, "&New Gateway Service Hunting Group"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuEnd(),
};

// "Change &Numbers..." already takes N, so 33062 is written "New &Gateway Service Hunting Group"
// here.
const MenuEntry kMenu525[] = {
    MenuPopup("Gateway Service Hunting Group Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(33062, "New &Gateway Service Hunting Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// "&Upgrade Software..." is command 33083, used in this menu alone. It is neither the 33133
// "Update Software..." of menus 511, 568 and 1255 nor the 33146 in the submenu of 569, so the
// entries can't be swapped for one another.
const MenuEntry kMenu527[] = {
    MenuPopup("Quill Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(33066, "New &Quill"),
    MenuItem(32812, "Pin into Bandwidth Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuSeparator(),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33095, "Initiate I&SDN Call..."),
    MenuItem(33125, "&Test least cost routing rules..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up call"),
    MenuItem(33121, "&Reboot"),
    MenuSeparator(),
    MenuItem(33083, "&Upgrade Software..."),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Properties and events only. Menus 557, 564 and 691 have the same entries under other titles.
const MenuEntry kMenu528[] = {
    MenuPopup("LDAP Proxy Popup"),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

const MenuEntry kMenu529[] = {
    MenuPopup("MCU Service Permission Group Parent Popup"),
    MenuItem(33080, "&New MCU Permission Group"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuEnd(),
};

// Menu 507 uses P for 33080, but here P belongs to "&Properties", hence "&New MCU Permission
// Group". Menu 565 has the same layout with 33134 in place of 33080.
const MenuEntry kMenu530[] = {
    MenuPopup("MCU Service Permission Group Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(33080, "&New MCU Permission Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Has no command to create a group, and neither does its parent menu 547; the "Add Node" submenu
// of 507 lists none for this kind either.
const MenuEntry kMenu531[] = {
    MenuPopup("Accord Hunting Group Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Shows how nesting works: the second MenuPopup opens "Add Node to Zone" inside the menu, the
// first MenuEnd closes just that submenu, and the separator after it is back on the outer level.
// The last MenuEnd closes the menu. Without the inner MenuEnd, Properties and all that follows
// would land in the submenu and the menu itself would stay open.
const MenuEntry kMenu532[] = {
    MenuPopup("Zone Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(33081, "New &Zone"),
    MenuPopup("&Add Node to Zone"),
    MenuItem(33050, "Add &End Point"),
    MenuItem(33048, "Add &MCU"),
    MenuItem(33049, "Add Gatewa&y"),
    MenuEnd(),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuSeparator(),
    MenuItem(33125, "&Test least cost routing rules..."),
    MenuItem(33082, "&Hang up calls"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// "New &Zone" has the same id and label in menus 507, 532 and 533, as Z is free in each of them.
const MenuEntry kMenu533[] = {
    MenuPopup("Zone Parent Popup"),
    MenuItem(33081, "New &Zone"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

// From here to 544 the parent menus hold the single command 33082 with the same label, and so do
// 553 and 1249. They differ in number and title only. The command id therefore doesn't tell which
// kind of parent the menu was opened on; that has to come from elsewhere, such as the selection.
const MenuEntry kMenu534[] = {
    MenuPopup("H323 End Point Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu535[] = {
    MenuPopup("Desktop Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu536[] = {
    MenuPopup("H323 MCU Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

// Only hanging up is offered here, whereas the Accord gateway parent menu 562 can also create a
// gateway.
const MenuEntry kMenu537[] = {
    MenuPopup("H323 Gateway Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu538[] = {
    MenuPopup("Quill Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu539[] = {
    MenuPopup("Desktop Bastion Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu540[] = {
    MenuPopup("Desktop Skiff Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu541[] = {
    MenuPopup("Desktop MIRO Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu542[] = {
    MenuPopup("Room Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu543[] = {
    MenuPopup("Tolvan Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu544[] = {
    MenuPopup("Room Pylon Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

// Uses the label of menu 507, "&Hang all active calls", where the parents above say "&Hang up
// calls". The command is still 33082.
const MenuEntry kMenu545[] = {
    MenuPopup("System Parent Popup"),
    MenuItem(33082, "&Hang all active calls"),
    MenuEnd(),
};

// Singular label, as in the menus for single devices such as 511 and 527; parent menus and group
// menus use the plural.
const MenuEntry kMenu546[] = {
    MenuPopup("Call Popup"),
    MenuItem(33082, "&Hang up call"),
    MenuEnd(),
};

// The label speaks of members, as in the other hunting group menus, though the command is the
// common 33082.
const MenuEntry kMenu547[] = {
    MenuPopup("Accord Hunting Group Parent Popup"),
    MenuItem(33082, "&Hang up calls for members"),
    MenuEnd(),
};

// S is the mnemonic here, while menu 507 marks D for the same command 33084.
const MenuEntry kMenu548[] = {
    MenuPopup("Short Dial Parent Popup"),
    MenuItem(33084, "New &Short Dial"),
    MenuEnd(),
};

// Combines entries of two kinds: 33085 and 33155, as a device menu has them, and the group wording
// "for members" on 33082.
const MenuEntry kMenu549[] = {
    MenuPopup("Accord Meeting Room Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(33091, "New Accord &Meeting Room"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Creation uses 33091 with the same label as in 507 and 549, so a new wording concerns three
// tables.
const MenuEntry kMenu550[] = {
    MenuPopup("Accord Meeting Room Parent Popup"),
    MenuItem(33091, "New Accord &Meeting Room"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuEnd(),
};

// "Make Permanent" (34008) occurs in this menu alone, and Properties is absent. The menu for
// permanent devices, 568, is the reverse: it has Properties but no 34008.
const MenuEntry kMenu552[] = {
    MenuPopup("Non-Registered Device Popup"),
    MenuItem(34008, "&Make Permanent..."),
    MenuSeparator(),
    MenuItem(32798, "&Delete\tDel"),
    MenuSeparator(),
    MenuItem(33125, "&Test least cost routing rules..."),
    MenuItem(33082, "&Hang up call"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Offers no creation; the command for a new permanent device, 33088, is in the parent menu 567.
const MenuEntry kMenu553[] = {
    MenuPopup("Non-Registered Device Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

// Bears the same title as 511 but holds Properties alone. Titles are not unique in these tables,
// so a menu has to be identified by its number.
const MenuEntry kMenu554[] = {
    MenuPopup("Node Popup"),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuEnd(),
};

// Menu 556 has the same title and the same entries, plus one more group. A change to the common
// entries belongs in both.
const MenuEntry kMenu555[] = {
    MenuPopup("Gateway Service Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Menu 555 with an added group, 33085 and 33155 with a separator after it, placed just before the
// hang-up entry.
const MenuEntry kMenu556[] = {
    MenuPopup("Gateway Service Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuSeparator(),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

const MenuEntry kMenu557[] = {
    MenuPopup("ZQA Server Popup"),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// The New entry stands before Delete here, as in 568; in the other item menus that have both,
// Delete comes first.
const MenuEntry kMenu558[] = {
    MenuPopup("Mitel Phone Popup"),
    MenuItem(33094, "&New Mitel Phone"),
    MenuItem(32798, "&Delete\tDel"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuSeparator(),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuEnd(),
};

// The label marks N, while in the crowded submenu of 507 the same command 33094 marks E.
const MenuEntry kMenu559[] = {
    MenuPopup("Mitel Phone Parent Popup"),
    MenuItem(33094, "&New Mitel Phone"),
    MenuEnd(),
};

// The one menu with "Pi&ng" (33139) but without "&Launch Application" (33141); elsewhere the two
// stand together.
const MenuEntry kMenu560[] = {
    MenuPopup("Lattix Popup"),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuSeparator(),
    MenuItem(33139, "Pi&ng"),
    MenuEnd(),
};

// Shares 33043 for "New &Service" with the H323 gateway menu 522, but leaves out 32812, 33139 and
// 33141. The mnemonic of 33130 is G, since W, which menu 507 uses for it, is taken here by "&Web
// Management...".
const MenuEntry kMenu561[] = {
    MenuPopup("Accord Gateway Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(33043, "New &Service"),
    MenuItem(33130, "New Accord &Gateway"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

const MenuEntry kMenu562[] = {
    MenuPopup("Accord Gateway Parent Popup"),
    MenuItem(33130, "New Accord &Gateway"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu564[] = {
    MenuPopup("SIP Proxy Popup"),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// "&New Ad-Hoc Permission Group" is spelled the same in 507, 565 and 566, unlike many other New
// commands, whose mnemonic changes from menu to menu.
const MenuEntry kMenu565[] = {
    MenuPopup("Ad-Hoc Permission Group Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(33134, "&New Ad-Hoc Permission Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

const MenuEntry kMenu566[] = {
    MenuPopup("Ad-Hoc Permission Group Parent Popup"),
    MenuItem(33134, "&New Ad-Hoc Permission Group"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls for members"),
    MenuEnd(),
};

// Creates through 33088, whose label is the same in 507 and 568, and hangs up through 33082.
const MenuEntry kMenu567[] = {
    MenuPopup("Known NREP Parent Popup"),
    MenuItem(33088, "New Permanent &Non-Registered Device"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

// This is menu 511 with 33088 put on top and without 32812, 33139 and 33141. The groups and their
// order are otherwise equal.
const MenuEntry kMenu568[] = {
    MenuPopup("Known NREP Popup"),
    MenuItem(33088, "New Permanent &Non-Registered Device"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuSeparator(),
    MenuItem(33133, "Update Software..."),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuSeparator(),
    MenuItem(33095, "Initiate I&SDN Call..."),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33125, "&Test least cost routing rules..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up call"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Follows the Quill menu 527 entry by entry, with 33142 in place of 33066, and replaces the single
// upgrade entry by a submenu. "&Utilities" and "&Upgrade Software..." can both use U because they
// lie on different levels. 33142 is offered only here, not in 507 or the parent menu 1249.
const MenuEntry kMenu569[] = {
    MenuPopup("KT70 Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(33142, "New &KT70"),
    MenuItem(32812, "Pin into Bandwidth Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuSeparator(),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33095, "Initiate I&SDN Call..."),
    MenuItem(33125, "&Test least cost routing rules..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up call"),
    MenuItem(33121, "&Reboot"),
    MenuSeparator(),
    MenuPopup("&Utilities"),
    MenuItem(33146, "&Upgrade Software..."),
    MenuItem(33150, "Data Utility"),
    MenuItem(33152, "XQB Utility"),
    MenuItem(33153, "Telnet"),
    MenuEnd(),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

const MenuEntry kMenu691[] = {
    MenuPopup("Authentication Proxy Popup"),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Has Ping and Launch Application but no web entries and no hang-up command.
const MenuEntry kMenu1248[] = {
    MenuPopup("GKRELAY Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

const MenuEntry kMenu1249[] = {
    MenuPopup("KT70 Parent Popup"),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

// Equals menu 511 plus "&Reboot" (33121). Reboot stands in the group with Ping here, not beside
// the hang-up entry as in 527 and 569.
const MenuEntry kMenu1255[] = {
    MenuPopup("KT90 Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32811, "Change &Numbers..."),
    MenuItem(32812, "Pin into Bandwidth Group"),
    MenuSeparator(),
    MenuItem(33133, "Update Software..."),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33074, "&Web Management..."),
    MenuItem(33077, "Open Web &Browser"),
    MenuItem(33139, "Pi&ng"),
    MenuItem(33141, "&Launch Application"),
    MenuItem(33121, "&Reboot"),
    MenuSeparator(),
    MenuItem(33095, "Initiate I&SDN Call..."),
    MenuItem(33085, "&Initiate Point-to-Point Call..."),
    MenuItem(33125, "&Test least cost routing rules..."),
    MenuItem(33155, "Show in Node Status View"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up call"),
    MenuSeparator(),
    MenuItem(33087, "&View Events"),
    MenuEnd(),
};

// Unlike most item menus it has no "&View Events" entry. 32799 keeps the label it has in 507 and
// 1273.
const MenuEntry kMenu1272[] = {
    MenuPopup("Bandwidth Group Popup"),
    MenuItem(32798, "&Delete\tDel"),
    MenuItem(32799, "New &Group"),
    MenuSeparator(),
    MenuItem(32792, "&Properties\tAlt+Enter"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

const MenuEntry kMenu1273[] = {
    MenuPopup("BWGroup Parent Popup"),
    MenuItem(32799, "New &Group"),
    MenuSeparator(),
    MenuItem(33082, "&Hang up calls"),
    MenuEnd(),
};

// Deleting a request is a command of its own, 34010, and not the common 32798, so the label shows
// no Del shortcut. A handler for 32798 does not cover this entry.
const MenuEntry kMenu1551[] = {
    MenuPopup("Login Request Popup"),
    MenuItem(34001, "&Show in Login Status"),
    MenuItem(34002, "&Grant Login Permission"),
    MenuItem(34010, "&Delete Login Request"),
    MenuEnd(),
};

// Uses 34400, not the common Properties command 32792, and has neither mnemonic nor shortcut text.
const MenuEntry kMenu1552[] = {
    MenuPopup("Property Menu"),
    MenuItem(34400, "Property"),
    MenuEnd(),
};

// The id is 34100, which differs from the 34003 of "Member Properties" in menu 520.
const MenuEntry kMenu1553[] = {
    MenuPopup("Member Property Menu"),
    MenuItem(34100, "Member Property"),
    MenuEnd(),
};

// The label is that of 32812 in the device menus, but the id is 34700; the handler must know both
// ids.
const MenuEntry kMenu1554[] = {
    MenuPopup("BWGroup Menu"),
    MenuItem(34700, "Pin into Bandwidth Group"),
    MenuEnd(),
};

}  // namespace

// Gives the numbers in ascending order, the same 68 that RegisterContextMenus registers. Nothing
// links the two lists, so a number added to one has to be added to the other by hand. The numbers
// have gaps (516, 517, 526, 551 and 563, for example), so walk this list instead of counting
// through a range.
const std::initializer_list<unsigned>& ContextMenuIds() {
  // An initializer_list only refers to its elements. Being static, this one keeps its backing
  // array for the whole run, so the returned reference and copies of the list stay usable; with a
  // local list they would dangle.
  static const std::initializer_list<unsigned> ids = {
      507, 508, 509, 510, 511, 512, 513, 514, 515,  518,  519,  520,  521,  522,  523,  524,  525,
      527, 528, 529, 530, 531, 532, 533, 534, 535,  536,  537,  538,  539,  540,  541,  542,  543,
      544, 545, 546, 547, 548, 549, 550, 552, 553,  554,  555,  556,  557,  558,  559,  560,  561,
      562, 564, 565, 566, 567, 568, 569, 691, 1248, 1249, 1255, 1272, 1273, 1551, 1552, 1553, 1554};
  return ids;
}

// Registers table by table, in the order of ContextMenuIds. Number and table name are separate
// arguments, so the compiler accepts a mismatched pair such as 555 with kMenu556, and the wrong
// menu would then appear under that number.
void RegisterContextMenus() {
  // The arrays are constants at namespace scope, so they outlive this call and stay valid for as
  // long as the program runs.
  CMenuTables::RegisterMenu(507, kMenu507);
  CMenuTables::RegisterMenu(508, kMenu508);
  CMenuTables::RegisterMenu(509, kMenu509);
  CMenuTables::RegisterMenu(510, kMenu510);
  CMenuTables::RegisterMenu(511, kMenu511);
  CMenuTables::RegisterMenu(512, kMenu512);
  CMenuTables::RegisterMenu(513, kMenu513);
  CMenuTables::RegisterMenu(514, kMenu514);
  CMenuTables::RegisterMenu(515, kMenu515);
  CMenuTables::RegisterMenu(518, kMenu518);
  CMenuTables::RegisterMenu(519, kMenu519);
  CMenuTables::RegisterMenu(520, kMenu520);
  CMenuTables::RegisterMenu(521, kMenu521);
  CMenuTables::RegisterMenu(522, kMenu522);
  CMenuTables::RegisterMenu(523, kMenu523);
  CMenuTables::RegisterMenu(524, kMenu524);
  CMenuTables::RegisterMenu(525, kMenu525);
  CMenuTables::RegisterMenu(527, kMenu527);
  CMenuTables::RegisterMenu(528, kMenu528);
  CMenuTables::RegisterMenu(529, kMenu529);
  CMenuTables::RegisterMenu(530, kMenu530);
  CMenuTables::RegisterMenu(531, kMenu531);
  CMenuTables::RegisterMenu(532, kMenu532);
  CMenuTables::RegisterMenu(533, kMenu533);
  CMenuTables::RegisterMenu(534, kMenu534);
  CMenuTables::RegisterMenu(535, kMenu535);
  CMenuTables::RegisterMenu(536, kMenu536);
  CMenuTables::RegisterMenu(537, kMenu537);
  CMenuTables::RegisterMenu(538, kMenu538);
  CMenuTables::RegisterMenu(539, kMenu539);
  CMenuTables::RegisterMenu(540, kMenu540);
  CMenuTables::RegisterMenu(541, kMenu541);
  CMenuTables::RegisterMenu(542, kMenu542);
  CMenuTables::RegisterMenu(543, kMenu543);
  CMenuTables::RegisterMenu(544, kMenu544);
  CMenuTables::RegisterMenu(545, kMenu545);
  CMenuTables::RegisterMenu(546, kMenu546);
  CMenuTables::RegisterMenu(547, kMenu547);
  CMenuTables::RegisterMenu(548, kMenu548);
  CMenuTables::RegisterMenu(549, kMenu549);
  CMenuTables::RegisterMenu(550, kMenu550);
  CMenuTables::RegisterMenu(552, kMenu552);
  CMenuTables::RegisterMenu(553, kMenu553);
  CMenuTables::RegisterMenu(554, kMenu554);
  CMenuTables::RegisterMenu(555, kMenu555);
  CMenuTables::RegisterMenu(556, kMenu556);
  CMenuTables::RegisterMenu(557, kMenu557);
  CMenuTables::RegisterMenu(558, kMenu558);
  CMenuTables::RegisterMenu(559, kMenu559);
  CMenuTables::RegisterMenu(560, kMenu560);
  CMenuTables::RegisterMenu(561, kMenu561);
  CMenuTables::RegisterMenu(562, kMenu562);
  CMenuTables::RegisterMenu(564, kMenu564);
  CMenuTables::RegisterMenu(565, kMenu565);
  CMenuTables::RegisterMenu(566, kMenu566);
  CMenuTables::RegisterMenu(567, kMenu567);
  CMenuTables::RegisterMenu(568, kMenu568);
  CMenuTables::RegisterMenu(569, kMenu569);
  CMenuTables::RegisterMenu(691, kMenu691);
  CMenuTables::RegisterMenu(1248, kMenu1248);
  CMenuTables::RegisterMenu(1249, kMenu1249);
  CMenuTables::RegisterMenu(1255, kMenu1255);
  CMenuTables::RegisterMenu(1272, kMenu1272);
  CMenuTables::RegisterMenu(1273, kMenu1273);
  CMenuTables::RegisterMenu(1551, kMenu1551);
  CMenuTables::RegisterMenu(1552, kMenu1552);
  CMenuTables::RegisterMenu(1553, kMenu1553);
  CMenuTables::RegisterMenu(1554, kMenu1554);
}
