/*
 * Connects Qt actions to command handlers found along the current route. A triggered action goes
 * through Execute, which refreshes its state and then calls RouteCommand only if it is enabled.
 * Menus refresh when they are about to show, and idle commands on a timer that works from cached
 * lookups. QueryCommand and the idle pass apply the same rule, so both must change together. All
 * of them end in Apply, which writes the state to the action.
 */
#include "CCommandRouter.h"

#include <QAction>
#include <QMenu>

namespace {
const char kCommandIdProperty[] = "commandId";
}

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {
  m_idleTimer.setInterval(kDefaultIdleInterval);
  connect(&m_idleTimer, &QTimer::timeout, this, &CCommandRouter::IdleUpdate);
  m_idleTimer.start();
}

CCommandRouter::~CCommandRouter() = default;

QAction* CCommandRouter::Action(unsigned id) {
  if (QAction* existing = FindAction(id)) return existing;
  auto* action = new QAction(this);
  action->setData(id);
  action->setProperty(kCommandIdProperty, id);
  action->setObjectName(QStringLiteral("cmd_%1").arg(id));
  // Until the first update nothing says the command may run.
  action->setEnabled(false);
  // The handler is looked up at trigger time, so the action follows the route as it changes.
  connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
  m_actions.emplace(id, action);
  return action;
}

