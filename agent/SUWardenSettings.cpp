/*
 * Overlays the registry's values on the built-in defaults and returns the merged copy, so a key
 * that cannot be opened yields the defaults alone.
 */
#include "SUWardenSettings.h"

#include "RegistryStore.h"

SUWardenSettings SUWardenSettings::Load() {
  SUWardenSettings settings;
  CRegistryKey key;
  if (!key.Open(RegHive::LocalMachine, kKey)) return settings;
  std::string text;
  uint32_t number = 0;
  if (key.ReadString("Pipe", text) && !text.empty()) settings.pipePath = text;
  if (key.ReadDword("PipeOwner", number)) settings.pipeOwner = static_cast<uid_t>(number);
  if (key.ReadString("Agent", text) && !text.empty()) settings.agentProgram = text;
  if (key.ReadString("UnitFolder", text) && !text.empty()) settings.unitFolder = text;
  if (key.ReadString("PamFolder", text) && !text.empty()) settings.pamFolder = text;
  if (key.ReadString("PamService", text) && !text.empty()) settings.pamService = text;
  // The one string stored even when empty, since an empty eventFile has a meaning of its own; an
  // empty value elsewhere keeps the default.
  if (key.ReadString("EventFile", text)) settings.eventFile = text;
  if (key.ReadString("Systemctl", text) && !text.empty()) settings.systemctl = text;
  return settings;
}
