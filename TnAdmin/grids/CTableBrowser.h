#pragma once

// The record browser behind a table view: grid rows mapped to records of one server table
// (records a view does not show are left out), an optional append row, and the edit session
// (none, editing, adding) with the pending texts of the edited row. The session is stored as
// one change set (DB_ADDNEW / DB_UPDATE) when the record is flushed; deletions send one
// DB_DELETE for all selected records. The server's copy of the table changes only when its
// database message arrives. No widgets: the views and the table model sit on top of it.

#include "TableColumns.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class CBaseData;
class CDatabaseMsg;
class CKernelData;

class CTableBrowser {
 public:
  enum class EditMode { kNone, kEditing, kAdding };

  // What the browser needs of its server; every member may be left empty (no table,
  // read-only, every send failing).
  struct Host {
    std::function<CBaseData*()> table;
    std::function<bool()> readOnly;
    // Sends a change set and waits for the answer (CKernelData::SendDBMessage).
    std::function<bool(CDatabaseMsg&, int16_t action, unsigned msgId, std::string* error)> send;
    CKernelData* server = nullptr;
  };

  CTableBrowser(const ITableColumns& columns, Host host);

  const ITableColumns& Columns() const { return m_columns; }
  CBaseData* Table() const;
  bool IsReadOnly() const;

  // Rebuilds the row order from the table. Read-only: a pending edit is dropped.
  void Reload();
  int RowCount() const { return int(m_rows.size()) + (HasAppendRow() ? 1 : 0); }
  int RecordRowCount() const { return int(m_rows.size()); }
  bool HasAppendRow() const;
  bool IsAppendRow(int row) const { return HasAppendRow() && row == int(m_rows.size()); }
  // The record index of a grid row (0-based), -1 for the append row or out of range.
  int RecordOfRow(int row) const;
  int RowOfRecord(int record) const;
  const std::vector<int>& RowOrder() const { return m_rows; }

  bool CanUpdate() const;
  bool CanAppend() const;
  bool CanDelete() const;

  // What a cell shows: the pending text for the edited row, else the record's text (the
  // new-record text in the append row).
  std::string CellText(int row, int field) const;
  // The text without the pending one.
  std::string StoredText(int row, int field) const;
  GridCellStyle CellStyle(int row, int field) const;
  // Heading of the column that shows a field (set by the view from its layout).
  void SetHeadings(std::vector<std::string> headings) { m_headings = std::move(headings); }
  std::string Heading(int field) const;

  // --- Edit session ---
  EditMode Mode() const { return m_mode; }
  bool IsEditing() const { return m_mode != EditMode::kNone; }
  int EditRow() const { return m_editRow; }
  // Keeps a typed text for the row's field, starting a session on the row. Refused (false)
  // when the view cannot update, the row is not editable or another row is in edit.
  bool SetPendingText(int row, int field, const std::string& text);
  std::optional<std::string> PendingText(int field) const;
  // Puts a field's pending text back as it was (none: the cell shows its record again); the
  // session ends when no pending text is left. False when the row is not in edit.
  bool RestorePendingText(int row, int field, const std::optional<std::string>& text);
  // Drops the session (Undo Record).
  void CancelEdit();
  // Stores the session; false with the text to show when it cannot be stored (the record
  // stays in edit). No session: true.
  bool FlushRecord(std::string& error);
  // Sends one deletion of the records of these grid rows (the append row and rows out of
  // range are skipped); an edit of one of them is cancelled first. False with the text to
  // show. No records: true, nothing sent.
  bool DeleteRows(const std::vector<int>& rows, std::string& error);

 private:
  class RowTexts;
  bool CanEditRow(int row) const;

  const ITableColumns& m_columns;
  Host m_host;
  std::vector<int> m_rows;
  std::vector<std::string> m_headings;
  EditMode m_mode = EditMode::kNone;
  int m_editRow = -1;
  int m_editRecord = -1;
  std::vector<uint8_t> m_editKey;  // the edited record's key, to find it after a reload
  std::map<int, std::string> m_pending;
};
