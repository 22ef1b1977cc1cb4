#pragma once

// The document-facing side of a view: it observes one document's hints, handles commands
// routed to it and answers window messages. Widget views derive from it and from their
// widget class; the document never sees a widget.

#include "CCmdTarget.h"
#include "WindowMessages.h"

class CDocument;
class CObject;
class CView;

// The frame that holds views, as the document sees it.
class IDocFrame : public IWindowMessageTarget {
 public:
  virtual CView* GetActiveView() const = 0;
  // True for the main window (closing it closes every document).
  virtual bool IsMainWindow() const { return false; }
};

class CView : public CCmdTarget, public IWindowMessageTarget {
 public:
  CView() = default;
  // Leaves its document.
  ~CView() override;
  CView(const CView&) = delete;
  CView& operator=(const CView&) = delete;

  CDocument* GetDocument() const { return m_document; }

  // Called once the view is attached and its frame is built: by default one OnUpdate
  // without a hint, so the view shows the document.
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  // A hint from the document (sender: the view that caused it, or null).
  virtual void OnUpdate(CView* sender, int hint, CObject* hintObject);
  // The document's title or path changed.
  virtual void OnTitleChanged() {}
  // The active view changed: called on the view that lost (activate false) and on the one
  // that gained the activation (activate true).
  virtual void OnActivateView(bool activate, CView* activated, CView* deactivated);

  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;

  // Message 1468, asked before the view's frame or the document closes: nonzero when the
  // view refuses (a table with unsaved changes whose user chose to keep them open).
  virtual intptr_t OnQueryCloseView() { return 0; }
  // The grid's pending-edit question (1938) before a save or close: nonzero refuses.
  virtual intptr_t OnQueryPendingEdit() { return 0; }

  // Where the commands of the view's frame go first: the view itself, or a part of it that
  // holds the current selection (a window of tabs sends them to its current tab).
  virtual CCmdTarget* CommandTarget() { return this; }

  // The frame holding the view; null for views without one (tests).
  virtual IDocFrame* GetParentFrame() const { return nullptr; }
  // Closes the frame that holds the view (the document is closing).
  virtual void CloseParentFrame() {}

 private:
  friend class CDocument;
  CDocument* m_document = nullptr;
};
