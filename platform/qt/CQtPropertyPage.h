#pragma once

// One page of a CQtPropertySheet, built from a dialog template. The controls are created the
// first time the page is shown (or asked for with EnsureCreated); OnInitDialog then runs once.

#include "CDialogBuilder.h"
#include "DialogTemplate.h"

#include <QString>
#include <QWidget>

class CQtPropertySheet;

class CQtPropertyPage : public QWidget {
  Q_OBJECT

 public:
  CQtPropertyPage(const DialogTemplate& tpl, const QString& title, QWidget* parent = nullptr);

  const QString& Title() const { return m_title; }
  int TemplateId() const { return m_template.id; }
  QSize TemplateSize() const { return CDialogBuilder::DialogSize(m_template); }
  bool IsCreated() const { return m_created; }
  // Builds the controls and runs OnInitDialog, once.
  void EnsureCreated();

  QWidget* control(int id) { return FindControl<QWidget>(this, id); }
  template <class T>
  T* Control(int id) {
    return FindControl<T>(this, id);
  }

  CQtPropertySheet* Sheet() const { return m_sheet; }
  void SetModified(bool modified = true);
  bool IsModified() const { return m_modified; }

  // Hooks of the page's life, called by the sheet.
  virtual void OnInitDialog() {}
  virtual void OnSetActive() {}
  virtual bool OnKillActive() { return true; }  // false keeps the sheet on the page
  virtual bool OnApply() { return true; }       // false keeps the sheet open
  virtual void OnCancel() {}

 private:
  friend class CQtPropertySheet;

  DialogTemplate m_template;
  QString m_title;
  CQtPropertySheet* m_sheet = nullptr;
  bool m_created = false;
  bool m_modified = false;
};
