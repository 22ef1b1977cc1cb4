/*
 * Stores handlers by command id or id range and runs the one that matches. Lookups return pointers
 * into these containers, and each registration or destruction raises a counter shared by all
 * targets, so a caller that caches such a pointer can tell when to look it up again.
 */
#include "CCmdTarget.h"

#include <utility>

CCmdTarget::~CCmdTarget() { ++s_generation; }

void CCmdTarget::OnCommand(unsigned id, std::function<void()> handler) {
  ++s_generation;
  // Wrapped to take and ignore the id, so single commands and ranges share one handler type.
  // Registering an id again replaces its handler.
  m_commands[id] = [h = std::move(handler)](unsigned) { h(); };
}

void CCmdTarget::OnCommandRange(unsigned first, unsigned last, CommandHandler handler) {
  ++s_generation;
  // Growing the vector may move the handlers, which invalidates pointers found earlier.
  m_commandRanges.push_back({first, last, std::move(handler)});
}

void CCmdTarget::OnUpdateCommand(unsigned id, UpdateHandler handler) {
  ++s_generation;
  m_updates[id] = std::move(handler);
}

void CCmdTarget::OnUpdateCommandRange(unsigned first, unsigned last, UpdateHandler handler) {
  ++s_generation;
  m_updateRanges.push_back({first, last, std::move(handler)});
}

// An exact id beats a range; among overlapping ranges the one registered first wins, and both ends
// are included.
const CCmdTarget::CommandHandler* CCmdTarget::FindCommandHandler(unsigned id) const {
  if (auto it = m_commands.find(id); it != m_commands.end()) return &it->second;
  for (const auto& range : m_commandRanges)
    if (id >= range.first && id <= range.last) return &range.handler;
  return nullptr;
}

const CCmdTarget::UpdateHandler* CCmdTarget::FindUpdateHandler(unsigned id) const {
  if (auto it = m_updates.find(id); it != m_updates.end()) return &it->second;
  for (const auto& range : m_updateRanges)
    if (id >= range.first && id <= range.last) return &range.handler;
  return nullptr;
}

bool CCmdTarget::OnCmdMsg(unsigned id) {
  const CommandHandler* handler = FindCommandHandler(id);
  if (!handler) return false;
  // A handler may unregister itself; run a copy.
  CommandHandler run = *handler;
  run(id);
  return true;
}

bool CCmdTarget::OnUpdateCmdMsg(CCmdUI& ui) {
  const UpdateHandler* handler = FindUpdateHandler(ui.m_nID);
  if (!handler) return false;
  (*handler)(ui);
  return true;
}
