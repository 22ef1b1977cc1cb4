#pragma once

// The context-menu resources of the main tree and the node-status view, as menu tables
// (MenuTables.h): each one pop-up titled with the resource's name whose entries are the
// menu. RegisterContextMenus adds them to the process's tables; calling it again does no harm.

#include <initializer_list>

// Resource ids of the generated parts of a context menu.
constexpr unsigned IDR_MIXED_SELECTION_MENU = 508;
constexpr unsigned IDR_NO_ACTIONS_MENU = 509;
constexpr unsigned IDR_ADD_ZLM_MENU = 510;
constexpr unsigned IDM_DND_TO_NSVIEW = 518;
constexpr unsigned IDR_PROPERTY_MENU = 1552;
constexpr unsigned IDR_MEMBER_PROPERTY_MENU = 1553;
constexpr unsigned IDR_BWGROUP_MENU = 1554;

void RegisterContextMenus();

// Every context-menu resource id, in ascending order.
const std::initializer_list<unsigned>& ContextMenuIds();
