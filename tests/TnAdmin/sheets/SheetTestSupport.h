#pragma once

// Helpers the sheet tests share: a sender that records what a sheet sends and answers from
// a script, a node page with a description edit, a check box and an address edit, and a
// page table that offers it.

#include "CItemPropertyPage.h"
#include "CKernelData.h"
#include "CMultiPropertySheet.h"
#include "CNodePropertyPage.h"
#include "ChangeRows.h"
#include "IChangeSender.h"
#include "IPropertyPageSets.h"
#include "SheetPrompts.h"

#include "util/UserInteraction.h"

#include "CDataExchange.h"

#include "data/CDatabaseMsg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <deque>
#include <string>
#include <vector>

namespace sheettest {

// Records every send: the action, each table as "id:rows" and the first key text of each row
// (as its key entry holds it). Answers from the script (true: acknowledged), true when empty.
class RecordingSender : public IChangeSender {
 public:
  struct Sent {
    int16_t action;
    std::vector<std::string> tables;
    std::vector<std::string> keys;
  };
  bool SendDBMessage(CKernelData&, CDatabaseMsg& set, int16_t action, unsigned msgId) override {
    Sent sent{action, {}, {}};
    for (int t = 0; t < set.GetTableCount(); ++t) {
      CBaseData* table = set.GetTable(t);
      sent.tables.push_back(std::to_string(table->GetTableId()) + ":" +
                            std::to_string(table->GetRecordCount()));
      if (table->GetKeyFieldCount() == 0) continue;
      const char* keyField = table->GetKeyFieldName(0);
      const int offset = table->GetKeyComponentOffset(keyField);
      const int index = table->GetFieldIndex(keyField);
      for (int r = 0; r < table->GetRecordCount() && offset >= 0; ++r) {
        const char* key = reinterpret_cast<const char*>(table->GetKey(r)) + offset;
        sent.keys.emplace_back(key, strnlen(key, table->GetFieldSizeByIndex(index)));
      }
    }
    sends.push_back(sent);
    msgIds.push_back(msgId);
    if (script.empty()) return true;
    const bool answer = script.front();
    script.pop_front();
    return answer;
  }
  std::vector<int16_t> Actions() const {
    std::vector<int16_t> actions;
    for (const Sent& s : sends) actions.push_back(s.action);
    return actions;
  }
  std::vector<Sent> sends;
  std::vector<unsigned> msgIds;
  std::deque<bool> script;
};

// The sheet's message boxes from a script: records each string id and answers in order
// (IDOK when the script is empty).
class ScriptedPrompts : public ISheetPrompts {
 public:
  int ShowAppMessage(unsigned stringId, unsigned, const std::string&) override {
    return Answer(stringId);
  }
  int MessageBox(unsigned stringId, unsigned) override { return Answer(stringId); }
  std::vector<unsigned> asked;
  std::deque<int> answers;

