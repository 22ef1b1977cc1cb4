#pragma once

// A dialog built from a template whose fields travel through DoDataExchange: filled when
// it is built, read and checked on OK. A failed check keeps the dialog open.

#include "CDataExchange.h"
#include "DialogTemplate.h"

#include <QDialog>

class CExchangeDialog : public QDialog {
  Q_OBJECT

 public:
  explicit CExchangeDialog(QWidget* parent = nullptr) : QDialog(parent) {}

  // Builds the template's controls and connects IDOK (1) and IDCANCEL (2) when present,
  // then OnInitDialog.
  void Build(const DialogTemplate& tpl);

  // Save: controls to fields with the checks; false when a check failed. Load: fields to
  // controls.
  bool UpdateData(bool saveAndValidate = true);

  void accept() override;

 protected:
  virtual void DoDataExchange(CDataExchange&) {}
  // After the build: fills the controls from the fields.
  virtual void OnInitDialog() { UpdateData(false); }
};
