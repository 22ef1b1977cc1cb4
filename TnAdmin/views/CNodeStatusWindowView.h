#pragma once

// The view of the node-status window's frame: it holds the tab window, passes each document
// hint to every tab (over a copy of the tab list, since a hint can close a tab) and takes
// the nodes the main tree drops on the window into the current tab.

#include "CViewWidget.h"
#include "INodeStatusTabTarget.h"
#include "MainTreeDrops.h"

#include <memory>

class CAdminDoc;
class CCoolTabWnd;
class INodeStatusDocument;

class CNodeStatusWindowView : public CViewWidget,
                              public maindrop::INodeStatusDropTarget,
                              public INodeStatusTabTarget {
  Q_OBJECT

 public:
  explicit CNodeStatusWindowView(CAdminDoc& document, QWidget* parent = nullptr);
  ~CNodeStatusWindowView() override;

  CCoolTabWnd& Tabs() { return *m_tabs; }

  void OnInitialUpdate() override;
  // The document's title with " - Node Status".
  void OnTitleChanged() override;
  void OnUpdate(CView* sender, int hint, CObject* hintObject) override;
  // The window's commands are those of its current tab.
  CCmdTarget* CommandTarget() override;

  // --- maindrop::INodeStatusDropTarget (message 1530 into the current tab) ---
  void PostMessage(unsigned message, CNodeSelection* selection, intptr_t lParam) override;
  void SendMessage(unsigned message, CNodeSelection* selection, intptr_t lParam) override;

  // --- INodeStatusTabTarget ---
  // Shows the named tab: the servers' stored tabs are read again (posted, as with message
  // 1529) and the tab of that name becomes current.
  void ShowNodeStatusTab(const std::string& name) override;

  // Before the document is saved: each tab's layout goes into the document's saved grid
  // layouts under the tab's name, in tab order; layouts of tabs no longer open go.
  void WriteLayouts();

  // Messages 1529 (reload and re-activate), 1531 (take layouts read since the window was
  // made) and 1925 (activate a tab by index, also posted by the main tree's drag).
  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;

 private:
  CAdminDoc& m_document;
  std::unique_ptr<INodeStatusDocument> m_source;
  CCoolTabWnd* m_tabs;
};
