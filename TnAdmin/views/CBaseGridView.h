#pragma once

// The base of the console's record grids: a table view over a record model whose layout
// (headings, widths, zoom, styles, print settings) is borrowed from a shared layout. Layout
// commands act on every view of the same kind (GetLayoutViews), and so does their Undo and
// Redo; a value edit's Undo acts in its own view only. Derived views say which views share,
// the layout version and how a fresh layout is made.

#include "CGridFindDialog.h"
#include "CViewWidget.h"
#include "GridLayoutData.h"

#include <QTableView>
#include <QHeaderView>
#include <QKeySequence>
#include <QPointer>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CGXSharedBrowseParam;
class CGridItemDelegate;
class QAbstractItemModel;
class QLabel;
class QPrinter;

// The grid widget: moving to the next or previous visible column beeps at the last one.
// The column header of a grid: one row of headings, or the layout's header rows with their
// cells spanning rows and columns (columns without a cell show their heading over the rows).
class CGridHeaderView : public QHeaderView {
 public:
  explicit CGridHeaderView(QWidget* parent = nullptr);
  void SetCells(int rows, const std::vector<GridHeaderCell>& cells);
  int Rows() const { return m_rows; }
  const std::vector<GridHeaderCell>& Cells() const { return m_cells; }
  // Where a header cell of the layout is drawn, in viewport coordinates; empty when its
  // columns are all hidden.
  QRect CellRect(const GridHeaderCell& cell) const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintCell(QPainter& painter, const QRect& rect, int section, const QString& text) const;

  int m_rows = 1;
  std::vector<GridHeaderCell> m_cells;
};

class CGridTableView : public QTableView {
  Q_OBJECT
 public:
  explicit CGridTableView(QWidget* parent = nullptr);
  CGridHeaderView& Header() const { return *m_header; }
  int ContentWidth(int column) const { return sizeHintForColumn(column); }
  // Called whenever the grid lays out its headers and viewport (the frozen pane follows).
  void SetGeometriesChanged(std::function<void()> changed) { m_changed = std::move(changed); }
  // The rows a pane keeps in place over the top of the grid: scrolling to a row below them
  // leaves it in sight under them.
  void SetFrozenRows(int rows) { m_frozenRows = rows; }
  int FrozenRows() const { return m_frozenRows; }
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void updateGeometries() override;

 private:
  CGridHeaderView* m_header;
  std::function<void()> m_changed;
  int m_frozenRows = 0;
};

class CBaseGridView : public CViewWidget {
  Q_OBJECT

 public:
  // Commands of the grid views.
  static constexpr unsigned ID_EDIT_UNDO = 57643;
  static constexpr unsigned ID_EDIT_REDO = 57644;
  static constexpr unsigned ID_ZOOM_IN = 32806;
  static constexpr unsigned ID_ZOOM_OUT = 32816;
  static constexpr unsigned ID_ZOOM_100 = 32817;
  static constexpr unsigned ID_RESIZE_ROWS = 33018;
  static constexpr unsigned ID_RESIZE_COLUMNS = 33019;
  static constexpr unsigned ID_FORMAT_STYLES = 33017;
  static constexpr unsigned ID_WINDOW_SPLIT = 57653;
  static constexpr unsigned ID_FORMAT_COLUMNS = 33020;
  static constexpr unsigned ID_DISPLAY_PROPERTIES = 33016;
  static constexpr unsigned ID_FILE_PRINT = 57607;
  static constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;
  static constexpr unsigned ID_FILE_PAGE_SETUP = 57605;
  static constexpr unsigned ID_EDIT_CUT = 57635;
  static constexpr unsigned ID_EDIT_COPY = 57634;
  static constexpr unsigned ID_EDIT_PASTE = 57637;
  static constexpr unsigned ID_EDIT_FIND = 57636;
  static constexpr unsigned ID_EDIT_REPLACE = 57641;
  static constexpr unsigned ID_EDIT_REPEAT = 57640;
  // Layout width units per pixel at 100 percent.
  static constexpr int kUnitsPerPixel = 100;

  explicit CBaseGridView(QWidget* parent = nullptr);
  ~CBaseGridView() override;

