/*
 * Asks a server for its event log one page at a time and tracks where the shown page stands.
 * SendQuery builds a request from the current filter and m_paging; the answer comes back later
 * through OnUpdate, which hands the rows' marks to m_paging for the next request. Filter, refresh
 * and paging commands all end in SendQuery and need an administrator level above 1. m_querySent
 * records that the first query has gone out, so that OnUpdate can send it once the administrator's
 * record arrives.
 */
#include "CSystemLoggingView.h"

#include "CAdminDoc.h"
#include "CKernelData.h"
#include "CRecordTableModel.h"
#include "CSystemLoggingFilterDlg.h"
#include "CSystemLoggingParam.h"
#include "DocumentHints.h"
#include "GridLayoutResources.h"
#include "SystemLoggingColumns.h"
#include "WindowMessageEvent.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "link/CServerConnection.h"

#include <QApplication>

namespace {

// Shared by all views. An empty function means that SendQuery uses the server's connection.
CSystemLoggingView::QuerySender& QuerySenderSlot() {
  static CSystemLoggingView::QuerySender sender;
  return sender;
}

CSystemLoggingView::FilterDialog& FilterDialogSlot() {
  static CSystemLoggingView::FilterDialog dialog;
  return dialog;
}

}  // namespace

void CSystemLoggingView::SetQuerySender(QuerySender sender) {
  QuerySenderSlot() = std::move(sender);
}

void CSystemLoggingView::SetFilterDialog(FilterDialog dialog) {
  FilterDialogSlot() = std::move(dialog);
}

CSystemLoggingView::CSystemLoggingView(QWidget* parent)
    : CBaseTableView(std::make_unique<CSystemLoggingColumns>(), parent) {
  setProperty("helpId", Columns().HelpId());
  OnCommand(ID_FILTER, [this] {
    CTraceLogFilterArr* filters = Filters();
    if (!filters || !CanFilter()) return;
    // An edit in progress is stored first; one that cannot be is undone and no dialog shown.
    if (!FlushRecord()) {
      if (Model()) Model()->CancelEdit();
      return;
    }
    // The dialog works on copies, so Cancel leaves the server's filters untouched.
    CTraceLogFilterArr edited(*filters);
    const FilterDialog& dialog = FilterDialogSlot();
    if (dialog) {
      if (!dialog(this, edited)) return;
    } else {
      CSystemLoggingFilterDlg filterDialog(*filters, this);
      if (filterDialog.exec() != QDialog::Accepted) return;
      edited = filterDialog.Filters();
    }
    // The chosen scheme is carried across the assignment by name and selected again in the live
    // array.
    const std::string current = edited.GetCurrentFilterName();
    *filters = edited;
    filters->SelectFilter(current);
    if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument())) doc->SetModifiedFlag();
    // The frame refills its box from the new filters before the query goes out.
    emit FiltersChanged();
    Refresh();
  });
  OnUpdateCommand(ID_FILTER, [this](CCmdUI& ui) {
    ui.Enable(CanFilter());
    // Sent without the filters, so at level 2 it only enables the box, while at level 1 it
    // disables and empties it.
    SendFilterBoxState(CanFilter(), false);
  });
  OnCommand(ID_REFRESH_VIEW, [this] { Refresh(); });
  OnUpdateCommand(ID_REFRESH_VIEW, [this](CCmdUI& ui) { ui.Enable(CanFilter()); });
  OnCommand(ID_NEXT_EVENTS, [this] {
    if (!CanShowNext()) return;
    // Only the direction changes. The paging is not reset as in Refresh, so the query is built
    // from the page now held.
    m_paging.newestFirst = false;
    SendQuery();
  });
  OnUpdateCommand(ID_NEXT_EVENTS, [this](CCmdUI& ui) { ui.Enable(CanShowNext()); });
  OnCommand(ID_PRIOR_EVENTS, [this] {
    if (!CanShowPrior()) return;
    m_paging.newestFirst = true;
    SendQuery();
  });
  OnUpdateCommand(ID_PRIOR_EVENTS, [this](CCmdUI& ui) { ui.Enable(CanShowPrior()); });
  AddServerSettingsCommand(ID_LOGGING_SETTINGS, 18, "CSystemLoggingPage");
}

std::unique_ptr<CGXSharedBrowseParam> CSystemLoggingView::CreateParam() {
  auto param = std::make_unique<CSystemLoggingParam>(GetLayoutVersion());
  LoadGridLayoutResource(Columns().LayoutResource(), param->Layout());
  return param;
}

// Returns a pointer into the live parameters, so changes through it take effect directly. A view
// without parameters of its own falls back to those the document holds for the server.
CTraceLogFilterArr* CSystemLoggingView::Filters() const {
  auto* param = dynamic_cast<CSystemLoggingParam*>(Param());
  if (!param && GetServer())
    param = CSystemLoggingParam::ForServer(dynamic_cast<CAdminDoc*>(GetDocument()), GetServer());
  return param ? &param->TraceLogFilters() : nullptr;
}

