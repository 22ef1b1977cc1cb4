#pragma once

// An IP address edit: a line edit under the mask "###.###.###.###" with blanks as prompt,
// so it takes digits only. "." moves past the next dot once the part before it holds a
// digit. Addresses come in and go out normalised (CIPMaskCheck).

#include "CIPMaskCheck.h"

#include <QLineEdit>

#include <string>

class CXRIPEdit : public QLineEdit, public CIPMaskCheck {
  Q_OBJECT

 public:
  explicit CXRIPEdit(QWidget* parent = nullptr);

  // Refused (false, nothing changes) when the normalised text is invalid or empty.
  bool SetAddress(const std::string& text);
  // The shown text normalised; true when it is a valid address (empty only with allow
  // empty).
  bool GetAddress(std::string& text) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
