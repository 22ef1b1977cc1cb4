/*
 * Shows one table of a server's records in a grid and keeps it in step with the server.
 * OnInitialUpdate finds the layout and the record model; views of the same server and view name
 * share both, so they also share one pending record edit. Typed texts go through EditCell into the
 * model as undoable steps, and FlushRecord stores the record when its row, or the view, is left.
 * Document hints drive reloads and redraws, and ForgetServer cuts every tie before the server is
 * deleted. After that m_model and m_server are null, which the other methods test for.
 */
#include "CBaseTableView.h"

#include "CAdminDoc.h"
#include "CBaseChildFrame.h"
#include "CGXSharedBrowseParam.h"
#include "CGridItemDelegate.h"
#include "CKernelData.h"
#include "CNodeSelection.h"
#include "CRecordTableModel.h"
#include "DocumentHints.h"
#include "GridLayoutResources.h"
#include "SelectionRules.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "util/ItemTypes.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QUndoCommand>

#include <algorithm>
#include <map>
#include <set>

namespace {

constexpr unsigned kCloseQuestionId = 1016;
constexpr unsigned kRecordBarId = 51031;

// Every open table view, in the order they were made (the document's view order).
std::vector<CBaseTableView*>& OpenViews() {
  // The list does not own the views; the constructor adds each one and the destructor takes it
  // out.
  static std::vector<CBaseTableView*> views;
  return views;
}

// Servers in order of first appearance; never shrinks, so an index lasts.
int ServerIndex(const CKernelData* server) {
  // The pointers are only compared, never followed, so entries of deleted servers may stay. A null
  // server gets an index of its own.
  static std::vector<const CKernelData*> servers;
  auto it = std::find(servers.begin(), servers.end(), server);
  if (it != servers.end()) return int(it - servers.begin());
  servers.push_back(server);
  return int(servers.size()) - 1;
}

// One model per server and view name while a view shows it.
std::map<std::pair<CKernelData*, std::string>, std::weak_ptr<CRecordTableModel>>& Models() {
  // Weak pointers keep no model alive: once its last holder is gone, lock() gives null and
  // OnInitialUpdate puts a new model in the entry.
  static std::map<std::pair<CKernelData*, std::string>, std::weak_ptr<CRecordTableModel>> models;
  return models;
}

// The hook is read at each send, so a sender set later also serves models already made. While it
// is empty, changes go to the server's SendDBMessage.
CBaseTableView::Sender& SenderHook() {
  static CBaseTableView::Sender sender;
  return sender;
}

// A typed text: Undo puts back what the cell's pending text was.
class CValueEditCommand : public QUndoCommand {
 public:
  // The command shares ownership of the model, so a step on the stack can still reach it when
  // other views have closed.
  CValueEditCommand(std::shared_ptr<CRecordTableModel> model, int row, int field,
                    std::optional<QString> before, QString after)
      : QUndoCommand(QObject::tr("Typing")),
        m_model(std::move(model)),
        m_row(row),
        m_field(field),
        m_before(std::move(before)),
        m_after(std::move(after)) {}
  void redo() override {
    // The first redo ran before the push, to learn whether the model took the text.
    if (std::exchange(m_pushing, false)) return;
    m_ok = m_model->setData(m_model->index(m_row, m_field), m_after, Qt::EditRole);
  }
  // Called once before the push, so that a refused text never reaches the stack. QUndoStack::push
  // calls redo() at once; m_pushing makes that one call do nothing, and later redos store the text
  // again.
  void Apply() {
    m_ok = m_model->setData(m_model->index(m_row, m_field), m_after, Qt::EditRole);
    m_pushing = true;
  }
  void undo() override {
    // An empty m_before means that the cell had no pending text before this step.
    if (m_ok) m_model->RestorePending(m_row, m_field, m_before);
  }
  bool Ok() const { return m_ok; }

 private:
  std::shared_ptr<CRecordTableModel> m_model;
  int m_row;
  int m_field;
  std::optional<QString> m_before;
  QString m_after;
  bool m_ok = false;
  bool m_pushing = false;
};

}  // namespace

