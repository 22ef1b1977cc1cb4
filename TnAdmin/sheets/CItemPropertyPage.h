#pragma once

// The base of every page a property sheet shows. A page copies the rows it edits from its
// server, records which controls the user changed (the dirty mask, one bit per control
// number 0..31 that the page gives its controls), and on Apply writes the changed controls
// into the sheet's change sets; the last page to apply makes the sheet send them. Pages
// never send anything and never change the server's tables.
//
// The controls are built the first time the page is shown; pages never shown take part in
// no apply. A check that fails (a failed data exchange) is an answer of the apply, never an
// exception that leaves the page.

#include "CControlApplicability.h"
#include "CDefaultControlApplicability.h"
#include "CQtPropertyPage.h"
#include "IControlRulePage.h"
#include "ISheetPage.h"
#include "MultiValues.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CBaseData;
class CDataExchange;
class CDatabaseMsg;
class CKernelData;
class CMultiPropertySheet;
class CNodeSelection;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSlider;

class CItemPropertyPage : public CQtPropertyPage, public ISheetPage, public IControlRulePage {
  Q_OBJECT

 public:
  explicit CItemPropertyPage(const DialogTemplate& tpl, QWidget* parent = nullptr);
  ~CItemPropertyPage() override;

  // The name pages are created by (the page table's class name).
  const std::string& GetRuntimeClass() const { return m_runtimeClass; }
  void SetRuntimeClass(const std::string& name) { m_runtimeClass = name; }

  // --- Framework operations ---
  // The apply of the sheet reaching this page (PSN_APPLY): the sheet's protocol.
  bool OnApply() override;
  void OnInitDialog() override;
  void OnSetActive() override;
  bool OnKillActive() override;
  virtual void OnWizardBack();
  // Finish of a wizard or new-item sheet: false keeps the wizard open.
  virtual bool OnWizardFinish();
  virtual void DoDataExchange(CDataExchange&) {}
  // Runs the data exchange; false (after the failed check showed its message) when a check
  // failed on a save.
  bool UpdateData(bool saveAndValidate = true);
  // What a page's apply does: OnOK. Pages that need more override it.
  virtual bool OnPageApply();
  // The page's contribution to the change sets.
  virtual void OnOK() {}
  // A user's selection in a combo box: the mixed item goes unless it is the one chosen.
  virtual void OnComboSelChange(QComboBox* combo);

  // --- The page's own operations, in their order ---
  virtual bool ApplyToControl(QWidget* control, bool enable);
  virtual bool ApplyToControlForSelection(QWidget* control,
                                          const std::vector<const uint8_t*>& rows);
  virtual void ApplyToAllControlsForSelection(const std::vector<const uint8_t*>& rows);
  virtual void ApplyToAllControls(bool enable);
  virtual void ApplyToControlRangeForSelection(int firstId, int lastId,
                                               const std::vector<const uint8_t*>& rows);
  virtual void ApplyToControlRangeByWnd(QWidget* first, QWidget* last, bool enable);
  virtual void ApplyToControlRange(int firstId, int lastId, bool enable, int* cache = nullptr);
  virtual void OnPagesLoaded() {}
  void Refresh() override;
  virtual bool OnServerNotify(int hint, CKernelData* object);
  virtual void ReloadNames() {}
  virtual bool IsApplicable(const CNodeSelection& selection);
  // With no text: whether the page gives its own tab title. With one: the text takes the
  // caption of the page's template and the answer is still false.
  virtual bool GetPageTitle(std::string* title);
  bool CanEdit() override { return m_adminLevel > 2; }
  CKernelData* GetServer(int index) override;
  bool CanApply() override { return true; }
  void OnChangesSaved() override;
  bool CreateNewNodes(CDatabaseMsg& tables) override;

  // --- Members pages call ---
  bool ComputeAdminLevel(const CNodeSelection& selection);
  // The level the selection's pages work at: the first item's server's, or 0 when the items
  // lie on several servers (or none).
  static int SelectionAdminLevel(const CNodeSelection& selection);
  CBaseData* GetChangeTable(CDatabaseMsg& set, int16_t tableId);
  const uint8_t* GetChangeRecord(CBaseData& changeTable, const uint8_t* serverRow,
                                 bool* added = nullptr);
  bool ApplyPage();
  bool SaveChangesToServer();
  bool SendChangeSet(CDatabaseMsg& set, int16_t action);

