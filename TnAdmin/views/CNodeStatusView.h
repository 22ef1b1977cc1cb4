#pragma once

// One tab of the node-status window: a grid over the window's data layer. The view keeps no
// node data; its model asks the data layer for the row count and every cell's text, and the
// data layer's redraw requests become dataChanged for the cells they name (rows are inserted
// or removed at the end when the count changes, never a model reset).

#include "CBaseGridView.h"
#include "IMainViewDocument.h"
#include "INodeStatusView.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QPixmap>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CCoolTabWnd;
class CKernelData;
class QMenu;
class CNodeSelection;
class CNodeStatusDB;
class CNSVParam;
class QItemSelectionModel;

// The grid's model: model column c is grid column c + 1; grid column 0 is the row header.
class CNodeStatusModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kColumns = 16;
  CNodeStatusModel(CNodeStatusDB& db, INodeStatusView& view, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // Brings the row count in line with the data layer (rows inserted or removed at the end)
  // and redraws every cell.
  void Resync();
  // Redraws cells of one row, grid columns given.
  void RedrawCells(long row, const std::vector<int>& gridColumns);
  void SetZoom(int zoom) { m_zoom = zoom; }
  // The headings of the layout and the grid's font (node rows show it bold).
  void SetHeadings(std::vector<QString> headings) { m_headings = std::move(headings); }
  void SetFont(const QFont& font) {
    m_bold = font;
    m_bold.setBold(true);
  }

 private:
  CNodeStatusDB& m_db;
  INodeStatusView& m_view;
  int m_rows = 0;
  int m_zoom = 100;
  std::vector<QString> m_headings;
  QFont m_bold;
};

// The picture of an image reference "#HBMP<n>" (node images, then the status images) at a
// zoom; a null pixmap for any other text.
QPixmap NodeStatusImage(const std::string& reference, int zoom = 100);

class CNodeStatusView : public CBaseGridView, public INodeStatusView {
  Q_OBJECT

 public:
  static constexpr int32_t kLayoutVersion = 8;
  static constexpr unsigned kNameInUseMessage = 1165;

  CNodeStatusView(CCoolTabWnd& window, const std::string& tabName, QWidget* parent = nullptr);
  ~CNodeStatusView() override;

