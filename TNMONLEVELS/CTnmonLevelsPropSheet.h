#pragma once

// The tool's window: a property sheet with the "User mode" page, OK and Cancel (no Apply),
// reopening where it was last closed when the position key exists.

#include "CQtPropertySheet.h"

class CDbgCtrl_Detailed;
class CMonDbgCtrl;
class IToolMessages;

class CTnmonLevelsPropSheet : public CQtPropertySheet {
  Q_OBJECT

 public:
  static constexpr const char* kPositionKey = "SOFTWARE\\RLX\\util\\TnmonLevels";

  CTnmonLevelsPropSheet(CMonDbgCtrl* model, IToolMessages* messages, QWidget* parent = nullptr);

  CDbgCtrl_Detailed* DetailedPage() const { return m_page; }

 protected:
  void OnInitDialog() override;
  void OnDestroyWindow() override;

 private:
  CDbgCtrl_Detailed* m_page;
};
