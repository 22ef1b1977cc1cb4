/*
 * Carries window messages over Qt's event system: both senders wrap a message in the same event
 * type, and DispatchWindowMessage unwraps it and leaves the answer in the event, where
 * SendWindowMessage reads it.
 */
#include "WindowMessageEvent.h"

#include <QCoreApplication>
#include <QObject>

QEvent::Type CWindowMessageEvent::EventType() {
  // Registered once, on first use; the type check in DispatchWindowMessage relies on the number
  // staying the same.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

intptr_t SendWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (!receiver) return 0;
  CWindowMessageEvent event(message, wParam, lParam);
  QCoreApplication::sendEvent(receiver, &event);
  return event.m_result;
}

void PostWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (!receiver) return;
  // Qt's event queue owns the posted event and deletes it.
  QCoreApplication::postEvent(receiver, new CWindowMessageEvent(message, wParam, lParam));
}

bool DispatchWindowMessage(QEvent* event, IWindowMessageTarget& target) {
  if (event->type() != CWindowMessageEvent::EventType()) return false;
  auto* message = static_cast<CWindowMessageEvent*>(event);
  message->m_result = target.WindowProc(message->m_message, message->m_wParam, message->m_lParam);
  message->accept();
  return true;
}
