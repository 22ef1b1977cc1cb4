#pragma once

// The base of every MDI child frame of the console: a QMdiSubWindow holding one view of a
// document made by a template. It handles commands on the route after its view and the
// view's document, answers window messages (command help, 0x365, with true), asks the
// document before it closes, and closes the document with its last view.

#include "CCmdTarget.h"
#include "CView.h"

#include <QMdiSubWindow>

class CDocTemplate;
class CDocument;
class CViewWidget;

class CBaseChildFrame : public QMdiSubWindow, public CCmdTarget, public IDocFrame {
  Q_OBJECT

 public:
  CBaseChildFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent = nullptr);
  ~CBaseChildFrame() override;

  // Puts the view in the frame and attaches it to the document.
  void SetView(CViewWidget* view);
  CViewWidget* View() const { return m_view; }
  CView* GetActiveView() const override;
  CDocument* GetDocument() const { return m_document; }
  CDocTemplate* GetDocTemplate() const { return m_template; }

  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;

  // Closes without asking the document (it is closing itself).
  void CloseWithoutAsking();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  CDocTemplate* m_template;
  CDocument* m_document;
  CViewWidget* m_view = nullptr;
  bool m_closingForDocument = false;
};
