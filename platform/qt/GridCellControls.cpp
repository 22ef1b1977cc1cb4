#include "GridCellControls.h"

#include "CGXFilterEditControl.h"
#include "CGXFilterSpinControl.h"
#include "CGXIPMaskControl.h"
#include "CGXStaticLink.h"
#include "CIPMaskCheck.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>

namespace {

// A number stays a number in the model; anything else is stored as text.
QVariant Stored(const QModelIndex& index, const QString& text) {
  const QVariant old = index.data(Qt::EditRole);
  if (old.isValid() && old.typeId() != QMetaType::QString) {
    bool ok = false;
    const long long number = text.trimmed().toLongLong(&ok);
    if (ok) return old.typeId() == QMetaType::Int ? QVariant(int(number)) : QVariant(number);
  }
  return text;
}

}  // namespace

QWidget* CreateGridCellEditor(QWidget* parent, const QModelIndex& index) {
  switch (index.data(kGridControlRole).toInt()) {
    case kGridControlIPMask: {
      auto* edit = new CGXIPMaskControl(parent);
      edit->Init(index);
      return edit;
    }
    case kGridControlFilterEdit: {
      auto* edit = new CGXFilterEditControl(parent);
      edit->Init(index);
      return edit;
    }
    case kGridControlFilterSpin: {
      auto* spin = new CGXFilterSpinControl(parent);
      spin->Init(index);
      return spin;
    }
    default:
      return nullptr;
  }
}

void SetGridCellEditorData(QWidget* editor, const QModelIndex& index) {
  const QString value = index.data(Qt::EditRole).toString();
  if (auto* address = qobject_cast<CGXIPMaskControl*>(editor)) {
    // A stored value that is no address leaves the mask blank.
    if (!address->SetAddress(value.toStdString())) address->clear();
  } else if (auto* edit = qobject_cast<CGXFilterEditControl*>(editor)) {
    edit->SetValue(value);
  } else if (auto* spin = qobject_cast<CGXFilterSpinControl*>(editor)) {
    spin->SetValue(value);
  }
}

bool SetGridCellModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) {
  if (model == nullptr || !index.isValid()) return false;
  if (auto* address = qobject_cast<CGXIPMaskControl*>(editor)) {
    std::string text;
    if (!address->GetAddress(text)) return false;
    return model->setData(index, QString::fromStdString(text), Qt::EditRole);
  }
  if (auto* edit = qobject_cast<CGXFilterEditControl*>(editor)) {
    if (!edit->IsValid()) return false;
    return model->setData(index, edit->text(), Qt::EditRole);
  }
  if (auto* spin = qobject_cast<CGXFilterSpinControl*>(editor)) {
    if (!spin->IsValueValid()) return false;
    return model->setData(index, Stored(index, spin->text().trimmed()), Qt::EditRole);
  }
  return false;
}

QString GridCellDisplayText(const QModelIndex& index) {
  const QString value = index.data(Qt::DisplayRole).toString();
  if (index.data(kGridControlRole).toInt() != kGridControlIPMask) return value;
  const std::string address =
      CIPMaskCheck::NormaliseAddress(value.toStdString(), CGXIPMaskControl::AllowsEmpty(index));
  if (!CIPMaskCheck::IsValidAddress(address, true) || address.empty()) return value;
  return QString::fromStdString(CIPMaskCheck::FormatAddress(address));
}

void InstallGridLinkCells(QAbstractItemView* view,
                          std::function<void(const QModelIndex&)> onLinkClicked) {
  if (view == nullptr) return;
  new CGXStaticLink(view, std::move(onLinkClicked));
}