void CBaseTableView::SetSender(Sender sender) { SenderHook() = std::move(sender); }

// The view owns the columns until OnInitialUpdate hands them to a new model; m_columnsInUse points
// to the set that counts at the moment.
CBaseTableView::CBaseTableView(std::unique_ptr<ITableColumns> columns, QWidget* parent)
    : CBaseGridView(parent), m_columns(std::move(columns)), m_columnsInUse(m_columns.get()) {
  OpenViews().push_back(this);
  connect(Grid().horizontalHeader(), &QHeaderView::sectionPressed, this,
          &CBaseTableView::OnHeaderPressed);

  OnCommand(ID_DELETE_RECORDS, [this] { DeleteSelectedRecords(); });
  OnUpdateCommand(ID_DELETE_RECORDS, [this](CCmdUI& ui) {
    // A view whose deletions are always offered keeps the command on; the others need rows.
    const bool always = Columns().Delete() == ITableColumns::DeleteRule::kAlways;
    // m_model is null before OnInitialUpdate and after ForgetServer, so it is tested before
    // anything is asked of it or of the selection.
    ui.Enable(m_model && m_model->Browser().CanDelete() &&
              (always || Grid().selectionModel()->hasSelection()));
  });
  OnCommand(ID_UNDO_RECORD, [this] {
    if (m_model) m_model->CancelEdit();
  });
  OnUpdateCommand(ID_UNDO_RECORD,
                  [this](CCmdUI& ui) { ui.Enable(m_model && m_model->IsEditing()); });
  for (unsigned id : {ID_SERVER_CONNECT, ID_SERVER_DISCONNECT, ID_SERVER_REFRESH}) {
    OnCommand(id, [this, id] { ServerCommand(id); });
    OnUpdateCommand(id, [this, id](CCmdUI& ui) {
      const bool editing = m_model && m_model->IsEditing();
      // While a record is being edited, only Connect can stay available.
      if (id != ID_SERVER_CONNECT && editing) {
        ui.Enable(false);
        return;
      }
      ui.Enable(m_server && DocumentAllows(id));
    });
  }
  // The other table windows of this server.
  const std::pair<unsigned, const char*> views[] = {
      {32844, "Login Status"},    {32845, "System Logging"}, {33069, "LDAP Servers"},
      {33070, "Parapet Servers"}, {33126, "Mitel PBX"},      {33148, "Sonora"}};
  for (const auto& [id, name] : views) {
    // The handlers outlive this local table, so each holds its own copy of the name.
    const std::string viewName = name;
    OnCommand(id, [this, viewName] {
      if (CAdminDoc* doc = AdminDocument()) doc->OpenServerView(m_server, viewName);
    });
    // These two windows have a rule that also looks at the document's list of servers.
    const bool pbx = id == 33126 || id == 33148;
    OnUpdateCommand(id, [this, pbx](CCmdUI& ui) {
      CAdminDoc* doc = AdminDocument();
      ui.Enable(doc && (pbx ? CanOpenMitelPBXView(ServerSelection(), doc->GetServers())
                            : CanOpenServerTableView(ServerSelection())));
    });
  }
  // The software update of this server, through the document.
  OnCommand(ID_UPDATE_SOFTWARE, [this] {
    if (CAdminDoc* doc = AdminDocument()) doc->RunSoftwareUpdateWizard(ServerSelection());
  });
  OnUpdateCommand(ID_UPDATE_SOFTWARE, [this](CCmdUI& ui) {
    ui.Enable(AdminDocument() && CanRunSoftwareUpdateWizard(ServerSelection()));
  });
  OnCommand(ID_SERVER_BACKUP, [] {});
  OnUpdateCommand(ID_SERVER_BACKUP, [](CCmdUI& ui) { ui.Enable(false); });
}

CBaseTableView::~CBaseTableView() {
  auto& views = OpenViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  // The members of this class, with their hold on the model, are destroyed before the base that
  // owns the grid and the undo stack, so both let go of the model here.
  UndoStack().clear();
  Grid().setModel(nullptr);
}

