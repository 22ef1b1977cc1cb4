#pragma once

// The one sheet in which the console shows and edits items: the modeless sheet the document
// keeps for the current selection, modal sheets, and the new-item sheet (a wizard). It holds
// its own copy of the selection, the change sets its pages fill and the warnings (through
// CSheetChanges), the current page category, and follows the document's hints so that its
// pages always fit the selection.

#include "CNodeSelection.h"
#include "CMPAdminPropertySheet.h"
#include "CSheetChanges.h"
#include "IDocumentUpdateTarget.h"
#include "IPropertyPageSets.h"

#include <QPoint>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAdminDoc;
class CItemPropertyPage;
class QPushButton;

// Page classes by name (the page table's run-time classes).
class CPageClassRegistry {
 public:
  using Factory = std::function<CItemPropertyPage*()>;
  // Who may see a class's pages, when its pages answer IsApplicable by a known rule alone:
  // the page-set builder then asks the rule once per build instead of making each page.
  enum class Rule { OwnTest, NodePage };
  // A node page's own test of the selection (on the selection's first server), past the node
  // pages' rule: its pages' IsApplicable calls it too, so the builder asks it without a page.
  // What only a sheet knows (new-item mode) stays with the page; so does a test that reads
  // every node's row and more (the builder runs on every selection change).
  using SelectionTest = bool (*)(const CNodeSelection& selection);
  static void Register(const std::string& name, Factory factory, Rule rule = Rule::OwnTest,
                       SelectionTest test = nullptr);
  static void Unregister(const std::string& name);
  static bool IsRegistered(const std::string& name);
  static Rule RuleOf(const std::string& name);
  static SelectionTest TestOf(const std::string& name);
  // Both at once, for the builder (one look-up per class): whether a registered class answers
  // by the node pages' rule, and its own test (or none).
  static bool ByNodePageRule(const std::string& name, SelectionTest& test);
  // A new page of the class (named after it), or null for an unknown class.
  static CItemPropertyPage* Create(const std::string& name);
};

constexpr int kNoCategory = 21;

class CMultiPropertySheet : public CMPAdminPropertySheet,
                            public CSheetChanges,
                            public IDocumentUpdateTarget {
  Q_OBJECT

 public:
  // Wizard buttons of a new-item sheet, with the ids of the system's sheets.
  static constexpr int kIdBack = 0x3023;
  static constexpr int kIdNext = 0x3024;
  static constexpr int kIdFinish = 0x3025;

  CMultiPropertySheet(CAdminDoc* owner, QWidget* parent = nullptr, int firstPage = 0);
  ~CMultiPropertySheet() override;

  // --- Page set ---
  void LoadPages(const CNodeSelection& selection, const CPageSet& pageSet, int category,
                 bool refreshExisting);
  void AddPageOfClass(const std::string& pageClass, const CNodeSelection& selection);
  std::string GetNewItemTitle(CItemPropertyPage* page);
  void DropPage(CItemPropertyPage* page);
  CItemPropertyPage* FindPage(const std::string& pageClass) const;
  void NotifyPagesLoaded();
  CItemPropertyPage* GetItemPage(int index) const;
  std::vector<ISheetPage*> GetSheetPages() const override;
  // The page sets the sheet reloads from (null: none, an empty set).
  void SetPageSets(IPropertyPageSets* pageSets) { m_pageSets = pageSets; }
  IPropertyPageSets* GetPageSets() const { return m_pageSets; }

  // --- Apply ---
  bool HasUnappliedChanges() const;
  bool ApplyNow();
  // Asks 1042 when there are unapplied changes: Yes applies; false for Cancel or a failed apply.
  bool ConfirmApply();

  // --- Notifications ---
  void OnDocumentUpdate(int hint, CKernelData* server) override;
  bool IsSelectedServer(const CKernelData* server) const;
  // A click in the category bar: Cancel on 1042 keeps the category and the bar's mark.
  void OnCategoryChanged(int category) override;
  int GetCurrentCategory() const { return m_currentCategory; }

  // --- Category bar ---
  // Brings the bar's categories in line with a page set after a load: categories the set
  // lacks go, new ones are appended in the set's order, the current one is marked.
  // (ShowCategoryBar is the base's.)
  void UpdateCategoryBar(const CPageSet& pageSet);

  // --- Placement by document path ---
  void SavePlacement();
  void RestorePlacement();
  static std::map<std::string, QPoint>& Placements();
  static std::vector<CMultiPropertySheet*>& OpenSheets();

  // --- Title (the document words it: CAdminDoc::GetSheetTitle) ---
  void UpdateTitle();

  // --- New-item mode: the wizard ---
  void SetNewItems(CDatabaseMsg* newItems);
  int DoModal();
  // Back, Next and Finish of the wizard.
  void WizardBack();
  void WizardNext();
  bool WizardFinish();
  // Back on any page but the first, Finish on the last, Next on the others.
  void UpdateWizardButtons();

  CAdminDoc* m_owner;
  CNodeSelection m_selection;
  bool m_severalSelected = false;
  bool m_windowAlive = false;
  bool m_reloadPending = false;
  int m_currentCategory = kNoCategory;

  // The text the no-properties page shows (1011 or 1027), for tests.
  std::string NoPagesText() const;

 protected:
  void OnInitDialog() override;
  void OnDestroyWindow() override;

 private:
  void AddItemPage(CItemPropertyPage* page, const std::string& title);
  void RemoveItemPage(CItemPropertyPage* page);
  void AddNoPagesPage(unsigned messageId);
  void ShowAgain(int category, bool activate, bool refresh);
  void CloseSheet();

  IPropertyPageSets* m_pageSets = nullptr;
  std::vector<CItemPropertyPage*> m_itemPages;
  QPushButton* m_back = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_finish = nullptr;
  bool m_closing = false;
};
