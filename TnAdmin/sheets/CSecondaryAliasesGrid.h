#pragma once

// The grid of a node's additional aliases: one row per alias, the alias in column 1 and its
// type in column 2. Rows are numbered as the pages know them: row 0 is the heading, row 1 the
// first alias. The alias cell's control follows the row's type (a number takes only digits,
// '*' and '#'; a transport address the address mask); the type cell is a drop-down list of
// the configured type names.
//
// Besides what it shows, the grid remembers each row's alias and type as loaded (a row the
// user added has none: an empty alias of type 6), and the rows deleted from it, so that the
// checks can tell a row's own old value from another node's.

#include <QStyledItemDelegate>
#include <QTableView>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class QStandardItemModel;

// One entry of a page's alias-type table.
struct AliasTypeEntry {
  int32_t type;
  const char* name;
};

class CSecondaryAliasesGrid : public QTableView {
  Q_OBJECT

 public:
  // The type of no valid entry.
  static constexpr int kNoType = 6;
  // Control ids the grid registers its cell controls under.
  static constexpr int kEditFilterControl = 25511;  // "Edit filter control"
  static constexpr int kDropDownListControl = 52529;
  static constexpr int kIPMaskControl = 25503;  // "IP Edit Mask"
  static constexpr int kTypeHeadingId = 1556;   // "Type"

  struct AliasData {
    std::string alias;
    int type = kNoType;
    bool operator==(const AliasData&) const = default;
  };

  explicit CSecondaryAliasesGrid(QWidget* parent = nullptr);

  // The types (the first is that of new rows) and the alias column's heading; taken by the
  // initial update.
  void Configure(int count, const AliasTypeEntry* types, unsigned headingId);
  // Columns, headings, cell controls and the type choices; runs once.
  void InitialUpdate();

  // Appends a row; a type not in the table adds nothing (false).
  bool AddRow(const std::string& alias, int type, bool newRow);
  // Removes a data row and keeps its loaded entry among the deleted rows.
  bool DeleteRow(int row);
  void Clear();
  // The first later row with the same type name and alias (exact), or -1.
  int FindDuplicate(int row) const;

  int GetRowCount() const;  // data rows
  std::string GetAliasText(int row) const;
  std::string GetTypeText(int row) const;
  std::string GetTypeName(int type) const;
  int GetTypeByName(const std::string& name) const;
  bool HasType(int type) const;
  int FirstType() const { return m_types.empty() ? kNoType : m_types.front().type; }
  int TypeCount() const { return int(m_types.size()); }
  std::string Heading() const;
  const std::vector<AliasData>& LoadedRows() const { return m_rows; }
  const std::vector<AliasData>& DeletedRows() const { return m_deleted; }

  void SetCurrentCell(int row, int column);
  // The data row of the one selected row, or -1 when none or several are selected.
  int SelectedRow() const;
  void SetReadOnly(bool readOnly);
  bool IsReadOnly() const { return m_readOnly; }
  // Stores the cell being edited, if any; false when its control refuses the value (the
  // editor stays open).
  bool ValidateCurrentCell();
  // Opens the editor of a cell, as a double click does.
  void EditCell(int row, int column);
  // The editor open on a cell, or null.
  QWidget* OpenEditor() const;

  // Called after each change the user made in column 1 or 2.
  std::function<void()> onCellModified;

  QStandardItemModel* Model() const { return m_model; }

 private:
  class CCellDelegate;
  enum class CellKind { FilterEdit, DropDownList, IPMask };

  void ApplyRowStyle(int row);
  void SetColumnWidths();
  void OnItemChanged(int modelRow, int column);
  void resizeEvent(QResizeEvent* event) override;

  QStandardItemModel* m_model;
  CCellDelegate* m_delegate;
  std::vector<AliasTypeEntry> m_types;
  std::vector<std::string> m_typeNames;
  unsigned m_headingId = 0;
  bool m_initialised = false;
  bool m_readOnly = false;
  int m_filling = 0;
  std::map<int, CellKind> m_controls;
  std::vector<AliasData> m_rows;
  std::vector<AliasData> m_deleted;
};