 private:
  int Answer(unsigned stringId) {
    asked.push_back(stringId);
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

// Control ids and dirty bits of the description page.
constexpr int kDescriptionLabel = 1000, kDescription = 1001, kBusy = 1002, kAddressLabel = 1003,
              kAddress = 1004, kLocationLabel = 1005, kLocation = 1006;
constexpr int kDescriptionBit = 0, kBusyBit = 1, kAddressBit = 2;

// In the layout form: each label with its field on one row.
inline const DialogTemplate& DescriptionTemplate() {
  static const DlgItem items[] = {
      {.id = kDescriptionLabel, .kind = DlgKind::Static, .caption = "&Description:"},
      {.id = kDescription,
       .kind = DlgKind::Edit,
       .cx = 150,
       .style = DS_SAMEROW | DS_BORDER,
       .limitMax = 32},
      {.id = kBusy, .kind = DlgKind::CheckBox3State, .caption = "Forward on &busy"},
      {.id = kAddressLabel, .kind = DlgKind::Static, .caption = "&IP address:"},
      {.id = kAddress, .kind = DlgKind::IPEdit, .style = DS_SAMEROW},
      {.id = kLocationLabel, .kind = DlgKind::Static, .caption = "&Location:"},
      {.id = kLocation, .kind = DlgKind::ComboDropList, .style = DS_SAMEROW},
  };
  static const DialogTemplate tpl = {.id = 3100,
                                     .caption = "General",
                                     .fontName = "MS Sans Serif",
                                     .pointSize = 8,
                                     .cx = 252,
                                     .cy = 120,
                                     .items = items,
                                     .count = sizeof items / sizeof items[0],
                                     .form = DlgForm::Layout};
  return tpl;
}

// Edits Description, FOBEnabled and StrIPAddress of the selected nodes (table 76).
class CDescriptionTestPage : public CNodePropertyPage {
 public:
  static constexpr const char* kClassName = "CDescriptionTestPage";
  // It follows updates of the node rows it shows, as a page showing their fields does.
  CDescriptionTestPage() : CNodePropertyPage(DescriptionTemplate()) {
    m_watchedTables.push_back(kNodeBaseTableId);
  }

  // With requireText a save refuses an empty description (a failed data exchange).
  void DoDataExchange(CDataExchange& dx) override {
    if (!dx.m_bSaveAndValidate || !requireText) return;
    dx.PrepareCtrl(kDescription);
    if (Control<QLineEdit>(kDescription)->text().isEmpty()) dx.Fail("Please type a description.");
  }
  void OnInitDialog() override {
    WatchControl(kDescriptionBit, control(kDescription));
    WatchControl(kBusyBit, control(kBusy));
    WatchControl(kAddressBit, control(kAddress));
    auto* combo = Control<QComboBox>(kLocation);
    combo->addItem(QStringLiteral("N/A lab"), 7);
    combo->addItem(QStringLiteral("Stockholm"), 8);
    combo->addItem(QStringLiteral("Lund"), 9);
    CNodePropertyPage::OnInitDialog();
  }
  std::vector<const uint8_t*> Rows() {
    std::vector<const uint8_t*> rows;
    if (CKernelData* server = GetServer(0))
      server->GetRecordsByKeys(m_sheet->m_selection.Keys(), kNodeBaseTableId, rows);
    return rows;
  }
  void Refresh() override {
    CNodePropertyPage::Refresh();
    ++refreshes;
    if (!IsCreated() || GetServer(0) == nullptr) return;
    CBaseData* nodes = GetServer(0)->GetTable(kNodeBaseTableId);
    const bool several = m_sheet->m_selection.GetCount() > 1;
    std::string description = kMultiNoneText, address = kMultiNoneText;
    int busy = kMultiNone;
    for (const uint8_t* row : Rows()) {
      MergeMultiText(description, CKernelData::RowText(nodes, row, "Description"), several, false);
      MergeMultiText(address, CKernelData::RowText(nodes, row, "StrIPAddress"), several, false);
      MergeMultiValue(busy, int(CKernelData::RowInt(nodes, row, "FOBEnabled")));
    }
    SetText(control(kDescription), QString::fromStdString(description));
    SetText(control(kAddress), QString::fromStdString(address));
    SetCheck(Control<QCheckBox>(kBusy), busy);
  }
  void OnOK() override {
    ++oks;
    CBaseData* changes = GetChangeTable(m_sheet->GetUpdates(), kNodeBaseTableId);
    if (changes == nullptr) return;
    bool any = false;
    for (const uint8_t* row : Rows()) {
      bool changed = false, added = false;
      const uint8_t* change = GetChangeRecord(*changes, row, &added);
      StoreText(kDescriptionBit, control(kDescription), *changes, change, "Description", changed);
      StoreCheck(kBusyBit, Control<QCheckBox>(kBusy), *changes, change, "FOBEnabled", changed);
      StoreIPText(kAddressBit, control(kAddress), *changes, change, "StrIPAddress", changed);
      if (!changed && added) changes->DeleteByKey(KeyImageOf(*changes, row).data());
      any = any || changed;
    }
    CheckRebootWarning(any);
  }
  int refreshes = 0;
  int oks = 0;
  bool requireText = false;
};

// The page table of the tests: every selection gets the description page.
class TestPageSets : public IPropertyPageSets {
 public:
  CPageSet GetPageSet(const CNodeSelection&) override {
    CPageSet set;
    set.categorised = categories.size() > 1;
    for (int category : categories) set.categories.push_back({category, classes});
    return set;
  }
  std::vector<std::string> classes{CDescriptionTestPage::kClassName};
  std::vector<int> categories{0};
  unsigned GetPageCategoryStringId(int) override { return 0; }
  void GetPageTitles(const std::vector<std::string>&, std::vector<std::string>&) override {}
};

// The same page under a second class name, for sheets of two pages.
inline constexpr const char* kSecondPageClass = "CSecondTestPage";

inline void RegisterTestPages() {
  CPageClassRegistry::Register(CDescriptionTestPage::kClassName,
                               [] { return new CDescriptionTestPage; });
  CPageClassRegistry::Register(kSecondPageClass, [] { return new CDescriptionTestPage; });
}

}  // namespace sheettest
