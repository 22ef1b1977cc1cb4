#include "CNodeStatusWindowView.h"

#include "CAdminDoc.h"
#include "CBaseChildFrame.h"
#include "CArchiveStream.h"
#include "CGridLayout.h"
#include "CNSVParam.h"
#include "DocumentHints.h"
#include "CCoolTabWnd.h"
#include "CNodeSelection.h"
#include "CNodeStatusDB.h"
#include "CNodeStatusView.h"
#include "INodeStatusDocument.h"
#include "WindowMessageEvent.h"

#include "util/StringTable.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace {

// The document's saved layouts by name. A plain grid layout becomes a node-status layout
// with the same grid layout and its own version, which the tab's version check then treats.
std::map<std::string, std::unique_ptr<CNSVParam>> ReadLayoutParams(CAdminDoc& document) {
  std::map<std::string, std::unique_ptr<CNSVParam>> params;
  for (int i = 0; i < document.GetGridLayoutCount(); ++i) {
    CGridLayout* layout = document.GetGridLayout(i);
    if (layout == nullptr || layout->Settings().empty()) continue;
    try {
      CArchiveStream in(layout->Settings());
      std::unique_ptr<CObject> object = in.ReadObject(&CGXSharedBrowseParam::classInfo);
      if (auto* param = dynamic_cast<CNSVParam*>(object.get())) {
        object.release();
        params[layout->GetName()].reset(param);
      } else if (auto* plain = dynamic_cast<CGXSharedBrowseParam*>(object.get())) {
        auto converted = std::make_unique<CNSVParam>(plain->GetLayoutVersion());
        converted->CGXSharedBrowseParam::CopyFrom(*plain);
        params[layout->GetName()] = std::move(converted);
      }
    } catch (const CArchiveException&) {
      // A layout this console cannot read: the tab starts with the standard one.
    } catch (const CUserException&) {
      // Refused and already told to the user: the same.
    }
  }
  return params;
}

}  // namespace

CNodeStatusWindowView::CNodeStatusWindowView(CAdminDoc& document, QWidget* parent)
    : CViewWidget(parent), m_document(document), m_source(MakeDocumentStatusSource(document)) {
  setObjectName("nodeStatusWindow");
  // The tabs of the document's saved layouts, with the layouts they were saved with.
  std::vector<std::string> names;
  document.GetGridLayoutNames(names);
  m_tabs = new CCoolTabWnd(*m_source, names, this, ReadLayoutParams(document));
  m_tabs->SetAdminDocument(&document);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_tabs);
}

CNodeStatusWindowView::~CNodeStatusWindowView() {
  // The tabs use the document source: they go first.
  delete m_tabs;
  m_tabs = nullptr;
}

void CNodeStatusWindowView::OnInitialUpdate() {
  m_tabs->DB().LoadAllServers();
  for (int i = 0; i < m_tabs->GetTabCount(); ++i) m_tabs->View(i)->RefreshAll();
  m_tabs->UpdateButtons();
  // The document may be read after its windows were made: the tabs follow it then.
  PostWindowMessage(this, WM_STATUS_SYNC_TABS);
}

intptr_t CNodeStatusWindowView::WindowProc(unsigned message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_STATUS_REFRESH_TAB:
      m_tabs->OnRefreshTab();
      return 0;
    case WM_STATUS_SYNC_TABS: {
      // A window made from saved layouts never follows later ones: nothing to read then.
      if (!m_tabs->IsSyncArmed()) return 0;
      std::vector<std::string> names;
      m_document.GetGridLayoutNames(names);
      if (!names.empty() && m_tabs->SyncWithLoadedLayouts(names, ReadLayoutParams(m_document)))
        for (int i = 0; i < m_tabs->GetTabCount(); ++i) m_tabs->View(i)->RefreshAll();
      return 0;
    }
    case WM_ACTIVATE_TAB:
      m_tabs->ActivateTab(int(wParam));
      return 0;
    default:
      return CViewWidget::WindowProc(message, wParam, lParam);
  }
}

void CNodeStatusWindowView::ShowNodeStatusTab(const std::string& name) {
  // The tab may have come with a server's echo: the tabs are reloaded first.
  m_tabs->PostReload(name);
}

void CNodeStatusWindowView::WriteLayouts() {
  // The document's layouts are this window's from now on.
  m_tabs->DisarmSync();
  std::set<std::string> open;
  for (int i = 0; i < m_tabs->GetTabCount(); ++i) {
    const std::string name = m_tabs->View(i)->GetTabName();
    open.insert(name);
    CArchiveStream out;
    out.WriteObject(&m_tabs->ParamOf(name));
    int at = m_document.FindGridLayoutIndex(name);
    if (at < 0) at = m_document.AddGridLayout(std::make_unique<CGridLayout>(name));
    CGridLayout* layout = m_document.GetGridLayout(at);
    layout->Settings() = out.Data();
    layout->SetBoundToGrid(true);
    if (at != i) m_document.MoveGridLayout(at, i);
  }
  for (int i = m_document.GetGridLayoutCount() - 1; i >= 0; --i)
    if (!open.count(m_document.GetGridLayout(i)->GetName())) m_document.RemoveGridLayout(i);
}

void CNodeStatusWindowView::OnTitleChanged() {
  CBaseChildFrame* frame = ParentChildFrame();
  if (frame && GetDocument())
    frame->setWindowTitle(QString::fromStdString(GetDocument()->GetTitle() + LoadResString(1512)));
}

void CNodeStatusWindowView::OnUpdate(CView* sender, int hint, CObject* hintObject) {
  if (hint == HINT_DOCUMENT_SAVED) WriteLayouts();
  std::vector<QPointer<CNodeStatusView>> views;
  for (int i = 0; i < m_tabs->GetTabCount(); ++i) views.emplace_back(m_tabs->View(i));
  for (const QPointer<CNodeStatusView>& view : views)
    if (view && m_tabs->Tabs().indexOf(view.data()) >= 0) view->OnUpdate(sender, hint, hintObject);
}

CCmdTarget* CNodeStatusWindowView::CommandTarget() {
  CNodeStatusView* view = m_tabs ? m_tabs->CurrentView() : nullptr;
  return view ? static_cast<CCmdTarget*>(view) : this;
}

void CNodeStatusWindowView::PostMessage(unsigned message, CNodeSelection* selection,
                                        intptr_t lParam) {
  if (selection == nullptr) return;
  // The sender keeps its selection only until its next drop.
  QTimer::singleShot(0, this, [this, message, copy = *selection, lParam]() mutable {
    SendMessage(message, &copy, lParam);
  });
}

void CNodeStatusWindowView::SendMessage(unsigned message, CNodeSelection* selection, intptr_t) {
  if (message != maindrop::WM_ADD_NODES_TO_STATUS_VIEW || selection == nullptr) return;
  if (CNodeStatusView* view = m_tabs->CurrentView()) view->AddNodesToTab(*selection);
}
