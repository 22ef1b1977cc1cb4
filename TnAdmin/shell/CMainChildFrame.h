#pragma once

// The frame of the main tree view (template 402): its caption is the document title
// followed by string 1102 " - Main".

#include "CConsoleChildFrame.h"

class CMainChildFrame : public CConsoleChildFrame {
  Q_OBJECT

 public:
  static constexpr unsigned kSuffixId = 1102;
  CMainChildFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent = nullptr);
};