  // --- Setting controls from merged values ---
  void SetCheck(QCheckBox* box, int value);
  void SetCheckWithText(QWidget* companion, QCheckBox* box, int value, bool showAlways);
  void ApplyCheckToControls(QWidget* control, QCheckBox* box, QWidget* second = nullptr);
  void CheckRadio(int firstId, int lastId, int index);
  void SetText(QWidget* control, const QString& text);
  void SetIntText(QWidget* control, int value);
  void SelectComboByData(QComboBox* combo, int value);
  void SelectListByData(QListWidget* list, int value);
  void SetSliderValue(QSlider* slider, QLabel* label, int value, int mixedTickFrequency,
                      int tickFrequency);
  void OnSliderScroll(QSlider* slider, QLabel* label, int mixedTickFrequency, int tickFrequency);

  // --- Reading controls ---
  int GetCheck(QCheckBox* box);
  int GetComboData(QComboBox* combo);
  int GetComboChange(QComboBox* combo, int& selected);
  static QString ControlText(const QWidget* control);

  // --- Storing controls in OnOK (bit: the control's number in the dirty mask) ---
  bool StoreCheck(int bit, QCheckBox* box, uint8_t& field, bool& changed);
  void StoreText(int bit, QWidget* control, char* field, size_t width, bool& changed);
  void StoreIPText(int bit, QWidget* edit, char* field, size_t width, bool& changed);
  // The same on a named field of a change row of the table.
  bool StoreCheck(int bit, QCheckBox* box, CBaseData& table, const uint8_t* row, const char* name,
                  bool& changed);
  void StoreText(int bit, QWidget* control, CBaseData& table, const uint8_t* row, const char* name,
                 bool& changed);
  void StoreIPText(int bit, QWidget* edit, CBaseData& table, const uint8_t* row, const char* name,
                   bool& changed);

  // --- Dirty mask ---
  uint32_t GetDirtyMask() const { return m_dirtyMask; }
  bool IsDirty(int bit) const { return bit >= 0 && bit < 32 && (m_dirtyMask >> bit) & 1u; }
  // A user's change of control number `bit`: the bit is set and the sheet's Apply enabled.
  void SetDirty(int bit);
  // Connects the user's edits of the control (never the page's own filling) to SetDirty.
  void WatchControl(int bit, QWidget* control);
  // While a page fills its controls, no change counts as the user's.
  class CFilling {
   public:
    explicit CFilling(CItemPropertyPage& page) : m_page(page), m_was(page.m_filling) {
      page.m_filling = true;
    }
    ~CFilling() { m_page.m_filling = m_was; }

   private:
    CItemPropertyPage& m_page;
    bool m_was;
  };

  // --- Control rules and layout ---
  void SetControlApplicability(int id, CControlApplicability* rule);
  void SetApplicabilityForAll(CControlApplicability* rule);
  void RecordControlPositions();
  void ShowControlRange(int firstId, int nextId, bool show, bool& shown, int stopId = 0);
  // The page's controls in declaration order.
  std::vector<QWidget*> ControlsInOrder();

  // --- Settings store ---
  static void WriteSetting(const std::string& key, int value);
  static int ReadSettingInt(const std::string& key, int& value, int defaultValue);

  // --- IControlRulePage ---
  const CNodeSelection* GetSheetSelection() override;

  // --- ISheetPage ---
  bool IsPageCreated() const override { return IsCreated(); }
  uint8_t GetPageAdminLevel() const override { return m_adminLevel; }
  PageApplyResult RunApply() override;

  // --- Members, as the sheet and the pages use them ---
  CMultiPropertySheet* m_sheet = nullptr;
  CKernelData* m_server = nullptr;
  bool m_remove = false;
  bool m_removing = false;
  uint8_t m_adminLevel = 0;
  std::map<int, int> m_controlPositions;
  std::map<int, CControlApplicability*> m_controlRules;
  uint32_t m_dirtyMask = 0;
  bool m_back = false;

 private:
  bool IsWizard() const;
  void OnUserChange(int bit);

  std::string m_runtimeClass;
  bool m_filling = false;
  CDefaultControlApplicability m_defaultRule;
};
