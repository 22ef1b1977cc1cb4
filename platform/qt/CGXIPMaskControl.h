#pragma once

// The "IP Edit Mask" grid cell (control id 25503): an address edit whose allow-empty
// setting is the cell's user attribute 25507 ("1" allows an empty address). Values are
// stored normalised and shown in the mask form.

#include "CXRIPEdit.h"

class QModelIndex;

class CGXIPMaskControl : public CXRIPEdit {
  Q_OBJECT

 public:
  explicit CGXIPMaskControl(QWidget* parent = nullptr) : CXRIPEdit(parent) {}

  void Init(const QModelIndex& index);
  // Whether the cell allows an empty address.
  static bool AllowsEmpty(const QModelIndex& index);
};
