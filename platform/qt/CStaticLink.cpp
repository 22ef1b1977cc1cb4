#include "CStaticLink.h"

#include "CDialogBuilder.h"

#include <QMouseEvent>
#include <QPalette>

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : QLabel(parent) {
  // The text comes last: a label works its text out again on each change of font or colours.
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  // Blue while usable; a link disabled by code keeps the desktop's disabled look.
  QPalette colours = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    colours.setColor(group, QPalette::WindowText, QColor(kLinkColour));
  setPalette(colours);
  setAutoFillBackground(false);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  setText(text);
}

CStaticLink* CStaticLink::SubclassDlgItem(QWidget* dialog, int id) {
  auto* old = FindControl<QLabel>(dialog, id);
  if (old == nullptr) return nullptr;
  if (auto* link = qobject_cast<CStaticLink*>(old)) return link;
  auto* link = new CStaticLink(old->text(), old->parentWidget());
  link->setAlignment(old->alignment());
  link->setWordWrap(old->wordWrap());
  // A label made plain (a name from the server) stays plain as a link.
  link->setTextFormat(old->textFormat());
  CDialogBuilder::ReplaceControl(old, link);
  return link;
}

void CStaticLink::mousePressEvent(QMouseEvent* event) {
  m_pressed = event->button() == Qt::LeftButton;
  event->accept();
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = m_pressed && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  m_pressed = false;
  event->accept();
  if (click && isEnabled()) emit clicked();
}
