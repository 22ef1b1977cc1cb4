#pragma once

// A view as a widget: the document side (hints, commands, window messages) of CView on a
// QWidget that lives in a CBaseChildFrame.

#include "CView.h"

#include <QWidget>

class CBaseChildFrame;

class CViewWidget : public QWidget, public CView {
  Q_OBJECT

 public:
  explicit CViewWidget(QWidget* parent = nullptr) : QWidget(parent) {}

  CBaseChildFrame* ParentChildFrame() const;
  IDocFrame* GetParentFrame() const override;
  void CloseParentFrame() override;
  // Shows the document's title in the frame's caption.
  void OnTitleChanged() override;

 protected:
  bool event(QEvent* event) override;
};
