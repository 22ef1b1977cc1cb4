/*
 * Builds the bar above the event log's grid and keeps it in step with the view. Commands go from a
 * button to the view through OnCmdMsg, and a timer asks the view for each button's state. The
 * filter box is filled by two paths, the view's FiltersChanged signal and the WM_EVENTLOG_FILTER
 * message, and both end in FillFilterBox. SetLoggingView has to run first, because the box and the
 * tool bar are null until then.
 */
#include "CSystemLoggingFrame.h"

#include "CAdminDoc.h"
#include "CDialogBuilder.h"
#include "CSystemLoggingView.h"
#include "CTraceLogFilter.h"
#include "ConsoleIcons.h"
#include "WindowMessageEvent.h"

#include "util/StringTable.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

struct Button {
  unsigned id;
  const char* tip;
};
// Commands of the tool bar; 0 is a separator.
constexpr Button kButtons[] = {{CSystemLoggingView::ID_FILTER, "Filter"},
                               {CSystemLoggingView::ID_REFRESH_VIEW, "Refresh View"},
                               {CSystemLoggingView::ID_LOGGING_SETTINGS, "Event Log Settings"},
                               {0, nullptr},
                               {CSystemLoggingView::ID_NEXT_EVENTS, "Next Events"},
                               {CSystemLoggingView::ID_PRIOR_EVENTS, "Prior Events"}};

}  // namespace

CSystemLoggingFrame::CSystemLoggingFrame(CDocTemplate* tpl, CDocument* doc, QWidget* parent)
    : CGatekeeperChildFrame(tpl, doc, IDR_FRAME_SYSTEM_LOGGING, parent) {}

void CSystemLoggingFrame::SetLoggingView(CSystemLoggingView* view) {
  // Done first, since the button handlers and UpdateButtons reach the view through View().
  SetView(view);
  auto* bar = new QWidget(view);
  bar->setObjectName(CDialogBuilder::ControlName(IDC_REBAR));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 2, 2, 2);
  row->addWidget(new QLabel(QString::fromStdString(LoadResString(2068)), bar));
  m_box = new QComboBox(bar);
  m_box->setObjectName(CDialogBuilder::ControlName(IDC_FILTER_BOX));
  m_box->setMinimumWidth(200);
  row->addWidget(m_box);
  m_toolBar = new QToolBar(bar);
  m_toolBar->setObjectName(CDialogBuilder::ControlName(IDC_TOOLBAR));
  m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  for (const Button& b : kButtons) {
    if (b.id == 0) {
      m_toolBar->addSeparator();
      continue;
    }
    QAction* action = m_toolBar->addAction(ConsoleIcons::CommandIcon(b.id), tr(b.tip));
    action->setData(b.id);
    connect(action, &QAction::triggered, this, [this, id = b.id] {
      if (View()) View()->OnCmdMsg(id);
      // Updates the states at once, so a button the command has just ruled out does not stay
      // enabled until the next timer tick.
      UpdateButtons();
    });
  }
  row->addWidget(m_toolBar, 1);
  if (auto* layout = qobject_cast<QVBoxLayout*>(view->layout())) layout->insertWidget(0, bar);
  connect(m_box, &QComboBox::activated, this, &CSystemLoggingFrame::OnFilterChosen);
  connect(view, &CSystemLoggingView::FiltersChanged, this, [this, view] {
    if (CTraceLogFilterArr* filters = view->Filters()) FillFilterBox(*filters);
  });
  // The buttons follow the view's command states, as a tool bar's idle update does.
  auto* idle = new QTimer(this);
  // Four times a second. The update of ID_FILTER also makes the view send the box's enabled state,
  // so this timer drives the box as well as the buttons.
  connect(idle, &QTimer::timeout, this, &CSystemLoggingFrame::UpdateButtons);
  idle->start(250);
}

void CSystemLoggingFrame::UpdateButtons() {
  if (!m_toolBar || !View()) return;
  for (QAction* action : m_toolBar->actions()) {
    if (action->isSeparator()) continue;
    CCmdUI ui(action->data().toUInt());
    View()->OnUpdateCmdMsg(ui);
    // A command whose update handler sets no state counts as enabled.
    action->setEnabled(ui.m_enabled.value_or(true));
  }
}

void CSystemLoggingFrame::FillFilterBox(const CTraceLogFilterArr& filters) {
  if (!m_box) return;
  // OnFilterChosen ignores selections while this is set, so a refill is not taken for a choice.
  m_filling = true;
  m_box->clear();
  QStringList names;
  for (int i = 0; i < filters.GetSize(); ++i)
    names << QString::fromStdString(filters.GetAt(i)->m_name);
  names.sort(Qt::CaseInsensitive);  // a sorted list
  m_box->addItems(names);
  // The index comes from the sorted list, not from the filter array. A current name that is not
  // found gives -1, which leaves nothing selected.
  m_box->setCurrentIndex(m_box->findText(QString::fromStdString(filters.GetCurrentFilterName())));
  m_filling = false;
}

intptr_t CSystemLoggingFrame::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
  if (message != WM_EVENTLOG_FILTER)
    return CGatekeeperChildFrame::WindowProc(message, wParam, lParam);
  if (!m_box) return 0;
  // wParam carries the enabled state and lParam an optional filter array. With (1, 0) the names
  // stay as they are; with (0, 0) the box is disabled and emptied. The array is read during the
  // call and not kept.
  m_box->setEnabled(wParam != 0);
  if (lParam)
    FillFilterBox(*reinterpret_cast<const CTraceLogFilterArr*>(lParam));
  else if (wParam == 0)
    m_box->clear();
  return 0;
}

void CSystemLoggingFrame::OnFilterChosen(int index) {
  auto* view = dynamic_cast<CSystemLoggingView*>(View());
  CTraceLogFilterArr* filters = view ? view->Filters() : nullptr;
  if (m_filling || !filters || index < 0) return;
  const std::string name = m_box->itemText(index).toStdString();
  // Choosing the current filter again sends no query and leaves the document unmodified.
  if (name == filters->GetCurrentFilterName()) return;
  filters->SelectFilter(name);
  if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument())) doc->SetModifiedFlag();
  // Posted: the box's own selection change ends first.
  QTimer::singleShot(0, view, [view] { view->OnCmdMsg(CSystemLoggingView::ID_REFRESH_VIEW); });
}