  CGridTableView& Grid() { return *m_grid; }
  CGridItemDelegate& Delegate() { return *m_delegate; }
  QUndoStack& UndoStack() { return m_undo; }
  CGXSharedBrowseParam* Param() const { return m_param; }

  // --- What derived views say ---
  // The views a layout command applies to, this one included.
  virtual void GetLayoutViews(std::vector<CBaseGridView*>& views) = 0;
  virtual void AssignLayoutId() = 0;
  virtual int32_t GetLayoutVersion() const = 0;
  // A new parameter filled from the view's layout, of the view's version.
  virtual std::unique_ptr<CGXSharedBrowseParam> CreateParam() = 0;
  // Brings a stored parameter to the view's version (merge); true when it changed.
  virtual bool CheckParamVersion(CGXSharedBrowseParam& param, int32_t minimum);
  // A click on a link cell (the console's link cells); the base does nothing.
  virtual void OnLinkClicked(const QModelIndex& /*index*/) {}
  // Replaces a parameter too old to merge; the base does nothing.
  virtual void ReplaceParam(CGXSharedBrowseParam& /*param*/) {}

  // --- Layout commands (on every view of the same kind) ---
  void ZoomIn();
  void ZoomOut();
  void Zoom100();
  int Zoom() const;
  // A width in pixels at the current zoom as layout units.
  int32_t PixelsToUnits(int pixels) const;
  // Sets a column's width in pixels at the current zoom.
  void SetColumnWidth(int column, int pixels);
  void ResizeColumnsToContents();
  void ResizeRowsToContents();
  // Replaces the named styles and base styles (the styles dialog).
  void SetStyles(const std::array<GridStyle, 3>& base, const std::vector<GridStyle>& named);
  // The columns of the selection when it is made of whole columns only; empty otherwise.
  std::vector<int> SelectedWholeColumns() const;
  // Gives the columns a width in pixels (at the current zoom), a hidden state and, when
  // given, a style, in every view of the kind ("Column Format").
  void FormatColumns(const std::vector<int>& columns, int pixels, bool hidden,
                     const std::optional<GridStyle>& style = std::nullopt);
  // Gives display properties (grid lines, header clicks, zoom) to every view of the kind; the
  // print header and footer stay each view's own.
  void SetDisplayProperties(const GridProperties& properties);
  // The styles dialog over a copy of the layout's styles; OK gives them to every view of
  // the kind.
  void EditStyles();
  // Any other change of the layout, recorded for Undo in every view of the kind; changes of
  // one merge id (not negative) that follow each other are one step.
  void ChangeLayout(const QString& text, const std::function<void(GridLayoutData&)>& change,
                    int mergeId = -1);

  // Undo and Redo: layout commands in every view of the kind, value edits here only. An open
  // cell editor comes first: Undo drops what it holds (and stops there when it held a change),
  // Redo stores it and stops when it cannot.
  void Undo();
  void Redo();

  // --- Find, Replace and the clipboard ---
  // The Find (or Replace) box of this view, made on first use and shown modeless.
  CGridFindDialog* ShowFindDialog(bool replace);
  CGridFindDialog* FindDialog() const;
  // Moves to the next cell (in the request's direction, from the current cell, once around)
  // whose text holds what is asked for; beeps and returns false when none does.
  bool FindNext(const GridFindRequest& request);
  // The last search again (F3); false when there was none or nothing is found.
  bool FindAgain();
  // Replaces in the current cell when it matches, then finds the next one.
  bool ReplaceCurrent(const GridFindRequest& request);
  // Replaces in every matching cell that can be edited, row by row; stops at a row whose
  // record cannot be left. Returns the number of cells changed.
  int ReplaceAll(const GridFindRequest& request);
  // The selected cells (the current one without a selection) as lines of tab-separated texts.
  QString SelectionText() const;
  void Copy();
  // Copies, then empties the cells that can be edited.
  void Cut();
  // Stores lines of tab-separated texts from the current cell rightwards and down; false when
  // nothing could be stored.
  bool Paste(const QString& text);

  // Prints every row with the layout's header and footer ($D date, $F file, $P/$N page of
  // pages) on as many pages as they need.
  void PrintTo(QPrinter& printer);
  // The view's print device (printer and page setup), made on first use.
  QPrinter& PrintDevice();
  // After the print or page-setup dialog changed it: every view of the kind prints alike.
  void SharePrintDevice();
  // Before printing: a derived view puts its title into the header.
  virtual void PreparePrinting() {}

