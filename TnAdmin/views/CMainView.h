#pragma once

// The console's main window content (template 402): the tree of every open server with its
// nodes, groups and folders and two text columns, on the framework's view base. The tree
// itself lives in CMainTree; this class shows it and hands the user's actions on.

#include "CAdminDocTreeLink.h"
#include "CMainTree.h"
#include "IMainViewDocument.h"
#include "CViewWidget.h"
#include "MainTreeDrops.h"
#include "SelectionRules.h"

#include <QPixmap>
#include <QTreeView>

#include <functional>
#include <memory>

class CAdminDocCommands;
class CMainTreeDrag;
class CMainTreeDelegate;
class CMainTreeModel;
class QPrinter;

class CMainView : public CViewWidget {
  Q_OBJECT

 public:
  static constexpr int kContextHelpId = 3;
  // The text columns' widths before they fit their contents.
  static constexpr int kNumberColumnWidth = 120;
  static constexpr int kStateColumnWidth = 180;
  static constexpr unsigned ID_LOGIN_NEW_ZLM = 32787;
  // The property sheet and the numbered pages of the context menus.
  static constexpr unsigned ID_PROPERTIES = 32792;
  static constexpr unsigned ID_MEMBER_PROPERTIES = 34003;
  static constexpr unsigned ID_FIRST_MEMBER_PAGE = 34100, ID_LAST_MEMBER_PAGE = 34399;
  static constexpr unsigned ID_FIRST_PAGE = 34400, ID_LAST_PAGE = 34699;
  static constexpr unsigned kPagesPerCategory = 20;
  // The bandwidth-group menu: unpin, then the server's groups in table order.
  static constexpr unsigned ID_UNPIN_BANDWIDTH_GROUP = 34700, ID_LAST_BANDWIDTH_GROUP = 34999;
  static constexpr unsigned ID_FILE_PRINT = 57607, ID_FILE_PRINT_PREVIEW = 57609;
  // Every single command id the view handles (the ranges apart).
  static const std::vector<unsigned>& CommandIds();
  // Where an item style's sound file lies: a name without a folder is in the program's folder.
  static QString ItemSoundPath(const std::string& file);

  explicit CMainView(QWidget* parent = nullptr);
  ~CMainView() override;

  // For tests and the document link: a document other than the view's own.
  void SetTreeDocument(IMainTreeDocument* document);
  // The document the commands call (null: the view's own CAdminDoc; tests record).
  void SetCommandDocument(IMainViewDocument* document);
  IMainViewDocument* CommandDocument();

  // --- Commands with logic of their own ---
  // One selected item of a parent kind (low word against low word, high against high) that
  // may take a child of the kind; the child is created under it.
  bool CanAddChildToSelection(uint32_t kindLow, uint32_t kindHigh, uint32_t parentLow,
                              uint32_t parentHigh);
  void AddChildToSelection(uint32_t kindLow, uint32_t kindHigh, uint32_t parentLow,
                           uint32_t parentHigh);
  // Every keyed descendant of a folder item, depth first; keyless ones are descended into.
  static void AddHangUpTargets(const CTreeItem* item, CNodeSelection& selection);
  void OnNodesHangUpCalls();
  void OnNodesGrantLoginPermission();
  void OnNodesDeleteLoginRequest();
  void OnNodesPinIntoBandwidthGroup(unsigned id);
  // The tree's items with their two text columns, page after page.
  void PrintTree(QPrinter& printer);
  // The selection the update handlers share: built again only when the selection or the
  // tree changed.
  const CNodeSelection& CurrentSelection(int* groupState = nullptr);

