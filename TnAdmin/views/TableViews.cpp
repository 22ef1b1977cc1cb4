#include "TableViews.h"

#include "TableViewColumns.h"

#include <QMenu>

CLDAPServersView::CLDAPServersView(QWidget* parent)
    : CBaseTableView(std::make_unique<CLDAPServersColumns>(), parent) {
  setProperty("helpId", Columns().HelpId());
}

CLoginStatusView::CLoginStatusView(QWidget* parent)
    : CBaseTableView(std::make_unique<CLoginStatusColumns>(), parent) {
  setProperty("helpId", Columns().HelpId());
}

CMitelPBXView::CMitelPBXView(int kind, QWidget* parent)
    : CBaseTableView(std::make_unique<CMitelPBXColumns>(kind), parent) {}

CPARAPETServersView::CPARAPETServersView(QWidget* parent)
    : CBaseTableView(std::make_unique<CParapetServersColumns>(), parent) {
  setProperty("helpId", Columns().HelpId());
  // Menu 1277: "Delete Record" on a right click in the grid.
  Grid().setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&Grid(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    QAction* remove = menu.addAction(tr("Delete Record\tDel"));
    if (menu.exec(Grid().viewport()->mapToGlobal(at)) == remove) DeleteSelectedRecords();
  });
}
