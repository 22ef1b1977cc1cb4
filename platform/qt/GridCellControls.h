#pragma once

// The console's own grid cells: a cell's style names a control id and carries user
// attributes; both reach the cell through the model as item-data roles. Views' item delegates
// ask these functions first and fall back to their own editors when given null/false.

#include <QString>
#include <Qt>

#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QModelIndex;
class QWidget;

// Control ids of the registered cell controls.
constexpr int kGridControlIPMask = 25503;      // "IP Edit Mask"
constexpr int kGridControlFilterEdit = 25506;  // "Filter Edit"
constexpr int kGridControlFilterSpin = 25509;  // "spin filter control"

// Item-data roles: the control id (int), then the cell-style user attributes.
constexpr int kGridControlRole = Qt::UserRole + 1000;
constexpr int kGridAllowedCharsRole = Qt::UserRole + 25504;     // QString
constexpr int kGridDisallowedCharsRole = Qt::UserRole + 25505;  // QString
constexpr int kGridIPAllowEmptyRole = Qt::UserRole + 25507;     // "1": an empty address is allowed
constexpr int kGridStepSizeRole = Qt::UserRole + 25510;         // int
constexpr int kGridMinimumRole = Qt::UserRole + 51011;          // int
constexpr int kGridMaximumRole = Qt::UserRole + 51012;          // int
// The grid's own spin settings, given per cell: the value an empty spin cell starts from
// (int) and whether the spin wraps from one bound to the other (bool).
constexpr int kGridSpinStartRole = Qt::UserRole + 1002;
constexpr int kGridSpinWrapRole = Qt::UserRole + 1003;
// A link cell (bool): hand cursor over it, a click reported as the cell's button click.
constexpr int kGridLinkRole = Qt::UserRole + 1001;

// The editor of a cell whose control role names one of the ids above; null for any other.
QWidget* CreateGridCellEditor(QWidget* parent, const QModelIndex& index);
// Loads the cell's value into an editor made by CreateGridCellEditor.
void SetGridCellEditorData(QWidget* editor, const QModelIndex& index);
// Stores the value of an editor made by CreateGridCellEditor; false when the value is
// refused (the cell keeps its old value, and no other store may follow).
bool SetGridCellModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index);

// The text a cell shows when not edited: an address cell in the mask form, any other cell
// its display text.
QString GridCellDisplayText(const QModelIndex& index);

// Makes link cells of a view show the hand cursor and report clicks.
void InstallGridLinkCells(QAbstractItemView* view,
                          std::function<void(const QModelIndex&)> onLinkClicked);
