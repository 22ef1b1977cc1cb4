#pragma once

// The console's nine document templates: resource ids in the order they are added (and
// searched), with the ids of their menus, accelerator tables and icons. Each template's
// seven-field name string is the console string of its resource id.

#include "CDocTemplate.h"

#include <functional>

class CDocManager;

struct ConsoleDocTemplateInfo {
  unsigned resourceId;
  unsigned menuId;  // 0: the main frame's menu
  unsigned acceleratorId;
  unsigned iconId;  // 0: none of its own
};

inline constexpr ConsoleDocTemplateInfo kConsoleDocTemplates[] = {
    {402, 402, 401, 402},  // Main View
    {403, 403, 401, 403},  // Login Status
    {404, 404, 401, 404},  // System Logging
    {405, 405, 401, 405},  // Node Status
    {406, 406, 401, 406},  // LDAP Servers
    {410, 0, 401, 0},      // Parapet Servers
    {407, 407, 407, 407},  // Web Browser
    {408, 408, 401, 408},  // Mitel PBX
    {409, 409, 401, 409},  // Sonora
};

// Adds the nine templates to the manager, all making documents with createDocument; the
// frame factory of each comes from frameFactory(resource id) (none when it returns empty).
void AddConsoleDocTemplates(
    CDocManager& manager, CDocTemplate::DocumentFactory createDocument,
    const std::function<CDocTemplate::FrameFactory(unsigned)>& frameFactory);
