#include "TableViews.h"

#include "TableViewColumns.h"
#include "TableViewMenus.h"

#include "CAdminDoc.h"
#include "CGXSharedBrowseParam.h"
#include "CKernelData.h"
#include "ContextMenuModel.h"

#include <QMenu>

CLDAPServersView::CLDAPServersView(QWidget* parent)
    : CBaseTableView(std::make_unique<CLDAPServersColumns>(), parent) {
  setProperty("helpId", Columns().HelpId());
  AddServerSettingsCommand(33068, 0, "CLDAPSettingsPage");
}

CLoginStatusView::CLoginStatusView(QWidget* parent)
    : CBaseTableView(std::make_unique<CLoginStatusColumns>(), parent) {
  setProperty("helpId", Columns().HelpId());
  AddServerSettingsCommand(33041, 16, "CSystemSecurityPage");
}

void CLoginStatusView::OnInitialUpdate() {
  auto* columns = dynamic_cast<CLoginStatusColumns*>(OwnColumns());
  // The model may outlive this view: the grant holds the document, never the view.
  if (auto* doc = dynamic_cast<CAdminDoc*>(GetDocument()); columns && doc)
    columns->SetGrant([doc](CKernelData* server, const CBaseData&, const uint8_t* record,
                            const uint8_t*,
                            std::string&) { return doc->GrantLoginPermission(server, record); });
  CBaseTableView::OnInitialUpdate();
  MarkStateStylesBuiltIn();
}

void CLoginStatusView::MarkStateStylesBuiltIn() {
  // The rows' state styles are the layout's own: the styles dialog may change them but not
  // remove them. A name the layout lacks stays missing (its rows get no base style).
  CGXSharedBrowseParam* param = Param();
  if (!param) return;
  for (int state = 1; state <= 7; ++state)
    if (GridStyle* style = param->Layout().FindStyle(CLoginStatusColumns::StateStyleName(state)))
      style->systemStyle = true;
}

CMitelPBXView::CMitelPBXView(int kind, QWidget* parent)
    : CBaseTableView(std::make_unique<CMitelPBXColumns>(kind), parent) {}

CPARAPETServersView::CPARAPETServersView(QWidget* parent)
    : CBaseTableView(std::make_unique<CParapetServersColumns>(), parent) {
  setProperty("helpId", Columns().HelpId());
  // A right click in the grid: the first pop-up of menu 1277 at the mouse.
  Grid().setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&Grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu* menu = BuildContextMenu();
    if (QAction* chosen = menu->exec(Grid().viewport()->mapToGlobal(at)))
      OnCmdMsg(chosen->data().toUInt());
    delete menu;
  });
}

QMenu* CPARAPETServersView::BuildContextMenu() {
  // The menu resource's first pop-up; the built-in one while none is registered.
  if (!CMenuTables::HasMenu(IDR_PARAPET_MENU)) RegisterParapetContextMenu();
  CMenuModel resource;
  LoadMenuResource(IDR_PARAPET_MENU, resource);
  auto* menu = new QMenu(this);
  if (resource.items.empty()) return menu;
  for (const CMenuModel& item : resource.items.front().items) {
    if (item.kind == CMenuModel::Kind::Separator) {
      menu->addSeparator();
    } else if (item.kind == CMenuModel::Kind::Command) {
      QAction* action = menu->addAction(QString::fromStdString(item.text));
      action->setData(item.id);
      CCmdUI ui(item.id);
      OnUpdateCmdMsg(ui);
      action->setEnabled(ui.m_enabled.value_or(true));
    }
  }
  return menu;
}