QAction* CCommandRouter::FindAction(unsigned id) const {
  auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

unsigned CCommandRouter::CommandId(const QAction* action) {
  if (!action) return 0;
  const QVariant id = action->property(kCommandIdProperty);
  return id.isValid() ? id.toUInt() : 0;
}

// Makes two passes: an update handler anywhere on the route comes before the mere existence of a
// command handler, even one on an earlier target. The enabled state is set on every way out, which
// lets UpdateCommand read it without a check.
void CCommandRouter::QueryCommand(const CCommandRoute& route, CCmdUI& ui) {
  for (CCmdTarget* target : route.targets) {
    if (target && target->OnUpdateCmdMsg(ui)) {
      if (!ui.m_enabled) ui.Enable(true);  // a handler that says nothing leaves it enabled
      return;
    }
  }
  for (CCmdTarget* target : route.targets) {
    if (target && target->HasCommand(ui.m_nID)) {
      ui.Enable(true);
      return;
    }
  }
  ui.Enable(false);
}

// Fields the handler left unset keep the action's present state, and equal values are not written
// again, which spares needless change signals.
void CCommandRouter::Apply(QAction* action, const CCmdUI& ui) {
  if (ui.m_enabled && action->isEnabled() != *ui.m_enabled) action->setEnabled(*ui.m_enabled);
  if (ui.m_checked) {
    // Must come before setChecked, which has no effect on an action that is not checkable.
    if (!action->isCheckable()) action->setCheckable(true);
    // An action knows only on and off, so any nonzero state, 2 included, shows as checked.
    const bool checked = *ui.m_checked != 0;
    if (action->isChecked() != checked) action->setChecked(checked);
  }
  if (ui.m_text) {
    const QString text = QString::fromStdString(*ui.m_text);
    if (action->text() != text) action->setText(text);
  }
}

bool CCommandRouter::UpdateCommand(unsigned id) {
  CCmdUI ui(id);
  QueryCommand(CurrentRoute(), ui);
  if (QAction* action = FindAction(id)) Apply(action, ui);
  return *ui.m_enabled;
}

bool CCommandRouter::Execute(unsigned id) {
  if (!UpdateCommand(id)) return false;
  return RouteCommand(id);
}

bool CCommandRouter::RouteCommand(unsigned id) {
  const CCommandRoute route = CurrentRoute();
  for (CCmdTarget* target : route.targets) {
    if (target && target->OnCmdMsg(id)) {
      emit commandRan(id);
      return true;
    }
  }
  return false;
}

void CCommandRouter::UpdateMenu(QMenu* menu) {
  if (!menu) return;
  const CCommandRoute route = CurrentRoute();
  // This list is a copy, so ExpandCommandList can move actions in the menu during the loop.
  for (QAction* action : menu->actions()) {
    const unsigned id = CommandId(action);
    if (id == 0) continue;
    CCmdUI ui(id);
    QueryCommand(route, ui);
    Apply(action, ui);
    auto list = m_lists.find(id);
    if (list != m_lists.end()) ExpandCommandList(menu, action, id, list->second, route);
  }
}

void CCommandRouter::SetCommandList(unsigned firstId, unsigned count) {
  // A count of 0 is ignored and leaves an earlier list in place.
  if (count > 0) m_lists[firstId] = count;
}

// Puts the list's actions right behind the head, in id order. With first id 100 and count 3, 101
// must follow 100 and 102 must follow 101.
void CCommandRouter::ExpandCommandList(QMenu* menu, QAction* head, unsigned firstId, unsigned count,
                                       const CCommandRoute& route) {
  QAction* previous = head;
  for (unsigned i = 1; i < count; ++i) {
    QAction* item = Action(firstId + i);
    const QList<QAction*> actions = menu->actions();
    const qsizetype at = actions.indexOf(previous);
    // An action not yet in the menu has index -1, which never equals at + 1 while the previous
    // action is there, so it is inserted.
    if (actions.indexOf(item) != at + 1) {
      menu->removeAction(item);
      // Removing the item may have shifted positions, so they are read again. From 100, 200, 101
      // the menu becomes 100, 200 and then 100, 101, 200.
      const QList<QAction*> now = menu->actions();
      const qsizetype after = now.indexOf(previous) + 1;
      if (after < now.size())
        menu->insertAction(now.at(after), item);
      else
        menu->addAction(item);
    }
    CCmdUI ui(firstId + i);
    QueryCommand(route, ui);
    Apply(item, ui);
    item->setVisible(ui.m_enabled.value_or(false));
    previous = item;
  }
}

void CCommandRouter::WatchMenu(QMenu* menu) {
  connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
}

void CCommandRouter::AddIdleCommand(unsigned id) {
  QAction* action = Action(id);
  for (QAction* known : m_idleActions)
    if (known == action) return;
  // Both vectors grow together: the same index means the same command in each, and in m_resolved
  // after a lookup.
  m_idleIds.push_back(id);
  m_idleActions.push_back(action);
  // Forces the next idle pass to look handlers up again.
  m_resolvedGeneration = ~0ul;
}

void CCommandRouter::IdleUpdate() {
  const CCommandRoute route = CurrentRoute();
  // The pass runs several times a second over the same route: look the handlers up once
  // per route and set of handlers, not once per pass.
  if (!(route == m_resolvedRoute) || m_resolvedGeneration != CCmdTarget::HandlerGeneration() ||
      m_resolved.size() != m_idleIds.size()) {
    // Starting from empty entries drops handler pointers found for the old route or generation.
    m_resolved.assign(m_idleIds.size(), Resolved{});
    for (size_t i = 0; i < m_idleIds.size(); ++i) {
      Resolved& r = m_resolved[i];
      for (CCmdTarget* target : route.targets) {
        // The first update handler on the route wins, as in QueryCommand.
        if (target && (r.update = target->FindUpdateHandler(m_idleIds[i]))) break;
      }
      if (!r.update) {
        for (CCmdTarget* target : route.targets)
          if (target && target->HasCommand(m_idleIds[i])) r.hasCommand = true;
      }
    }
    m_resolvedRoute = route;
    m_resolvedGeneration = CCmdTarget::HandlerGeneration();
  }
  for (size_t i = 0; i < m_idleIds.size(); ++i) {
    CCmdUI ui(m_idleIds[i]);
    const Resolved& r = m_resolved[i];
    if (r.update) {
      (*r.update)(ui);
      if (!ui.m_enabled) ui.Enable(true);
    } else {
      ui.Enable(r.hasCommand);
    }
    Apply(m_idleActions[i], ui);
    // A handler that registered or dropped handlers invalidates the rest of the lookups.
    if (m_resolvedGeneration != CCmdTarget::HandlerGeneration()) {
      m_resolvedGeneration = ~0ul;
      // The remaining commands go through UpdateCommand, which searches the route afresh instead
      // of using the old pointers. The reset generation makes the next pass rebuild them.
      for (size_t j = i + 1; j < m_idleIds.size(); ++j) UpdateCommand(m_idleIds[j]);
      return;
    }
  }
}
