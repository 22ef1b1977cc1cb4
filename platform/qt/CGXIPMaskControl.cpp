/*
 * Passes the cell's allow-empty setting to the address edit; only a value reading exactly "1"
 * allows empty.
 */
#include "CGXIPMaskControl.h"

#include "GridCellControls.h"

#include <QModelIndex>

bool CGXIPMaskControl::AllowsEmpty(const QModelIndex& index) {
  return index.data(kGridIPAllowEmptyRole).toString() == QLatin1String("1");
}

void CGXIPMaskControl::Init(const QModelIndex& index) { SetAllowEmpty(AllowsEmpty(index)); }
