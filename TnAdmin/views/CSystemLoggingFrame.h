#pragma once

// The event log's window: the per-server frame with a bar above the grid holding the
// "Filters:" box (the server's filter names, the current one chosen) and the event log's
// tool buttons. Choosing a filter in the box makes it current and refreshes the view.

#include "CGatekeeperChildFrame.h"

class QComboBox;
class QToolBar;
class CSystemLoggingView;
class CTraceLogFilterArr;

class CSystemLoggingFrame : public CGatekeeperChildFrame {
  Q_OBJECT

 public:
  static constexpr int IDC_FILTER_BOX = 59397;
  static constexpr int IDC_REBAR = 59396;
  static constexpr int IDC_TOOLBAR = 59398;

  CSystemLoggingFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent = nullptr);

  // Puts the view in the frame and the bar above its grid.
  void SetLoggingView(CSystemLoggingView* view);
  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;

  QComboBox* FilterBox() const { return m_box; }
  QToolBar* ToolBar() const { return m_toolBar; }
  // Refills the box from the filters, the current one chosen.
  void FillFilterBox(const CTraceLogFilterArr& filters);

 private:
  void OnFilterChosen(int index);
  void UpdateButtons();

  QComboBox* m_box = nullptr;
  QToolBar* m_toolBar = nullptr;
  bool m_filling = false;
};
