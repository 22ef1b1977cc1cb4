#pragma once

// "Filter Records": edits a copy of a server's event-log filters (schemes); the caller takes
// the copy on OK. Every refused value shows its message and keeps the dialog open with the
// focus on its control. "Create New Filter" asks the new scheme's name.

#include "CTraceLogFilter.h"

#include "CExchangeDialog.h"

#include <functional>
#include <string>

class CSystemLoggingFilterDlg : public QDialog {
  Q_OBJECT

 public:
  enum : int {
    IDC_SCHEME = 2094,
    IDC_CREATE_NEW = 2095,
    IDC_DELETE = 2096,
    IDC_SEVERITIES = 2059,
    IDC_ALL_TYPES = 2183,
    IDC_TYPES = 2060,
    IDC_HANDLED_ANY = 2225,
    IDC_HANDLED_NOT = 2226,
    IDC_HANDLED_ONLY = 2227,
    IDC_RECORD_COUNT = 2129,
    IDC_ANY_TIME = 2068,
    IDC_LAST_DAYS = 2069,
    IDC_TIME_OPERATOR_RADIO = 2070,
    IDC_DAY_COUNT = 2071,
    IDC_TIME_OPERATOR = 2061,
    IDC_FROM_TIME = 2062,
    IDC_TO_TIME = 2063,
    IDC_ADDRESS_OPERATOR = 2064,
    IDC_ADDRESS = 2065,
    IDC_CODE_OPERATOR = 2066,
    IDC_CODE = 2067,
    IDC_DESCRIPTION_OPERATOR = 2223,
    IDC_DESCRIPTION = 2224,
    IDC_OK = 1,
    IDC_CANCEL = 2,
  };

  // The name of a new scheme (dialog 669); false on Cancel. Tests replace it.
  using NameAsker = std::function<bool(QWidget* parent, std::string& name)>;
  static void SetNameAsker(NameAsker asker);

  explicit CSystemLoggingFilterDlg(const CTraceLogFilterArr& filters, QWidget* parent = nullptr);

  const CTraceLogFilterArr& Filters() const { return m_filters; }
  // Stores and checks the shown scheme; false (message shown, focus moved) on a refusal.
  bool StoreShown();
  void ChooseScheme(const std::string& name);
  void CreateNew();
  void DeleteScheme();
  void accept() override;

 private:
  void ShowScheme();
  void EnableTimeControls();
  void EnableOperatorEdits();
  CTraceLogFilter* Current() const { return m_filters.GetCurrentFilter(); }

  CTraceLogFilterArr m_filters;
  CTraceLogFilter m_snapshot;
};

// "Create New Filter" (dialog 669): one name.
class CSaveScheme : public QDialog {
  Q_OBJECT
 public:
  static constexpr int IDC_NAME = 2097;
  explicit CSaveScheme(QWidget* parent = nullptr);
  std::string Name() const;
};