  void OnInitialUpdate() override;
  // Window messages the application answers for this view (true: handled, result set).
  using MessageHook = std::function<bool(unsigned, uintptr_t, intptr_t, intptr_t&)>;
  void SetMessageHook(MessageHook hook) { m_messageHook = std::move(hook); }
  intptr_t WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) override;
  void OnUpdate(CView* sender, int hint, CObject* hintObject) override;

  CMainTree& Tree() { return m_tree; }
  CMainTreeModel& Model() { return *m_model; }
  QTreeView& TreeView() { return *m_view; }
  CMainTreeDelegate& Delegate() { return *m_delegate; }

  // --- Display options and search (MainViewOptions.h, MainViewFind.h) ---
  // Find (57636) opens the find box; Find Again (57640, F3) moves to the next match.
  void OnEditFind();
  void OnEditFindNext();
  // Widths restored from a workspace are not fitted to the contents afterwards.
  void KeepColumnWidths() { m_columnsFitted = true; }

  // The id of the item last double-clicked (0: none).
  uint32_t LastActivatedItem() const { return m_lastActivated; }
  // Opens the context menu at a point of the tree's viewport (the right button).
  void ShowContextMenuAt(const QPoint& viewportPos);
  // The menu last shown for an empty selection (tests close it).
  QMenu* EmptySelectionMenu() const { return m_emptyMenu; }

  // --- Drops (the mouse and clipboard handling calls them) ---
  // The drag flags of the current selection and the drag server.
  unsigned GetDragFlags(CKernelData** dragServer = nullptr) const;
  // Cursor (851 allowed, 852 refused) and drop target for an item under the cursor.
  maindrop::HoverResult HoverFeedback(maindrop::DropWindow window, CTreeItem* item, unsigned flags,
                                      const CKernelData* dragServer) const;
  // Hands the selection to the node-status window (menu 518 when children come along).
  void TrackDragToNodeStatusMenu(int x, int y);
  // The drops onto a target item; the source is the current selection unless given.
  void DropOnGroup(CTreeItem* target, const std::vector<CTreeItem*>* source = nullptr);
  void CopyToZone(CTreeItem* target, const std::vector<CTreeItem*>* source = nullptr);
  void DropOnBandwidthGroup(CTreeItem* target, const std::vector<CTreeItem*>* source = nullptr);
  void PinIntoBandwidthGroup(CKernelData* server, int32_t groupUid,
                             const std::vector<std::string>& keys);
  // Command 33045 and the Delete key inside groups.
  void RemoveFromGroups();
  // The window that takes dragged nodes (the node-status view; none until it exists), and
  // stand-ins of the group-drop dialog and the drop menu for tests (null: the widgets).
  void SetNodeStatusDropTarget(maindrop::INodeStatusDropTarget* target) { m_dropTarget = target; }
  // Where dragged nodes go: the target set above, else the open node-status window of the
  // document (null when none is open, so a closed window is never a target).
  maindrop::INodeStatusDropTarget* NodeStatusDropTarget() const;
  QWidget* NodeStatusWindow() const;
  void SetGroupDropQuestion(maindrop::IGroupDropQuestion* question) { m_groupQuestion = question; }
  void SetDropMenu(maindrop::IDropMenu* menu) { m_dropMenu = menu; }
  // The group-drop dialog of every main view (the shell installs it).
  static void SetDefaultGroupDropQuestion(maindrop::IGroupDropQuestion* question);
  // The selections of the last drop on the node-status window.
  const CNodeSelection& DroppedSelection() const { return m_dropped; }
  const CNodeSelection& DroppedSelectionWithChildren() const { return m_droppedWithChildren; }

  // --- Keys, view messages, state images (MainViewKeys.cpp) ---
  static constexpr unsigned ID_EXPAND_ALL = 33135, ID_COLLAPSE_ALL = 33136;
  static constexpr unsigned ID_EDIT_COPY = 57634, ID_EDIT_PASTE = 57637;
  static constexpr int IDB_STATE_SMALL = 1519, IDB_STATE_LARGE = 1520;
  // The Delete key (46) on the tree; other keys do nothing here.
  void OnTreeKeyDown(int key);
  // The focused item and everything below it, under the wait cursor.
  void OnExpandAll();
  void OnCollapseAll();
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;
  // While set, the selection guard asks nothing and the sheet does not follow.
  void SetRestoringSelection(bool on) { m_restoringSelection = on; }
  bool RestoringSelection() const { return m_restoringSelection; }
  // The two state image lists (four pictures each), made once.
  void CreateStateImageLists();
  const std::vector<QPixmap>& StateImages(bool large) const {
    return large ? m_stateLarge : m_stateSmall;
  }

  // --- Dragging, Copy and Paste (MainTreeDrag.cpp) ---
  CMainTreeDrag& Drag() { return *m_drag; }
  void OnEditCopy();
  bool CanEditCopy();
  void OnEditPaste();
  bool CanEditPaste();
  // The ids of the items of the last Copy (kept by id; items gone since are skipped).
  const std::vector<uint32_t>& CopiedItemIds() const { return m_copiedIds; }

 signals:
  void ItemActivated(uint32_t id);

 protected:
  // The end of an item sound (the player's notification) besides the base's events.
  bool event(QEvent* event) override;

 private:
  void RegisterCommands();
  void RegisterFindCommands();
  // The selection a command hands on, built when it runs.
  CNodeSelection CommandSelection(int* groupState = nullptr);
  void InvalidateSelection();
  void OnFilePrint();
  void OnFilePrintPreview();
  // The selection's sheet (Properties, Enter, a double click on an item without children).
  void OnProperties();
  void OnDoubleClick(CTreeItem* item);
  // Asked before the user changes the selection: false keeps it.
  bool ConfirmSelectionChange();
  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void CollectDisplayed(std::vector<CTreeItem*>& items);
  void ApplyHeading();
  void MaybeSaveScreenshot();
  bool HasFilledServer();
  // Once, after the first server filled the tree: the text columns fit their contents.
  void FitColumns();
  // Column 2 grows to hold the state text of these top-level rows.
  void WidenStateColumn(int firstRow, int lastRow);

  void RegisterKeyCommands();
  // The workspace messages (0x65D, 0x65E); true: handled.
  bool OnViewMessage(unsigned message, uintptr_t wParam, intptr_t lParam, intptr_t& result);
  bool IsActiveViewOfFrame() const;
  bool m_restoringSelection = false;
  std::vector<QPixmap> m_stateSmall, m_stateLarge;
  CMainTreeDrag* m_drag = nullptr;
  // Copy state: the flags and server of the last Copy update, the server and items of the
  // last Copy.
  unsigned m_copyFlags = 0;
  CKernelData* m_copyFlagsServer = nullptr;
  CKernelData* m_copySourceServer = nullptr;
  std::vector<uint32_t> m_copiedIds;

  CMainTree m_tree;
  std::unique_ptr<CAdminDocTreeLink> m_link;
  CMainTreeModel* m_model = nullptr;
  CMainTreeDelegate* m_delegate = nullptr;
  QTreeView* m_view = nullptr;
  QMenu* m_emptyMenu = nullptr;
  std::vector<CTreeItem*> m_selectionOrder;
  uint32_t m_lastActivated = 0;
  bool m_initialized = false;
  bool m_columnsFitted = false;
  MessageHook m_messageHook;
  maindrop::INodeStatusDropTarget* m_dropTarget = nullptr;
  maindrop::IGroupDropQuestion* m_groupQuestion = nullptr;
  maindrop::IDropMenu* m_dropMenu = nullptr;
  CNodeSelection m_dropped;
  CNodeSelection m_droppedWithChildren;
  IMainViewDocument* m_commandDoc = nullptr;
  std::unique_ptr<CAdminDocCommands> m_ownCommands;
  unsigned long m_treeGeneration = 0;
  struct SelectionCache {
    bool valid = false;
    unsigned long generation = 0;
    std::vector<CTreeItem*> items;
    CNodeSelection selection;
    int groupState = 0;
    // The rows' facts the Delete and Change Numbers rules read, with the selection.
    CSelectionRowFacts rowFacts;
  } m_cache;
};
