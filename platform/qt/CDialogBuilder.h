#pragma once

// Builds the widgets of a dialog template. Every control keeps its id: objectName
// "ctl_<id>" and the property "controlId", so code and tests find it with FindControl.
// Geometry follows the template: dialog units times a fixed base unit (that of the
// templates' 8-point font), so layouts keep the proportions the templates were drawn with.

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
  static QSize DialogSize(const DialogTemplate& tpl);

  static QString ControlName(int id) { return QStringLiteral("ctl_%1").arg(id); }

  // Creates every control of the template as a child of `parent` (in template order, so
  // later controls lie above earlier ones) and gives `parent` the template's size.
  static std::vector<QWidget*> Build(QWidget* parent, const DialogTemplate& tpl);
  static QWidget* CreateControl(QWidget* parent, const DlgItem& item);
};

// The control with that id below root, or null.
template <class T = QWidget>
T* FindControl(QWidget* root, int id) {
  if (!root) return nullptr;
  return root->findChild<T*>(CDialogBuilder::ControlName(id));
}