void CSystemLoggingView::OnInitialUpdate() {
  CBaseTableView::OnInitialUpdate();
  if (CGXSharedBrowseParam* param = Param()) {
    // The severity styles have to be in the layout before ApplyLayout puts it to use.
    CSystemLoggingColumns::EnsureSeverityStyles(param->Layout());
    ApplyLayout();
  }
  // Does nothing while the level is still 1 or lower; m_querySent then stays false and OnUpdate
  // sends the query later.
  SendQuery();
}

bool CSystemLoggingView::CanFilter() const {
  return GetServer() && GetServer()->GetAdminLevel() > 1;
}

bool CSystemLoggingView::CanShowNext() const { return CanFilter() && m_paging.CanShowNext(); }

// Compares the rows now in the grid with the current filter's record count, so the answer can
// change when either does.
bool CSystemLoggingView::CanShowPrior() const {
  CTraceLogFilterArr* filters = Filters();
  const CTraceLogFilter* filter = filters ? filters->GetCurrentFilter() : nullptr;
  if (!CanFilter() || !filter) return false;
  const int rows = Model() ? Model()->Browser().RecordRowCount() : 0;
  return m_paging.CanShowPrior(rows, filter->m_recordCount);
}

std::string CSystemLoggingView::BuildQuery() const {
  CTraceLogFilterArr* filters = Filters();
  // The time is read at each build, so a query sent later is built with a later time even if the
  // filter is the same.
  return BuildTraceLogQuery(filters ? filters->GetCurrentFilter() : nullptr, m_paging,
                            std::time(nullptr));
}

void CSystemLoggingView::SendQuery() {
  CKernelData* server = GetServer();
  if (!server || server->GetAdminLevel() <= 1) return;
  // The first page refills the frame's filter box.
  if (!m_paging.HasPage()) SendFilterBoxState(true, true);
  const std::string query = BuildQuery();
  if (!query.empty()) {
    std::vector<uint8_t> request = BuildTraceLogRequest(server->GetSessionCode(), query);
    if (const QuerySender& sender = QuerySenderSlot())
      sender(server, request);
    else if (CServerConnection* connection = server->GetConnection())
      connection->SendNoWait(request.data());
  }
  // Set even when the query was empty and nothing went out, which keeps OnUpdate from trying again
  // at each administrator message.
  m_querySent = true;
}

void CSystemLoggingView::Refresh() {
  if (!CanFilter()) return;
  // Has to come before SendQuery, or the query would continue from the old page instead of
  // starting afresh.
  ResetPaging();
  SendQuery();
}

void CSystemLoggingView::SendFilterBoxState(bool enable, bool withFilters) {
  // The message goes to the enclosing MDI window, however many widgets lie between. A view outside
  // such a window sends nothing.
  QWidget* frame = parentWidget();
  while (frame && !frame->inherits("QMdiSubWindow")) frame = frame->parentWidget();
  if (!frame) return;
  SendWindowMessage(frame, WM_FILTER_BOX, enable ? 1 : 0,
                    withFilters ? reinterpret_cast<intptr_t>(Filters()) : 0);
}

void CSystemLoggingView::TakePage() {
  CBaseData* table = GetServer() ? GetServer()->GetTable(kTraceLogTableId) : nullptr;
  std::vector<TraceLogMark> rows;
  if (table)
    for (int i = 0; i < table->GetRecordCount(); ++i)
      rows.push_back(CSystemLoggingColumns::RowMark(*table, table->GetRecord(i)));
  // The marks keep the table's row order. An answer without records is passed on as an empty page.
  m_paging.TakePage(rows);
}

void CSystemLoggingView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
  CKernelData* server = GetServer();
  if (server && hintObject == server) {
    switch (hint) {
      case HINT_SERVER_DISCONNECTED:
      case HINT_SERVER_RELOAD:
        // Lets the next administrator record start a fresh first query after a reconnect or
        // reload.
        m_querySent = false;
        break;
      case HINT_DB_AFTER: {
        CDatabaseMsg& last = server->GetLastMessage();
        // A page: an answer that replaces the table; an update of a row is no new page.
        if (last.FindTableById(kTraceLogTableId) && last.GetAction() == DB_REFRESH) {
          if (!server->GetTable(kTraceLogTableId)) return;
          TakePage();
        }
        // The administrator's record may arrive after OnInitialUpdate, which could not query
        // without a level. The flag limits this to one query per connection or reload, so later
        // changes to the record do not throw the user back to the first page.
        if (server->FindAdminInLastMessage() && !m_querySent) {
          ResetPaging();
          SendQuery();
        }
        break;
      }
      default:
        break;
    }
  }
  // The base class sees the hint last, when m_paging already describes the new page.
  CBaseTableView::OnUpdate(sender, hint, hintObject);
}
