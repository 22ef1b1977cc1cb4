#pragma once

// Window messages between the console's windows as Qt events: sent (handled at once, the
// answer returned) or posted (handled later by the event loop, the answer dropped).
// A receiver overrides event() and passes the event to DispatchWindowMessage.

#include "WindowMessages.h"

#include <QEvent>

class QObject;

class CWindowMessageEvent : public QEvent {
 public:
  CWindowMessageEvent(unsigned message, uintptr_t wParam, intptr_t lParam)
      : QEvent(EventType()), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

  static QEvent::Type EventType();

  unsigned m_message;
  uintptr_t m_wParam;
  intptr_t m_lParam;
  intptr_t m_result = 0;
};

// Sends the message and returns the receiver's answer (0 when nobody answers).
intptr_t SendWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam = 0,
                           intptr_t lParam = 0);
// Queues the message for the receiver; nothing happens when the receiver is gone.
void PostWindowMessage(QObject* receiver, unsigned message, uintptr_t wParam = 0,
                       intptr_t lParam = 0);

// For event() overrides: true (with the answer stored) when the event was a window message.
bool DispatchWindowMessage(QEvent* event, IWindowMessageTarget& target);
