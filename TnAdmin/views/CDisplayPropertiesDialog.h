#pragma once

// "Display Properties": how a grid of the kind is shown and behaves, over a copy of the
// layout's properties; OK gives them to every view of the kind.

#include "GridLayoutData.h"

#include <QDialog>

class CDisplayPropertiesDialog : public QDialog {
  Q_OBJECT

 public:
  enum : int {
    IDC_GRID_LINES = 1201,
    IDC_HEADER_CLICK = 1202,
    IDC_ZOOM = 1203,
    IDC_OK = 1,
    IDC_CANCEL = 2
  };

  CDisplayPropertiesDialog(const GridProperties& properties, QWidget* parent = nullptr);
  GridProperties Properties() const;

 private:
  GridProperties m_properties;
};
