#pragma once

// The one item delegate of the record grids: the console's own cells first
// (GridCellControls.h), then its own editors by the cell's control role: a list for drop-down
// cells, a password edit, a spin box with the cell's bounds, an edit that takes only the
// allowed characters, an address mask, and a plain edit with the cell's maximum length.
// Check-box cells are edited through their check state.

#include <QStyledItemDelegate>

#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <optional>

class CGridItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Stores an editor's text; the grid view records it for Undo. Without one the text goes
  // to the model directly.
  using StoreText = std::function<bool(const QModelIndex&, const QString&)>;
  explicit CGridItemDelegate(QObject* parent = nullptr);
  void SetStoreText(StoreText store) { m_store = std::move(store); }
  // The tool tip of a cell (empty: none), asked when the mouse rests on it.
  void SetToolTip(std::function<QString(const QModelIndex&)> tip) { m_tip = std::move(tip); }
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

  // The cell editor open in any pane, or null.
  QWidget* OpenEditor() const { return m_editor; }
  // Whether the open editor holds a text other than its cell's (the console's own cells
  // always count as changed: their editors keep no plain text).
  bool EditorModified() const;
  // Ends the open editor: `store` keeps its text as a value edit first; false when the text
  // was not taken (the editor stays open).
  bool EndEdit(bool store);

 private:
  QWidget* CreateEditorWidget(QWidget* parent, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const;
  // The text an editor of ours holds; null for the console's own cells.
  static std::optional<QString> EditorText(QWidget* editor);

  StoreText m_store;
  mutable QPointer<QWidget> m_editor;
  mutable QPersistentModelIndex m_editIndex;
  std::function<QString(const QModelIndex&)> m_tip;
};