// Null without a document or with one of another kind; callers must test it.
CAdminDoc* CBaseTableView::AdminDocument() const { return dynamic_cast<CAdminDoc*>(GetDocument()); }

bool CBaseTableView::IsRecordRow(int row) const {
  return m_model && row >= 0 && row < m_model->Browser().RecordRowCount();
}

// Without a server the view is read-only. The model applies the same test through host.readOnly in
// OnInitialUpdate, so the two levels must agree.
bool CBaseTableView::IsReadOnly() const { return !m_server || m_server->GetAdminLevel() < 3; }

void CBaseTableView::AssignLayoutId() {
  // The server goes into the high 16 bits and the layout resource into the low ones: server 2 with
  // resource 150 gives 2 * 65536 + 150 = 131222. The resource id must therefore stay below 65536.
  m_layoutId = uint32_t(ServerIndex(m_server)) * 65536u + uint32_t(Columns().LayoutResource());
}

void CBaseTableView::GetLayoutViews(std::vector<CBaseGridView*>& views) {
  std::set<uint32_t> seen;
  for (CBaseTableView* view : OpenViews()) {
    if (view->GetDocument() != GetDocument()) continue;
    if (view != this && !view->Param()) continue;  // no layout of its own (server gone)
    // Only the resource half is compared, so views of the same kind on other servers match too:
    // 131222 and 150 both leave 150.
    if ((view->m_layoutId & 0xFFFF) != (m_layoutId & 0xFFFF)) continue;
    // One view is taken per id, so that a relative change such as a zoom step is not applied twice
    // to a layout that views of one server share.
    if (!seen.insert(view->m_layoutId).second) continue;
    views.push_back(view);
  }
}

std::unique_ptr<CGXSharedBrowseParam> CBaseTableView::CreateParam() {
  auto param = std::make_unique<CGXSharedBrowseParam>(GetLayoutVersion());
  LoadGridLayoutResource(Columns().LayoutResource(), param->Layout());
  return param;
}

void CBaseTableView::OnInitialUpdate() {
  AssignLayoutId();
  const std::string name = Columns().ViewName();
  // The shared layout: the server's, another server's copy, or a fresh one.
  CGXSharedBrowseParam* param = nullptr;
  if (m_server) {
    CObject* found = nullptr;
    if (CAdminDoc* doc = AdminDocument())
      found = doc->FindGridLayout(m_server, name);
    else if (auto it = m_server->GridLayouts().find(name); it != m_server->GridLayouts().end())
      found = it->second.get();
    // Null when nothing was found or the object is of another type; both lead to a fresh layout.
    param = dynamic_cast<CGXSharedBrowseParam*>(found);
    if (param) {
      CheckParamVersion(*param, -1);
    } else {
      auto fresh = CreateParam();
      // The pointer stays valid after the move, which passes on ownership but leaves the object
      // where it is. The server owns the layout from then on.
      param = fresh.get();
      m_server->GridLayouts()[name] = std::move(fresh);
    }
  }

  // The model of this server and view name, shared with a view already showing it.
  auto& models = Models();
  const auto key = std::make_pair(m_server, name);
  m_model = models[key].lock();
  if (!m_model) {
    // The callbacks capture the server and the table id, not this view, because the model may be
    // shared and outlive the view that made it. The table is looked up at each call, so no pointer
    // to it is kept.
    CTableBrowser::Host host;
    CKernelData* server = m_server;
    const int16_t tableId = Columns().TableId();
    host.server = server;
    host.table = [server, tableId]() -> CBaseData* {
      return server ? server->GetTable(tableId) : nullptr;
    };
    host.readOnly = [server] { return !server || server->GetAdminLevel() < 3; };
    host.send = [server](CDatabaseMsg& changes, int16_t action, unsigned msgId,
                         std::string* error) {
      if (SenderHook()) return SenderHook()(server, changes, action, msgId, error);
      return server && server->SendDBMessage(changes, action, msgId, error);
    };
    // This empties m_columns. When a model was found instead, the view's own columns stay with it
    // unused.
    m_model = std::make_shared<CRecordTableModel>(std::move(m_columns), std::move(host));
    models[key] = m_model;
  }
  // From here on Columns() must read the model's set, as the view's own may just have been moved
  // away.
  m_columnsInUse = &m_model->Columns();
  m_model->SetLayout(param);
  AttachParam(param);
  SetModel(m_model.get());
  // The selection model comes with the model, so this connection has to follow SetModel.
  connect(Grid().selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          &CBaseTableView::OnCurrentRowChanged);
  ReloadRows();
  UpdateRecordBars();
}

