#pragma once

// The view of a window whose own view does not exist yet: it names the window.

#include "CViewWidget.h"

class CPlaceholderView : public CViewWidget {
  Q_OBJECT

 public:
  explicit CPlaceholderView(const QString& name, QWidget* parent = nullptr);
};