  CNodeStatusModel& Model() { return *m_model; }
  CCoolTabWnd& Window() { return m_window; }

  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, int hint, CObject* hintObject) override;

  // --- INodeStatusView ---
  std::string GetTabName() const override { return m_tabName; }
  void RefreshNodeRow(long row) override;
  void RefreshStatusCells(long row, const CStatusChangeMask& mask) override;
  void RefreshCallCells(long row) override;
  void RefreshCell(long row, int column) override;
  void RefreshAll() override;
  void RemoveRowSettings(long firstRow, long count) override;
  void RenameFromServer(const std::string& name) override;
  void ApplyAutoHide() override;

  // --- CBaseGridView ---
  void GetLayoutViews(std::vector<CBaseGridView*>& views) override;
  // The tabs share their layouts through the tab window (GetLayoutViews): no identifier.
  void AssignLayoutId() override {}
  int32_t GetLayoutVersion() const override { return kLayoutVersion; }
  std::unique_ptr<CGXSharedBrowseParam> CreateParam() override;
  void ReplaceParam(CGXSharedBrowseParam& param) override;

  // Columns: grid numbers 1..16.
  bool IsUserFixedColumn(uint32_t column) const;
  bool IsAutoColumn(uint32_t column) const;
  bool IsColumnHidden(int column) const;
  // Hides or shows a column; `remember` adds it to the user's columns, which automatic
  // hiding leaves alone. True when the column's state changed.
  bool SetColumnHidden(int column, bool hidden, bool remember);
  // Whether the column carries nothing, so that automatic hiding hides it.
  bool IsColumnEmpty(int column);

  // The selected cells (and the current one) as server, node, call and line entries.
  void BuildSelection(CNodeSelection& selection, bool withCalls);
  // The user edited the tab's label.
  void OnTabRenamed(const std::string& label);
  void AddNodesToTab(const CNodeSelection& selection);
  bool RemoveNodesFromTab(const CNodeSelection& selection, CNodeStatusView* source = nullptr);
  // Expands (2), collapses (1) or toggles (0) the node of a grid row.
  void ToggleExpand(int row, int how);
  void SetTabName(const std::string& name) { m_tabName = name; }
  std::pair<int, int> LastVisitedCell() const { return {m_lastRow, m_lastColumn}; }

  // --- Tab removal, record deletion and the drag's redraw ---
  static constexpr unsigned ID_DELETE_RECORDS = 32772;
  static constexpr unsigned kDeleteRecordsQuestion = 1051;
  // Set by the tab window when the user removes the tab: its layout goes when it closes.
  void MarkDeleted() { m_deleted = true; }
  void ClearDeletedMark() { m_deleted = false; }
  bool IsMarkedDeleted() const { return m_deleted; }
  // Takes the server's nodes out of the tab, then deletes the tab's row on that server;
  // false when either failed.
  bool RemoveTabFromServer(CKernelData& server);
  // Command 32772: the node rows of the selected rows leave the tab after message 1051.
  bool CanDeleteRecords();
  void DeleteSelectedRecords();

  // --- Column commands and the column heading menu ---
  static constexpr unsigned ID_SHOW_HIDE_COLUMNS = 33098;
  static constexpr unsigned ID_HIDE_COLUMNS = 33099;
  static constexpr unsigned ID_SHOW_ALL_COLUMNS = 33100;
  static constexpr unsigned ID_SHOW_COLUMN_FIRST = 33101;
  static constexpr unsigned ID_SHOW_COLUMN_LAST = 33120;
  static constexpr unsigned IDR_COLUMN_MENU = 551;
  // The first grid column after the layout's frozen ones.
  int FirstUnfrozenColumn() const;
  // A grid column's heading as the grid shows it.
  QString ColumnHeading(int column) const;
  // The hidden columns after the frozen ones, in column order.
  std::vector<int> HiddenColumns() const;
  // Menu 551 for a right click on a column's heading: Hide (that column), Show with Show All
  // Columns and one entry per hidden column, Show/Hide Columns. Null for a frozen column or
  // none; the caller owns the menu.
  QMenu* BuildColumnMenu(int column);
  // Hides the columns of the selected cells (the current cell's column when none is
  // selected), or the given column; they stay hidden whatever later rows hold.
  void HideColumns(int column = -1);
  void ShowAllColumns();
  // Shows the k-th hidden column (from 1).
  void ShowHiddenColumn(int k);
  // The Show/Hide Columns dialog; on OK its lists are applied.
  void ShowHideColumns();
  // Flips the visibility of `flip` (fixing them), gives `automatic` back to automatic
  // hiding and fixes the other automatic columns as they are; true when anything changed.
  bool ApplyColumnChoices(const std::vector<uint32_t>& flip,
                          const std::vector<uint32_t>& automatic);

 protected:
  void OnPaneAdded(CGridTableView& pane) override;

 private:
  void InitColumnCommands();
  void WatchColumnHeadings(CGridTableView& pane);
  void MarkDocumentModified();
  // --- end of the column commands ---

  // --- Node commands, context menus and the node clipboard (NodeStatusViewCommands.cpp) ---
 public:
  static constexpr unsigned ID_REMOVE_FROM_VIEW = 33127;
  static constexpr unsigned ID_FIRST_PAGE = 34400;
  static constexpr unsigned ID_LAST_PAGE = 34699;
  // Where the node commands go; by default the window's console document.
  IMainViewDocument* CommandDocument();
  void SetCommandDocument(IMainViewDocument* document) { m_commandDoc = document; }
  // The context menu at a screen point (x -1: opened from the keyboard, shown at the last
  // cell the selection visited); column: the grid column clicked, -1 for the current cell's
  // (0 is the row header).
  void ShowContextMenu(int x, int y, int column = -1);

 private:
  void RegisterNodeCommands();
  CNodeSelection CommandSelection(bool withCalls);
  // The row header's menu: the row is selected first unless it is already.
  void OnRowHeaderMenu(const QPoint& position);
  // The selection the update handlers ask about, built again only after the grid's selection
  // or rows changed (the idle pass asks for every command of the toolbars many times a
  // second).
  const CNodeSelection& UpdateSelection(bool withCalls);
  void WatchSelectionModel();
  IMainViewDocument* m_commandDoc = nullptr;
  std::unique_ptr<IMainViewDocument> m_ownCommands;
  struct SelectionCache {
    std::unique_ptr<CNodeSelection> selection;
    unsigned long generation = 0;
  };
  SelectionCache m_updateSelection[2];
  unsigned long m_selectionGeneration = 1;
  QPointer<QItemSelectionModel> m_watchedSelection;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AddCell(CNodeSelection& selection, int row, int column, bool withCalls);
  void UpdateSpans();
  // The open property sheet follows the current cell's row.
  void FollowWithSheet(const QModelIndex& current, const QModelIndex& previous);
  CNSVParam* NsvParam() const;

  CCoolTabWnd& m_window;
  CNodeStatusDB& m_db;
  CNodeStatusModel* m_model;
  std::vector<uint32_t> m_autoColumns{2, 3, 1, 8, 12, 13, 14, 15};
  std::string m_tabName;
  bool m_bound = false;
  bool m_restoring = false;
  int m_lastRow = 0;
  int m_lastColumn = 0;
  bool m_deleted = false;
};
