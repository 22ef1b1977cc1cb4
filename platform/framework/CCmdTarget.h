#pragma once

// Something that handles commands: a view, a document, a frame or the application. Each
// registers its command handlers and update handlers by command id (or id range); the
// command router asks the targets of its route in order and the first that has a handler
// wins.

#include "CCmdUI.h"

#include <functional>
#include <unordered_map>
#include <vector>

class CCmdTarget {
 public:
  using CommandHandler = std::function<void(unsigned id)>;
  using UpdateHandler = std::function<void(CCmdUI& ui)>;

  CCmdTarget() = default;
  virtual ~CCmdTarget();
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  void OnCommand(unsigned id, std::function<void()> handler);
  void OnCommandRange(unsigned first, unsigned last, CommandHandler handler);
  void OnUpdateCommand(unsigned id, UpdateHandler handler);
  void OnUpdateCommandRange(unsigned first, unsigned last, UpdateHandler handler);

  // The handlers for the id, or null.
  const CommandHandler* FindCommandHandler(unsigned id) const;
  const UpdateHandler* FindUpdateHandler(unsigned id) const;

  // Runs the command's handler; false when this target has none.
  bool OnCmdMsg(unsigned id);
  // Runs the update handler; false when this target has none.
  bool OnUpdateCmdMsg(CCmdUI& ui);
  // True when this target has a command handler for the id.
  bool HasCommand(unsigned id) const { return FindCommandHandler(id) != nullptr; }

  // Changes whenever any target gains handlers or goes away, so that the router may keep
  // what it looked up while the number stays the same.
  static unsigned long HandlerGeneration() { return s_generation; }

 private:
  template <class H>
  struct Range {
    unsigned first, last;
    H handler;
  };
  std::unordered_map<unsigned, CommandHandler> m_commands;
  std::unordered_map<unsigned, UpdateHandler> m_updates;
  std::vector<Range<CommandHandler>> m_commandRanges;
  std::vector<Range<UpdateHandler>> m_updateRanges;
  static inline unsigned long s_generation = 0;
};
