#include "GridCellControls.h"

QWidget* CreateGridCellEditor(QWidget*, const QModelIndex&) { return nullptr; }

void SetGridCellEditorData(QWidget*, const QModelIndex&) {}

bool SetGridCellModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) { return false; }

void InstallGridLinkCells(QAbstractItemView*, std::function<void(const QModelIndex&)>) {}
