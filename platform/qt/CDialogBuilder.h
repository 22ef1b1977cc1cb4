#pragma once

// Builds the widgets of a dialog template. Every control keeps its id: objectName
// "ctl_<id>" and the property "controlId", so code and tests find it with FindControl.
// In the coordinate form geometry follows the template: dialog units times a fixed base unit
// (that of the templates' 8-point font), so layouts keep the proportions the templates were
// drawn with. In the layout form Qt layouts place the controls in rows (DialogTemplate.h).
//
// The builder also remembers the declaration order of the controls (a list the root keeps):
// ControlRange walks it, so code that acts on a block of controls (show or hide, enable or
// make read-only) names the block by its first control and the control after it, whatever
// widget a layout put them in.

#include "DialogTemplate.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <vector>

class CDialogBuilder {
 public:
  // Average character width and height of the templates' font, in pixels.
  static constexpr int kBaseUnitX = 6;
  static constexpr int kBaseUnitY = 13;

  static int DluToPixelsX(int dlu) { return dlu * kBaseUnitX / 4; }
  static int DluToPixelsY(int dlu) { return dlu * kBaseUnitY / 8; }
  static QRect DluToPixels(int x, int y, int cx, int cy);
  // The template's size in pixels; in the layout form its minimum size (empty when unset).
  static QSize DialogSize(const DialogTemplate& tpl);

  // Without arg(): it parses its pattern on every call, and names are made for every control
  // and every search by id.
  static QString ControlName(int id) { return QLatin1String("ctl_") + QString::number(id); }

  // Creates every control of the template as a child of `parent`, in template order (in the
  // coordinate form later controls lie above earlier ones), and gives `parent` the template's
  // size, or in the layout form a layout. Returns the controls in declaration order.
  static std::vector<QWidget*> Build(QWidget* parent, const DialogTemplate& tpl);
  // One control at its template rectangle, outside the declaration order.
  static QWidget* CreateControl(QWidget* parent, const DlgItem& item);

  // The built controls below root in declaration order.
  static std::vector<QWidget*> Controls(QWidget* root);
  // The first control built below root with that id (in declaration order), or null.
  static QWidget* BuiltControl(QWidget* root, int id);
  // The widget the control was built below (Build's parent), or null for a control not built
  // by Build.
  static QWidget* RootOf(QWidget* control);
  // From the control with firstId up to, not including, the control with nextId (to the last
  // control when no control has nextId); empty when no control has firstId. Ids are looked up
  // in declaration order, so firstId names the first control with that id.
  static std::vector<QWidget*> ControlRange(QWidget* root, int firstId, int nextId);
  // The same up to and including the control with lastId.
  static std::vector<QWidget*> ControlRangeThrough(QWidget* root, int firstId, int lastId);
  // Shows or hides ControlRange(root, firstId, nextId). In the layout form the rows below
  // close the gap (or open it again) before this returns; the coordinate form moves nothing.
  static void ShowControls(QWidget* root, int firstId, int nextId, bool show);

  // Puts `replacement` in the place of a built control: id, declaration order, geometry or
  // layout slot, enabled and visible state, tab order; `old` is deleted.
  static void ReplaceControl(QWidget* old, QWidget* replacement);
};

// The control with that id below root, or null.
template <class T = QWidget>
T* FindControl(QWidget* root, int id) {
  if (!root) return nullptr;
  // The root's own list first: a search by name walks every descendant, inner widgets too.
  if (T* built = qobject_cast<T*>(CDialogBuilder::BuiltControl(root, id))) return built;
  return root->findChild<T*>(CDialogBuilder::ControlName(id));
}
