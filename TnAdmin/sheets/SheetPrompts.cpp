/*
 * Answers a sheet's warning from the registry when an answer was kept, and otherwise shows a
 * message box. Callers go through SheetPrompts(), which gives the installed object or, without
 * one, a built-in default.
 */
#include "SheetPrompts.h"

#include "RegistryStore.h"
#include "util/CXRRegistry.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

namespace {
// Not owned: whoever installs an object keeps it alive until another, or null, replaces it.
ISheetPrompts* g_prompts = nullptr;
std::string g_messageBoxesKey;
}  // namespace

int CSheetPrompts::ShowAppMessage(unsigned stringId, unsigned style, const std::string& valueName) {
  std::string name = valueName;
  while (!name.empty() && name.front() == '\\') name.erase(0, 1);
  if (!name.empty() && !g_messageBoxesKey.empty()) {
    CXRRegistry registry;
    registry.Connect(RegHive::CurrentUser);
    uint32_t kept = 0;
    // A stored 0 counts as no answer, as does a key or value that cannot be read; the box is then
    // shown.
    if (registry.Open(g_messageBoxesKey) && registry.ReadDword(name, kept) && kept != 0)
      return int(kept);
  }
  return ShowMessageBox(LoadResString(stringId), style);
}

int CSheetPrompts::MessageBox(unsigned stringId, unsigned style) {
  return ShowMessageBox(LoadResString(stringId), style);
}

void CSheetPrompts::SetMessageBoxesKey(const std::string& key) { g_messageBoxesKey = key; }
const std::string& CSheetPrompts::GetMessageBoxesKey() { return g_messageBoxesKey; }

ISheetPrompts& SheetPrompts() {
  static CSheetPrompts fallback;
  return g_prompts ? *g_prompts : fallback;
}

ISheetPrompts* SetSheetPrompts(ISheetPrompts* prompts) {
  ISheetPrompts* previous = g_prompts;
  g_prompts = prompts;
  return previous;
}