void CBaseTableView::ForgetServer() {
  // The server and the layout it owns are deleted right after this hint, while the frame
  // closes only later: nothing of theirs may be reached any more.
  UndoStack().clear();
  SetModel(nullptr);
  AttachParam(nullptr);
  auto& models = Models();
  // The key needs m_server and the columns, so the entry goes before either is given up. The
  // comparison spares an entry that already belongs to another model.
  if (auto it = models.find({m_server, Columns().ViewName()}); it != models.end())
    if (it->second.lock() == m_model) models.erase(it);
  // The columns stay with the unused model.
  m_retiredModel = std::move(m_model);
  m_server = nullptr;
  UpdateRecordBars();
}

void CBaseTableView::ReloadRows() {
  if (!m_model) return;
  m_model->Reload();
  // When the admin level no longer allows edits, the steps kept for Undo could only try to change
  // records, so they are dropped.
  if (IsReadOnly()) UndoStack().clear();
  ApplyLayout();
}

void CBaseTableView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
  CBaseGridView::OnUpdate(sender, hint, hintObject);
  // Hints about other servers are passed over, as are all hints once the server has been
  // forgotten.
  if (!m_server || hintObject != m_server || !m_model) return;
  CDatabaseMsg& last = m_server->GetLastMessage();
  const int16_t tableId = Columns().TableId();
  switch (hint) {
    case HINT_SERVER_REMOVED:
      ForgetServer();
      break;
    case HINT_SERVER_DISCONNECTED:
    case HINT_SERVER_RELOAD:
      ReloadRows();
      break;
    case HINT_DB_BEFORE: {
      CBaseData* received = last.FindTableById(tableId);
      CBaseData* table = m_server->GetTable(tableId);
      if (!received || !table || last.GetAction() != DB_UPDATE) break;
      // Finds the rows of the updated records by key and keeps them until HINT_DB_AFTER. A record
      // that is not in the table, or has no row in this view, is left out.
      for (int i = 0; i < received->GetRecordCount(); ++i) {
        const int record = table->FindIndexByKey(received->GetKey(i));
        const int row = record >= 0 ? m_model->Browser().RowOfRecord(record) : -1;
        if (row >= 0) m_rowsToRedraw.push_back(row);
      }
      break;
    }
    case HINT_DB_AFTER: {
      // The message may have changed the admin's rights, and ReloadRows asks IsReadOnly again, so
      // this happens even when the view's table is not in the message.
      if (m_server->FindAdminInLastMessage()) ReloadRows();
      if (!last.FindTableById(tableId)) break;
      // An update redraws only the rows noted before it, and the exchange empties the list for the
      // next message. Other actions can change the number of rows, so they reload everything.
      if (last.GetAction() == DB_UPDATE)
        m_model->RefreshRows(std::exchange(m_rowsToRedraw, {}));
      else
        ReloadRows();
      break;
    }
    default:
      break;
  }
}

bool CBaseTableView::EditCell(const QModelIndex& index, const QString& text) {
  if (!m_model || !index.isValid()) return false;
  // Must be read before Apply replaces it. Typing A and then AB into a cell without pending text
  // records nothing and then A, so two Undos lead from AB to A and back to no pending text.
  std::optional<QString> before;
  if (m_model->Browser().IsEditing() && m_model->Browser().EditRow() == index.row())
    if (auto pending = m_model->Browser().PendingText(index.column()))
      before = QString::fromStdString(*pending);
  auto* command = new CValueEditCommand(m_model, index.row(), index.column(), before, text);
  command->Apply();
  // The stack takes ownership only at the push, so a refused command is deleted here and leaves no
  // step behind.
  if (!command->Ok()) {
    delete command;
    return false;
  }
  UndoStack().push(command);
  return true;
}

