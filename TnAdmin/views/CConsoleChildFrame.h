#pragma once

// A child frame of the console as the document finds and activates it: the kind of the
// template that made it, brought to the front and restored from an icon on request.

#include "CBaseChildFrame.h"
#include "IConsoleViews.h"

class CConsoleChildFrame : public CBaseChildFrame, public IConsoleFrame {
  Q_OBJECT

 public:
  // kind: the resource id of the frame's template.
  CConsoleChildFrame(CDocTemplate* tpl, CDocument* doc, unsigned kind, QWidget* parent = nullptr);

  unsigned GetFrameKind() const override { return m_kind; }
  void ActivateFrame() override;
  void SetKernelData(CKernelData*) override {}
  // The view's initial update; when visible the frame shows and becomes the active child.
  void InitialUpdateFrame(bool visible) override;
  bool SelectRecord(const std::string&) override { return false; }

 private:
  unsigned m_kind;
};
