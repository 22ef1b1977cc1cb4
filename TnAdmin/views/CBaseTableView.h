#pragma once

// A grid of one table of one server: the records the server's CKernelData holds, shown and
// edited through the table's columns, with an append row, read-only below level 3, and the
// changes sent back as database messages (the view's table changes only when the server's
// message arrives). Views of one server and view name share one model, so a split pane
// shows the same edit; views of the same table on other servers share layout commands.

#include "CBaseGridView.h"
#include "TableColumns.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAdminDoc;
class CDatabaseMsg;
class CKernelData;
class CNodeSelection;
class CRecordTableModel;

class CBaseTableView : public CBaseGridView {
  Q_OBJECT

 public:
  static constexpr unsigned ID_DELETE_RECORDS = 32772;
  static constexpr unsigned ID_UNDO_RECORD = 32773;
  static constexpr unsigned ID_SERVER_DISCONNECT = 32789;
  static constexpr unsigned ID_SERVER_CONNECT = 32790;
  static constexpr unsigned ID_SERVER_REFRESH = 32791;
  static constexpr unsigned ID_SERVER_BACKUP = 33022;
  static constexpr unsigned ID_VIEW_EVENT_LOG = 32845;
  static constexpr unsigned ID_UPDATE_SOFTWARE = 33123;

  // What sends a change set (tests and the stand-in-less demo may replace it); by default
  // the server's SendDBMessage.
  using Sender = std::function<bool(CKernelData* server, CDatabaseMsg& changes, int16_t action,
                                    unsigned msgId, std::string* error)>;
  static void SetSender(Sender sender);

  explicit CBaseTableView(std::unique_ptr<ITableColumns> columns, QWidget* parent = nullptr);
  ~CBaseTableView() override;

  // The server shown (the frame's); set before the initial update.
  void SetServer(CKernelData* server) { m_server = server; }
  CKernelData* GetServer() const { return m_server; }
  const ITableColumns& Columns() const { return *m_columnsInUse; }
  CRecordTableModel* Model() const { return m_model.get(); }
  uint32_t LayoutId() const { return m_layoutId; }

  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, int hint, CObject* hintObject) override;
  intptr_t OnQueryCloseView() override;

  // --- CBaseGridView ---
  void GetLayoutViews(std::vector<CBaseGridView*>& views) override;
  void AssignLayoutId() override;
  int32_t GetLayoutVersion() const override { return Columns().LayoutVersion(); }
  std::unique_ptr<CGXSharedBrowseParam> CreateParam() override;

  bool IsReadOnly() const;
  // Rebuilds the rows (the table or the level changed).
  void ReloadRows();
  // Stores the pending record; on failure the text is shown and false returned.
  bool FlushRecord(bool showError = true);
  // Deletes the selected rows (32772); the question first when confirm is set.
  void DeleteSelectedRecords();
  void SetConfirmDeletions(bool confirm) { m_confirmDeletions = confirm; }
  // Selects the record with that key; -1 when none, 0 without a table, else 1.
  int SelectRecord(const uint8_t* key);
  // The title the print header carries: "%1 (%2)" with the server's name and address.
  std::string PrintTitle() const;
  // The title goes into the centre of the first header line, unrecorded.
  void PreparePrinting() override;
  // The bar under the grid: "Record n of m".
  QString RecordBarText() const;
  QString PaneRecordText(const CGridTableView& pane) const override;
  // Stores an edited text as a value edit (Undo in this view only).
  bool EditCell(const QModelIndex& index, const QString& text);

 protected:
  // The view's own columns until the initial update hands them to a new model (null after;
  // a view joining an open model's edit drops them).
  ITableColumns* OwnColumns() const { return m_columns.get(); }
  bool StoreCellText(const QModelIndex& index, const QString& text) override {
    return EditCell(index, text);
  }
  bool CanEditCells() const override { return !IsReadOnly(); }
  bool IsRecordRow(int row) const override;
  void OnPaneAdded(CGridTableView& pane) override;
  // Whether the document allows a server command for this view's server.
  virtual bool DocumentAllows(unsigned id) const;
  CNodeSelection ServerSelection() const;
  // A command that opens the server's settings sheet at a category and page, after the
  // pending sheet's changes; level 2 and up.
  void AddServerSettingsCommand(unsigned id, int category, const char* page);

 private:
  void OnCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
  void OnPaneRowChanged(CGridTableView& pane, const QModelIndex& current,
                        const QModelIndex& previous);
  void OnHeaderPressed(int section);
  void ForgetServer();
  void ServerCommand(unsigned id);
  CAdminDoc* AdminDocument() const;

  std::unique_ptr<ITableColumns> m_columns;  // until the model takes them
  const ITableColumns* m_columnsInUse;
  CKernelData* m_server = nullptr;
  std::shared_ptr<CRecordTableModel> m_model;
  std::shared_ptr<CRecordTableModel> m_retiredModel;  // unshown; keeps Columns() alive
  uint32_t m_layoutId = 0;
  bool m_confirmDeletions = true;
  bool m_restoringRow = false;
  std::vector<int> m_rowsToRedraw;
};