// True means that no edit stands in the way, also when there was none; false means that the record
// is still in edit.
bool CBaseTableView::FlushRecord(bool showError) {
  if (!m_model || !m_model->IsEditing()) return true;
  QString error;
  if (m_model->FlushRecord(error)) return true;
  if (showError && !error.isEmpty()) ShowMessageBox(error.toStdString(), MB_OK | MB_ICONWARNING);
  return false;
}

void CBaseTableView::OnCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous) {
  OnPaneRowChanged(Grid(), current, previous);
}

void CBaseTableView::OnPaneRowChanged(CGridTableView& pane, const QModelIndex& current,
                                      const QModelIndex& previous) {
  if (m_restoringRow || !m_model || !m_model->IsEditing()) return;
  const int editRow = m_model->Browser().EditRow();
  // Only leaving the edited row counts: with row 4 in edit, a move from 4 to 5 stores it, while
  // moves from 5 to 6 or within row 4 do nothing.
  if (previous.row() != editRow || current.row() == editRow) return;
  if (FlushRecord()) return;
  // The record stays in edit: back to it.
  m_restoringRow = true;
  pane.setCurrentIndex(m_model->index(editRow, qMax(0, previous.column())));
  m_restoringRow = false;
}

void CBaseTableView::OnPaneAdded(CGridTableView& pane) {
  // The panes share one edit: leaving its row in either stores it.
  connect(pane.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this, &pane](const QModelIndex& current, const QModelIndex& previous) {
            OnPaneRowChanged(pane, current, previous);
          });
}

QString CBaseTableView::RecordBarText() const {
  return PaneRecordText(const_cast<CBaseTableView*>(this)->Grid());
}

QString CBaseTableView::PaneRecordText(const CGridTableView& pane) const {
  const int records = m_model ? m_model->Browser().RecordRowCount() : 0;
  const QModelIndex current = pane.currentIndex();
  // Rows count from 1 in the bar, and 0 stands for no current cell. On the append row the number
  // is capped below: with 10 records, row index 10 gives 11 and shows as 10.
  const int row = current.isValid() ? current.row() + 1 : 0;
  return QString::fromStdString(
      FormatResString(kRecordBarId, {std::to_string(qMin(row, records)), std::to_string(records)}));
}

void CBaseTableView::OnHeaderPressed(int /*section*/) {
  const CGXSharedBrowseParam* param = Param();
  // The layout can switch this off; without a layout the press stores the record.
  if (param && !param->Layout().properties.headerClickFlushes) return;
  FlushRecord();
}

// Returns 0 to let the view close and 1 to keep it open. A record that cannot be stored does not
// block closing by itself: only the answer No does.
intptr_t CBaseTableView::OnQueryCloseView() {
  if (!m_model || !m_model->IsEditing()) return 0;
  QString error;
  if (m_model->FlushRecord(error)) return 0;
  // The window comes to the front first, so that the messages appear over the record they are
  // about.
  if (CBaseChildFrame* frame = ParentChildFrame()) {
    if (auto* area = frame->mdiArea()) area->setActiveSubWindow(frame);
  }
  if (!error.isEmpty()) ShowMessageBox(error.toStdString(), MB_OK | MB_ICONWARNING);
  return ShowMessageBox(LoadResString(kCloseQuestionId), MB_YESNO | MB_ICONQUESTION) == IDNO ? 1
                                                                                             : 0;
}

