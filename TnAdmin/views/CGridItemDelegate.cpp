/*
 * Opens an editor widget for a grid cell, loads the cell's text into it and stores what the user
 * left there. The last widget made is remembered with its cell, so EditorModified and EndEdit can
 * be called from outside without an index. Widgets from CreateGridCellEditor carry a marker
 * property that sends loading and storing back to the grid cell functions; the others are told
 * apart by their widget type. Text leaves through the store callback when one is set, otherwise
 * straight into the model.
 */
#include "CGridItemDelegate.h"

#include "CRecordTableModel.h"
#include "GridCellControls.h"
#include "TableColumns.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {
// Editors that the console's own cells made (their data goes through their functions).
constexpr const char* kOwnCellProperty = "zlmGridCell";

int ControlOf(const QModelIndex& index) { return index.data(kGridControlRole).toInt(); }
}  // namespace

CGridItemDelegate::CGridItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Qt declares this method const, hence the mutable members. A null result leaves the remembered
// editor as it was.
QWidget* CGridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  QWidget* editor = CreateEditorWidget(parent, option, index);
  if (editor) {
    m_editor = editor;
    m_editIndex = index;
  }
  return editor;
}

void CGridItemDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  // Only the remembered editor clears the state: an older one may be destroyed after a newer one
  // has opened, and the newer one must stay known.
  if (editor == m_editor) {
    m_editor = nullptr;
    m_editIndex = QPersistentModelIndex();
  }
  QStyledItemDelegate::destroyEditor(editor, index);
}

std::optional<QString> CGridItemDelegate::EditorText(QWidget* editor) {
  if (!editor || editor->property(kOwnCellProperty).toBool()) return std::nullopt;
  if (auto* list = qobject_cast<QComboBox*>(editor)) return list->currentText();
  if (auto* spin = qobject_cast<QSpinBox*>(editor)) return QString::number(spin->value());
  if (auto* edit = qobject_cast<QLineEdit*>(editor)) return edit->text();
  return std::nullopt;
}

bool CGridItemDelegate::EditorModified() const {
  // An editor whose text can't be read, or whose cell has gone from the model, counts as modified.
  if (!m_editor) return false;
  const std::optional<QString> text = EditorText(m_editor);
  return !text || !m_editIndex.isValid() || *text != m_editIndex.data(Qt::EditRole).toString();
}

bool CGridItemDelegate::EndEdit(bool store) {
  QWidget* editor = m_editor;
  if (!editor) return true;
  if (store && EditorModified()) {
    // The view answers this signal by calling setModelData, so the cell can be read again right
    // after it. With "5" in the cell and "9" in the editor, a cell that still reads "5" means the
    // store was refused and the editor stays open. Editors without readable text skip this check
    // and close.
    emit commitData(editor);
    const std::optional<QString> text = EditorText(editor);
    if (text && m_editIndex.isValid() && *text != m_editIndex.data(Qt::EditRole).toString())
      return false;
  }
  emit closeEditor(editor, store ? NoHint : RevertModelCache);
  return true;
}

QWidget* CGridItemDelegate::CreateEditorWidget(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const {
  if (QWidget* own = CreateGridCellEditor(parent, index)) {
    // Without this mark the other methods would treat the widget as one of the plain types below
    // and bypass its own load and store functions.
    own->setProperty(kOwnCellProperty, true);
    return own;
  }
  const int maxLength = index.data(kCellMaxLengthRole).toInt();
  switch (ControlOf(index)) {
    case kCellCheckBox:
      return nullptr;
    case kCellDropDownList: {
      auto* list = new QComboBox(parent);
      list->addItems(index.data(kCellChoiceListRole).toStringList());
      return list;
    }
    case kCellFilterSpin: {
      auto* spin = new QSpinBox(parent);
      const QVariant minimum = index.data(kGridMinimumRole);
      const QVariant maximum = index.data(kGridMaximumRole);
      // Both bounds are needed; a single one is ignored and the range becomes 0 to the largest
      // int.
      if (minimum.isValid() && maximum.isValid())
        spin->setRange(minimum.toInt(), maximum.toInt());
      else
        spin->setRange(0, 0x7fffffff);
      // A missing step size reads as 0, which would leave the arrows without effect, so 1 is the
      // least.
      spin->setSingleStep(qMax(1, index.data(kGridStepSizeRole).toInt()));
      return spin;
    }
    default:
      break;
  }
  auto* edit = new QLineEdit(parent);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  switch (ControlOf(index)) {
    case kCellPassword:
      edit->setEchoMode(QLineEdit::Password);
      break;
    case kCellIPMask:
      // Each group may be empty, so a half-typed "10.0." is still accepted while the user goes on.
      edit->setValidator(new QRegularExpressionValidator(
          QRegularExpression(QStringLiteral("[0-9]{0,3}(\\.[0-9]{0,3}){0,3}")), edit));
      break;
    case kCellFilterEdit: {
      const QString allowed = index.data(kGridAllowedCharsRole).toString();
      // Escaping makes characters such as "-", "]" or a leading "^" stand for themselves inside
      // the brackets instead of forming a range, closing the set or negating it.
      if (!allowed.isEmpty())
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression("[" + QRegularExpression::escape(allowed) + "]*"), edit));
      break;
    }
    default:
      break;
  }
  (void)option;
  return edit;
}

bool CGridItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (!m_tip || event->type() != QEvent::ToolTip)
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  const QString tip = m_tip(index);
  // An empty tip also hides the one still showing from the cell visited before.
  if (tip.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(event->globalPos(), tip, view);
  return true;
}

void CGridItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (editor->property(kOwnCellProperty).toBool()) {
    SetGridCellEditorData(editor, index);
    return;
  }
  const QString text = index.data(Qt::EditRole).toString();
  if (auto* list = qobject_cast<QComboBox*>(editor)) {
    const int at = list->findText(text);
    // A value that is not among the choices is put on top, so that opening the editor does not
    // replace it: with choices A and B and the cell at C, the list becomes C, A, B with C
    // selected.
    if (at < 0 && !text.isEmpty()) list->insertItem(0, text);
    list->setCurrentIndex(qMax(0, list->findText(text)));
  } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
    spin->setValue(text.toInt());
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    edit->setText(text);
  }
}

void CGridItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
  QString text;
  if (editor->property(kOwnCellProperty).toBool()) {
    // The console's cell stores through the model itself; the text it left is recorded.
    const QString before = index.data(Qt::EditRole).toString();
    if (!SetGridCellModelData(editor, model, index)) return;
    text = index.data(Qt::EditRole).toString();
    if (m_store && text != before) {
      // The old text goes back first, so that the callback finds the cell as it was before the
      // edit and can record the change from `before` to `text`.
      model->setData(index, before, Qt::EditRole);
      m_store(index, text);
    }
    return;
  }
  if (auto* list = qobject_cast<QComboBox*>(editor))
    text = list->currentText();
  else if (auto* spin = qobject_cast<QSpinBox*>(editor))
    text = QString::number(spin->value());
  else if (auto* edit = qobject_cast<QLineEdit*>(editor))
    text = edit->text();
  else
    return;
  // An unchanged text is dropped here, so closing an untouched editor records no edit.
  if (text == index.data(Qt::EditRole).toString()) return;
  // The callback's result is not used; EndEdit notices a refusal by reading the cell again.
  if (m_store)
    m_store(index, text);
  else
    model->setData(index, text, Qt::EditRole);
}
