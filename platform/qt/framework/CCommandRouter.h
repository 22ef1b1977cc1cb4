#pragma once

// One QAction per command id, and the route a command takes to its handler: the active
// view, its document, the active child frame, the main frame, the application. The first
// target with a handler wins; a command nobody handles is disabled. Update handlers run
// when a menu is about to show, on a short idle timer for the commands of toolbars and
// shortcuts, and again right before a command runs from a menu, button or shortcut, so a
// command its update handler disables never runs.

#include "CCmdTarget.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <unordered_map>
#include <vector>

class QAction;
class QMenu;

struct CCommandRoute {
  static constexpr int kSize = 5;
  // view, document, child frame, main frame, application; null entries are skipped.
  CCmdTarget* targets[kSize] = {};

  bool operator==(const CCommandRoute& other) const {
    for (int i = 0; i < kSize; ++i)
      if (targets[i] != other.targets[i]) return false;
    return true;
  }
};

class CCommandRouter : public QObject {
  Q_OBJECT

 public:
  using RouteProvider = std::function<CCommandRoute()>;

  explicit CCommandRouter(QObject* parent = nullptr);
  ~CCommandRouter() override;

  void SetRouteProvider(RouteProvider provider) { m_route = std::move(provider); }
  CCommandRoute CurrentRoute() const { return m_route ? m_route() : CCommandRoute{}; }

  // The command's action, made on first use (owned by the router). Its data and the
  // property "commandId" hold the id.
  QAction* Action(unsigned id);
  QAction* FindAction(unsigned id) const;
  // The id an action carries, 0 for none.
  static unsigned CommandId(const QAction* action);

  // Asks the route about the command: the update handler's answer, else enabled when a
  // command handler exists, else disabled.
  static void QueryCommand(const CCommandRoute& route, CCmdUI& ui);
  // Runs the update and applies it to the action; returns whether the command is enabled.
  bool UpdateCommand(unsigned id);
  // Updates the command, then runs it when enabled; true when a handler ran.
  bool Execute(unsigned id);
  // Runs the first handler on the route without asking the update handler (a command
  // posted by code); true when a handler ran.
  bool RouteCommand(unsigned id);

  // Updates every command action of the menu; WatchMenu does it each time it is about to show.
  void UpdateMenu(QMenu* menu);
  void WatchMenu(QMenu* menu);
  // A list of count commands from firstId on (recent files, recent workspaces): a menu that
  // shows the first one shows the others after it, each while its update handler enables
  // it (the first one always, disabled when the list is empty).
  void SetCommandList(unsigned firstId, unsigned count);

  // Commands updated by the idle pass (toolbar buttons, shortcuts).
  void AddIdleCommand(unsigned id);
  const std::vector<unsigned>& IdleCommands() const { return m_idleIds; }
  // One idle pass: the route is asked once, then every idle command is updated.
  void IdleUpdate();
  // Interval of the idle timer (started by the constructor).
  void SetIdleInterval(int milliseconds) { m_idleTimer.setInterval(milliseconds); }
  static constexpr int kDefaultIdleInterval = 100;

 signals:
  // After a command ran (id).
  void commandRan(unsigned id);

 private:
  void Apply(QAction* action, const CCmdUI& ui);
  void ExpandCommandList(QMenu* menu, QAction* head, unsigned firstId, unsigned count,
                         const CCommandRoute& route);

  RouteProvider m_route;
  std::unordered_map<unsigned, QAction*> m_actions;
  std::vector<unsigned> m_idleIds;
  std::unordered_map<unsigned, unsigned> m_lists;  // first id -> count
  std::vector<QAction*> m_idleActions;
  // What the idle pass looked up for each idle command, valid for one route and handler
  // generation: the update handler to call, else whether a command handler exists.
  struct Resolved {
    const CCmdTarget::UpdateHandler* update = nullptr;
    bool hasCommand = false;
  };
  std::vector<Resolved> m_resolved;
  CCommandRoute m_resolvedRoute;
  unsigned long m_resolvedGeneration = ~0ul;
  QTimer m_idleTimer;
};
