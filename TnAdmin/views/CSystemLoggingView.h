#pragma once

// The event log of one server: one page of events at a time, asked of the server with the
// current filter's query and paged forwards and backwards in time; rows in their severity's
// style; "Handled" ticked by a level-3 administrator goes back as an update.

#include "CBaseTableView.h"
#include "TraceLogQuery.h"
#include "WindowMessages.h"

#include <functional>
#include <vector>

class CTraceLogFilterArr;

class CSystemLoggingView : public CBaseTableView {
  Q_OBJECT

 public:
  static constexpr unsigned ID_FILTER = 32846;
  static constexpr unsigned ID_REFRESH_VIEW = 32847;
  static constexpr unsigned ID_LOGGING_SETTINGS = 33024;
  static constexpr unsigned ID_NEXT_EVENTS = 33052;
  static constexpr unsigned ID_PRIOR_EVENTS = 33053;
  // To the frame: wParam enable, lParam the filter array or 0.
  static constexpr unsigned WM_FILTER_BOX = WM_EVENTLOG_FILTER;

  // What sends a built request (tests may watch); by default the connection's SendNoWait.
  using QuerySender = std::function<void(CKernelData* server, std::vector<uint8_t>& request)>;
  static void SetQuerySender(QuerySender sender);
  // The filter dialog on command 32846 (tests replace it): true on OK with the new filters.
  using FilterDialog = std::function<bool(QWidget* parent, CTraceLogFilterArr& filters)>;
  static void SetFilterDialog(FilterDialog dialog);

  explicit CSystemLoggingView(QWidget* parent = nullptr);

  void OnInitialUpdate() override;
  void OnUpdate(CView* sender, int hint, CObject* hintObject) override;
  std::unique_ptr<CGXSharedBrowseParam> CreateParam() override;

  // The server's filters, or null before there is a server.
  CTraceLogFilterArr* Filters() const;
  // Sends the current filter's query when the administrator's level is above 1.
  void SendQuery();
  std::string BuildQuery() const;
  void ResetPaging() { m_paging.Reset(); }
  const TraceLogPaging& Paging() const { return m_paging; }
  bool QuerySent() const { return m_querySent; }
  bool CanFilter() const;
  bool CanShowNext() const;
  bool CanShowPrior() const;
  // Refreshes with the frame's chosen filter.
  void Refresh();

 signals:
  void FiltersChanged();

 private:
  void TakePage();
  void SendFilterBoxState(bool enable, bool withFilters);

  TraceLogPaging m_paging;
  bool m_querySent = false;
};