void CBaseTableView::DeleteSelectedRecords() {
  if (!m_model || !m_model->Browser().Table()) return;
  if (!m_model->Browser().CanDelete()) {
    UserInteraction().Beep(MB_ICONWARNING);
    return;
  }
  // The selection lists cells, so a row selected across five columns comes up five times and is
  // taken once.
  std::vector<int> rows;
  for (const QModelIndex& index : Grid().selectionModel()->selectedIndexes())
    if (std::find(rows.begin(), rows.end(), index.row()) == rows.end()) rows.push_back(index.row());
  if (rows.empty() && Grid().currentIndex().isValid()) rows.push_back(Grid().currentIndex().row());
  if (rows.empty()) return;
  // Switching the question off holds for one deletion: the exchange turns it on again for the
  // next.
  const bool confirm = std::exchange(m_confirmDeletions, true);
  if (confirm && ShowMessageBox(LoadResString(Columns().DeletionQuestion()),
                                MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // A pending edit of another record is stored first; one of the deleted records is dropped.
  if (m_model->IsEditing() &&
      std::find(rows.begin(), rows.end(), m_model->Browser().EditRow()) == rows.end() &&
      !FlushRecord())
    return;
  QString error;
  // A failure without an error text shows no message.
  if (!m_model->DeleteRows(rows, error) && !error.isEmpty())
    ShowMessageBox(error.toStdString(), MB_OK | MB_ICONWARNING);
}

// Returns 1 when the record was selected, -1 when the key is unknown or its record has no row
// here, and 0 when there is no table to look in.
int CBaseTableView::SelectRecord(const uint8_t* key) {
  if (!m_model || !m_model->Browser().Table()) return 0;
  const int record = m_model->Browser().Table()->FindIndexByKey(key);
  const int row = record >= 0 ? m_model->Browser().RowOfRecord(record) : -1;
  if (row < 0) return -1;
  Grid().scrollTo(m_model->index(row, 0));
  Grid().selectRow(row);
  return 1;
}

std::string CBaseTableView::PrintTitle() const {
  if (!m_server) return {};
  // Without a connection the title is made with an empty address.
  const std::string address =
      m_server->GetConnection() ? m_server->GetConnection()->GetServerAddress() : std::string();
  return FormatResString(Columns().TitleId(), {m_server->GetSysName(), address});
}

void CBaseTableView::PreparePrinting() {
  // The title goes into the layout itself, replacing what this header field held.
  if (CGXSharedBrowseParam* param = Param()) param->Layout().properties.header[0][1] = PrintTitle();
}

CNodeSelection CBaseTableView::ServerSelection() const {
  CNodeSelection selection;
  if (m_server) selection.Add(ITEM_SERVER, "", m_server);
  return selection;
}

// The handler keeps the page pointer, not a copy of the text, so the text must outlive the view,
// as a string literal does.
void CBaseTableView::AddServerSettingsCommand(unsigned id, int category, const char* page) {
  OnCommand(id, [this, category, page] {
    CAdminDoc* doc = AdminDocument();
    // The sheet stays closed when the document does not get past the changes pending in the
    // current one.
    if (!doc || !m_server || !doc->ConfirmPendingSheetChanges()) return;
    doc->ShowPropertySheet(ServerSelection(), true, category, page, false);
  });
  // Level 2 is enough here, while editing records takes level 3.
  OnUpdateCommand(id,
                  [this](CCmdUI& ui) { ui.Enable(m_server && m_server->GetAdminLevel() >= 2); });
}

// Answers only for the three server commands; for any other id, or without a document, the command
// stays off.
bool CBaseTableView::DocumentAllows(unsigned id) const {
  CAdminDoc* doc = AdminDocument();
  if (!doc) return false;
  const CNodeSelection selection = ServerSelection();
  switch (id) {
    case ID_SERVER_CONNECT:
      return doc->CanConnectServers(selection);
    case ID_SERVER_DISCONNECT:
      return doc->CanDisconnectServers(selection);
    case ID_SERVER_REFRESH:
      return doc->CanRefreshServers(selection);
    default:
      return false;
  }
}

void CBaseTableView::ServerCommand(unsigned id) {
  CAdminDoc* doc = AdminDocument();
  if (!doc || !m_server) return;
  const CNodeSelection selection = ServerSelection();
  if (id == ID_SERVER_CONNECT)
    doc->ConnectServers(selection);
  else if (id == ID_SERVER_DISCONNECT)
    doc->DisconnectServers(selection);
  else if (id == ID_SERVER_REFRESH)
    doc->RefreshServers(selection);
}
