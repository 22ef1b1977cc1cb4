/*
 * Puts the given name on a label near the view's top left corner.
 */
#include "CPlaceholderView.h"

#include <QLabel>

CPlaceholderView::CPlaceholderView(const QString& name, QWidget* parent) : CViewWidget(parent) {
  auto* label = new QLabel(name, this);
  label->setObjectName(QStringLiteral("placeholder"));
  label->move(8, 8);
}
