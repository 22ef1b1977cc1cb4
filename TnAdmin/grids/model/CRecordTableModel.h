#pragma once

// The table model of one server table as a view shows it (one per server and view name, so
// that split panes share it): grid rows from the record browser, an append row, the pending
// texts of the edited row, and the cell styles as item-data roles for the item delegate.
// Headings and row styles come from the shared layout. No widgets.

#include "CTableBrowser.h"

#include <QAbstractTableModel>
#include <QString>

#include <memory>
#include <optional>

class CGXSharedBrowseParam;
struct GridStyle;

// Roles of the cell style beside those of GridCellControls.h.
constexpr int kCellMaxLengthRole = Qt::UserRole + 2001;   // int, 0: none
constexpr int kCellChoiceListRole = Qt::UserRole + 2002;  // QStringList
constexpr int kCellBaseStyleRole = Qt::UserRole + 2003;   // QString
constexpr int kCellSpinStartRole = Qt::UserRole + 2004;   // int
constexpr int kCellReadOnlyRole = Qt::UserRole + 2005;    // bool

class CRecordTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  CRecordTableModel(std::unique_ptr<ITableColumns> columns, CTableBrowser::Host host,
                    QObject* parent = nullptr);
  ~CRecordTableModel() override;

  CTableBrowser& Browser() { return *m_browser; }
  const CTableBrowser& Browser() const { return *m_browser; }
  ITableColumns& Columns() { return *m_columns; }

  // The shared layout (not owned; null: headings only from the columns's field count).
  void SetLayout(CGXSharedBrowseParam* param);
  CGXSharedBrowseParam* Layout() const { return m_param; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // Rebuilds rows from the server's table (the table changed, the level may have).
  void Reload();
  // Redraws the given rows (an update of their records arrived).
  void RefreshRows(const std::vector<int>& rows);
  // Stores the edited record; false with the text to show (the record stays in edit).
  bool FlushRecord(QString& error);
  void CancelEdit();
  // The field's pending text as it was before an edit (Undo of a value edit).
  bool RestorePending(int row, int field, const std::optional<QString>& text);
  bool DeleteRows(const std::vector<int>& rows, QString& error);
  bool IsEditing() const { return m_browser->IsEditing(); }

  // The composed style of a row (standard style, then the row's named style).
  GridStyle RowStyle(int row) const;
  // The same with the column's style between the standard style and the row's named one.
  GridStyle ComposedStyle(int row, int column) const;

 signals:
  // The edit session began or ended.
  void EditStateChanged(bool editing);

 private:
  void UpdateHeadings();
  void EmitEditState(bool before);

  std::unique_ptr<ITableColumns> m_columns;
  std::unique_ptr<CTableBrowser> m_browser;
  CGXSharedBrowseParam* m_param = nullptr;
};