  // Window > Split: a second pane on the same model below the first, or back to one. Each
  // pane has its own current cell and its own record bar under it.
  void ToggleSplit();
  CGridTableView* SecondPane() const { return m_second; }
  // The bar under a pane ("recordBar" under the first, "secondRecordBar" under the second);
  // null for a pane that is not shown.
  class QLabel* RecordBar(const CGridTableView* pane) const;
  // Shows each pane's record text in its bar (hidden while the text is empty).
  void UpdateRecordBars();
  // The pane over the left of the grid that keeps the layout's frozen columns in place while
  // the grid scrolls sideways; null when the layout freezes none.
  CGridTableView* FrozenPane() const { return m_frozen; }
  // The pane over the top of the grid that keeps the layout's frozen rows in place while the
  // grid scrolls down, and the one where frozen rows and columns meet; null when none.
  CGridTableView* FrozenRowPane() const { return m_frozenRows; }
  CGridTableView* FrozenCornerPane() const { return m_frozenCorner; }

  // The tool tip of a cell: its whole text when the text does not fit the cell, else empty.
  QString CellToolTip(const QModelIndex& index);

  // Shows the parameter's layout (widths, hidden columns, zoom, headings).
  void ApplyLayout();

 protected:
  // Stores an edited text into a cell (a value edit); the base hands it to the model.
  virtual bool StoreCellText(const QModelIndex& index, const QString& text);
  // The text of the bar under a pane (its current record of the records); empty: no bar.
  virtual QString PaneRecordText(const CGridTableView& /*pane*/) const { return {}; }
  // A second pane was made over the model (Window > Split).
  virtual void OnPaneAdded(CGridTableView& /*pane*/) {}
  // Whether cells may be changed at all (cut, paste, replace).
  virtual bool CanEditCells() const { return true; }
  // Whether a grid row shows a record (not the append row): replace all passes others by.
  virtual bool IsRecordRow(int /*row*/) const { return true; }
  // Moves the current cell, keeping the selection; false when the view kept the old row.
  bool MoveCurrent(const QModelIndex& index);
  // Attaches a parameter without ownership and shows it.
  void AttachParam(CGXSharedBrowseParam* param);
  void SetModel(QAbstractItemModel* model);

 private:
  friend class CLayoutUndoCommand;
  // The selected cells; the current cell alone when none is selected.
  QModelIndexList SelectedOrCurrentCells() const;
  void OnSectionResized(int column, int oldSize, int newSize);
  void UpdateFrozenPane(int columns, int rows);
  CGridTableView* MakeFrozenPane(const char* name);
  void DropFrozenPanes();
  int FrozenRowsHeight() const;
  // A pane with its record bar below it, as one widget of the splitter.
  QWidget* PaneBox(CGridTableView* pane, QLabel* bar);
  // Record bars follow the pane's current cell and the model's rows.
  void WatchPane(CGridTableView* pane);
  void CloseSecondPane();
  void PlaceFrozenPane();
  // Undo (false) or Redo (true): a layout command in every view of the kind.
  void Step(bool redo);
  // Hands a clipboard command to an open cell editor as its key; false without one.
  bool KeyToOpenEditor(QKeySequence::StandardKey key);

  CGridTableView* m_grid;
  CGridTableView* m_second = nullptr;
  QWidget* m_secondBox = nullptr;  // the second pane and its bar
  QLabel* m_bar;
  QLabel* m_secondBar = nullptr;
  std::vector<QMetaObject::Connection> m_modelWatch;
  CGridTableView* m_frozen = nullptr;
  CGridTableView* m_frozenRows = nullptr;
  CGridTableView* m_frozenCorner = nullptr;
  std::unique_ptr<QPrinter> m_printer;  // its page setup, shared by print and preview
  class QSplitter* m_splitter;
  CGridItemDelegate* m_delegate;
  QUndoStack m_undo;
  CGXSharedBrowseParam* m_param = nullptr;
  bool m_applying = false;
  GridFindRequest m_lastFind;
  QPointer<CGridFindDialog> m_findDialog;
};
