/*
 * Keeps the tabs of a property sheet in step with a selection, making pages through a registry of
 * factories keyed by class name. LoadPages does the main work: it drops pages that no longer fit,
 * stores the selection, refreshes the pages kept, adds new ones and returns to the active page.
 * Document hints and category clicks lead back to it, directly or through ShowAgain. m_itemPages
 * runs parallel to the tabs, so an index into one serves for the other. SetNewItems turns the
 * sheet into a wizard, which stays out of OpenSheets and the remembered placements.
 */
#include "CMultiPropertySheet.h"

#include "CAdminDoc.h"
#include "CItemPropertyPage.h"
#include "CKernelData.h"
#include "CNoPagesDescPage.h"
#include "DocumentHints.h"
#include "ItemNames.h"
#include "SelectedDevices.h"

#include "link/CAdminKernelConnection.h"
#include "util/StringTable.h"
#include "util/UserInteraction.h"

#include "CDialogBuilder.h"
#include "PlainText.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace {

// String table ids. 1011 and 1027 explain an empty sheet, 1042 asks about unapplied changes, and
// 1521 and 1023 open and close the tab title of a new item's page.
constexpr unsigned kNoSharedPropertiesId = 1011;
constexpr unsigned kNoPermissionId = 1027;
constexpr unsigned kPropertiesId = 1023;
constexpr unsigned kNewId = 1521;
constexpr unsigned kApplyChangesId = 1042;

// A registered page class: how to make its pages and how the builder may ask about them.
struct PageClass {
  // Returns a new page that the caller owns until the page is added to a sheet.
  CPageClassRegistry::Factory factory;
  CPageClassRegistry::Rule rule = CPageClassRegistry::Rule::OwnTest;
  CPageClassRegistry::SelectionTest test = nullptr;
};

// The map is built on first use, so a static initialiser in another source file can register a
// class whatever the initialisation order.
std::map<std::string, PageClass>& Classes() {
  static std::map<std::string, PageClass> classes;
  return classes;
}

// The pointer stays valid while other names are registered, since map nodes do not move; erasing
// this name ends it.
const PageClass* FindClass(const std::string& name) {
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second;
}

}  // namespace

void CPageClassRegistry::Register(const std::string& name, Factory factory, Rule rule,
                                  SelectionTest test) {
  // Registering a name again replaces its factory, rule and test together.
  Classes()[name] = {std::move(factory), rule, test};
}

void CPageClassRegistry::Unregister(const std::string& name) { Classes().erase(name); }

CPageClassRegistry::Rule CPageClassRegistry::RuleOf(const std::string& name) {
  const PageClass* found = FindClass(name);
  // An unknown name gives the same answer as a class registered with the default rule;
  // IsRegistered tells the two apart.
  return found ? found->rule : Rule::OwnTest;
}

CPageClassRegistry::SelectionTest CPageClassRegistry::TestOf(const std::string& name) {
  const PageClass* found = FindClass(name);
  return found ? found->test : nullptr;
}

bool CPageClassRegistry::ByNodePageRule(const std::string& name, SelectionTest& test) {
  const PageClass* found = FindClass(name);
  // On false the caller's test is left untouched. On true it may still be null, which means the
  // rule has no further test beside it.
  if (found == nullptr || found->rule != Rule::NodePage) return false;
  test = found->test;
  return true;
}

bool CPageClassRegistry::IsRegistered(const std::string& name) {
  return FindClass(name) != nullptr;
}

CItemPropertyPage* CPageClassRegistry::Create(const std::string& name) {
  const PageClass* found = FindClass(name);
  // Calling an empty std::function would throw, so a class registered without a factory counts as
  // unknown here.
  if (found == nullptr || !found->factory) return nullptr;
  CItemPropertyPage* page = found->factory();
  // The page carries the registered name, because FindPage and LoadPages match pages to a set's
  // classes by that string.
  if (page) page->SetRuntimeClass(name);
  return page;
}

CMultiPropertySheet::CMultiPropertySheet(CAdminDoc* owner, QWidget* parent, int firstPage)
    : CMPAdminPropertySheet(QString(), parent), m_owner(owner) {
  (void)firstPage;
  replayHeldMessages = [] { ReplayDeferredMessages(); };
  Tabs()->setUsesScrollButtons(true);
}

CMultiPropertySheet::~CMultiPropertySheet() {
  // Hidden while whole: the focus leaving an editable combo box reports a pick, which its
  // page hands to this sheet.
  hide();
  // OnDestroyWindow removes the sheet too; repeating it here covers a sheet deleted without that
  // call, and removing an absent pointer changes nothing.
  auto& open = OpenSheets();
  open.erase(std::remove(open.begin(), open.end(), this), open.end());
  // The document may point to another sheet by now, so its pointer is cleared only when it is this
  // one.
  if (m_owner && m_owner->GetPropertySheet() == this) m_owner->SetPropertySheet(nullptr);
  // Pages still in the sheet are the tab widget's children and go with it.
  m_itemPages.clear();
}

// ---------------------------------------------------------------------------------------
// Page set

std::vector<ISheetPage*> CMultiPropertySheet::GetSheetPages() const {
  return std::vector<ISheetPage*>(m_itemPages.begin(), m_itemPages.end());
}

CItemPropertyPage* CMultiPropertySheet::GetItemPage(int index) const {
  // An index of -1, as when no tab is active, gives null, so callers can pass GetActiveIndex()
  // unchecked.
  return index >= 0 && index < int(m_itemPages.size()) ? m_itemPages[size_t(index)] : nullptr;
}

CItemPropertyPage* CMultiPropertySheet::FindPage(const std::string& pageClass) const {
  for (CItemPropertyPage* page : m_itemPages)
    if (page->GetRuntimeClass() == pageClass) return page;
  return nullptr;
}

void CMultiPropertySheet::AddItemPage(CItemPropertyPage* page, const std::string& title) {
  page->m_sheet = this;
  page->m_removing = false;
  SetPageTitle(page, QString::fromStdString(title));
  // The list takes the page before the tabs do, so code that runs during AddPage already finds it
  // there.
  m_itemPages.push_back(page);
  AddPage(page);
}

void CMultiPropertySheet::RemoveItemPage(CItemPropertyPage* page) {
  m_itemPages.erase(std::remove(m_itemPages.begin(), m_itemPages.end(), page), m_itemPages.end());
  RemovePage(page);
}

// The caller must not use the page afterwards: one without controls is deleted at once, the others
// when control returns to the event loop. Nothing is asked or applied for its edits.
void CMultiPropertySheet::DropPage(CItemPropertyPage* page) {
  if (page == nullptr) return;
  page->SetModified(false);
  page->m_removing = true;
  RemoveItemPage(page);
  // A page may be on the call stack (it asked to go while it was told a hint): it goes
  // later, or with the sheet should that come first.
  if (page->IsCreated()) {
    page->setParent(this);
    page->hide();
    page->deleteLater();
  } else {
    delete page;
  }
}

// Pages are matched to the category's classes by name, and a page that still fits stays the same
// object. With pages A and B and classes B and C, A is dropped, B is kept and C is appended,
// provided that B and C apply to the selection. The steps depend on their order: the title and the
// new pages read m_selection, which step 4 sets.
void CMultiPropertySheet::LoadPages(const CNodeSelection& selection, const CPageSet& pageSet,
                                    int category, bool refreshExisting) {
  // 1. The active page, to come back to.
  std::string activeClass;
  int activeIndex = -1;
  // The class name is remembered instead of the pointer, because step 3 may delete the page.
  if (m_windowAlive) {
    activeIndex = GetActiveIndex();
    if (CItemPropertyPage* active = GetItemPage(activeIndex))
      activeClass = active->GetRuntimeClass();
  }

  // 2. The category and its classes.
  if (category != kNoCategory) m_currentCategory = category;
  const CategoryPages* current = nullptr;
  for (const CategoryPages& entry : pageSet.categories)
    if (entry.category == m_currentCategory) current = &entry;
  // A current category the set lacks gives way to the set's first: with 5 current and a set of 3
  // and 7, 3 is shown. An empty set leaves the category as it is and the class list empty.
  if ((m_currentCategory == kNoCategory || current == nullptr) && !pageSet.categories.empty()) {
    current = &pageSet.categories.front();
    m_currentCategory = current->category;
  }
  // A copy, since step 6 strikes out the classes already served and the page set is const.
  std::vector<std::string> classes;
  if (current) classes = current->pageClasses;

  // 3. Pages that no longer fit go.
  for (CItemPropertyPage* page : std::vector<CItemPropertyPage*>(m_itemPages)) {
    // The loop walks a copy of the page list, because DropPage erases from m_itemPages.
    const bool listed =
        std::find(classes.begin(), classes.end(), page->GetRuntimeClass()) != classes.end();
    if (!listed || !page->IsApplicable(selection)) DropPage(page);
  }

  // 4. The selection.
  if (&selection != &m_selection) m_selection = selection;
  m_severalSelected = m_selection.GetCount() > 1;

  // 5. The title.
  UpdateTitle();

  // 6. Pages kept.
  if (refreshExisting) {
    // Each page kept takes its class off the list, so step 7 sees only the rest. Without
    // refreshExisting the list stays whole, and AddPageOfClass passes over the classes that have a
    // page.
    for (CItemPropertyPage* page : m_itemPages) {
      auto it = std::find(classes.begin(), classes.end(), page->GetRuntimeClass());
      if (it == classes.end()) continue;
      if (page->IsCreated()) page->Refresh();
      classes.erase(it);
    }
  }

  // 7. New pages.
  for (const std::string& pageClass : classes) AddPageOfClass(pageClass, m_selection);

  // 8. Nothing to show.
  bool emptySet = true;
  // A set without a single class gives text 1011. If classes are listed but the current category
  // yields no page, the text is 1027.
  for (const CategoryPages& entry : pageSet.categories)
    if (!entry.pageClasses.empty()) emptySet = false;
  if (emptySet)
    AddNoPagesPage(kNoSharedPropertiesId);
  else if (m_itemPages.empty())
    AddNoPagesPage(kNoPermissionId);

  // 9. - 11. The active page.
  if (m_windowAlive && GetActiveIndex() < 0 && PageCount() > 0) SetActivePage(0);
  NotifyPagesLoaded();
  if (!activeClass.empty()) {
    if (CItemPropertyPage* page = FindPage(activeClass)) {
      // The page's position may have shifted when pages before it went: from tab 2 to tab 1, for
      // example. It is activated again if it is not the active tab or if its index changed.
      const int index =
          int(std::find(m_itemPages.begin(), m_itemPages.end(), page) - m_itemPages.begin());
      if (GetActiveIndex() != index || index != activeIndex) SetActivePage(index);
    }
  }
}

void CMultiPropertySheet::AddPageOfClass(const std::string& pageClass,
                                         const CNodeSelection& selection) {
  // One page per class: a class listed twice, or one whose page was kept, adds nothing.
  if (FindPage(pageClass)) return;
  CItemPropertyPage* page = CPageClassRegistry::Create(pageClass);
  if (page == nullptr) return;
  // Set before IsApplicable, since a page's test may need its sheet, for instance to know about
  // new-item mode.
  page->m_sheet = this;
  if (!page->IsApplicable(selection)) {
    // The page is in neither the list nor the tabs yet, so a plain delete is enough.
    delete page;
    return;
  }
  std::string title = page->Title().toStdString();
  // Outside new-item mode, GetPageTitle(nullptr) only asks whether the page words its own title;
  // the second call fetches it. Otherwise Title() stands.
  if (m_newItemMode) {
    title = GetNewItemTitle(page);
  } else if (page->GetPageTitle(nullptr)) {
    page->GetPageTitle(&title);
  }
  AddItemPage(page, title);
}

// For type name Node and page title General the result is text 1521, Node, the separator, General
// and text 1023. The type is that of the first selected item; an empty selection leaves it blank.
std::string CMultiPropertySheet::GetNewItemTitle(CItemPropertyPage* page) {
  std::string typeName;
  if (!m_selection.IsEmpty())
    GetItemTypeName(m_selection.GetType(0), typeName, m_selection.GetServer(0));
  std::string pageTitle;
  page->GetPageTitle(&pageTitle);
  return LoadResString(kNewId) + " " + typeName + kTitleSeparator + pageTitle + " " +
         LoadResString(kPropertiesId);
}

void CMultiPropertySheet::AddNoPagesPage(unsigned messageId) {
  CItemPropertyPage* page = CPageClassRegistry::Create(CNoPagesDescPage::kClassName);
  auto* noPages = dynamic_cast<CNoPagesDescPage*>(page);
  // When the registry does not supply the page, it is made here and must be named by hand, which
  // Create does otherwise.
  if (noPages == nullptr) {
    noPages = new CNoPagesDescPage;
    noPages->SetRuntimeClass(CNoPagesDescPage::kClassName);
  }
  noPages->m_sheet = this;
  noPages->IsApplicable(m_selection);
  AddItemPage(noPages, noPages->Title().toStdString());
  noPages->SetDescription(LoadResString(messageId));
}

std::string CMultiPropertySheet::NoPagesText() const {
  for (CItemPropertyPage* page : m_itemPages)
    if (auto* noPages = dynamic_cast<CNoPagesDescPage*>(page)) return noPages->m_text;
  return {};
}

void CMultiPropertySheet::NotifyPagesLoaded() {
  // A copy keeps the loop valid should a page change the list while it is told.
  for (CItemPropertyPage* page : std::vector<CItemPropertyPage*>(m_itemPages))
    page->OnPagesLoaded();
}

// ---------------------------------------------------------------------------------------
// Apply

bool CMultiPropertySheet::HasUnappliedChanges() const {
  // The Apply button's enabled state serves as the flag for changes; a sheet without the button
  // reports none.
  QPushButton* apply = Button(kIdApply);
  return apply && apply->isEnabled();
}

bool CMultiPropertySheet::ApplyNow() {
  // The sheet is active while its pages apply, and a success hands activation back. This is null
  // when none of the application's windows is active, and then the sheet stays in front.
  QWidget* previous = QApplication::activeWindow();
  activateWindow();
  const bool applied = ApplyAll();
  // A failed apply leaves the sheet in front, with the page that refused.
  if (applied && previous && previous != this) previous->activateWindow();
  return applied;
}

bool CMultiPropertySheet::ConfirmApply() {
  if (!HasUnappliedChanges()) return true;
  const int answer = Prompts().MessageBox(kApplyChangesId, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDCANCEL) return false;
  // True means the caller may go on, not that the changes were saved: No goes on without applying.
  if (answer == IDNO) return true;
  return ApplyNow();
}

// ---------------------------------------------------------------------------------------
// Notifications

bool CMultiPropertySheet::IsSelectedServer(const CKernelData* server) const {
  return ::IsSelectedServer(m_selection, server);
}

void CMultiPropertySheet::OnDocumentUpdate(int hint, CKernelData* server) {
  if (m_closing) return;
  // The selection's server is gone or being reloaded, so the sheet closes before its pages are
  // told of this hint.
  if ((hint == HINT_SERVER_REMOVED || hint == HINT_SERVER_RELOAD) && IsSelectedServer(server)) {
    CloseSheet();
    return;
  }

  for (CItemPropertyPage* page : std::vector<CItemPropertyPage*>(m_itemPages)) {
    bool stays = false;
    // A page with controls handles the hint itself and asks to go through m_remove; the return
    // value is not used. A page without controls has no content to update, so only its fit to the
    // selection is tested again.
    if (page->IsCreated()) {
      page->OnServerNotify(hint, server);
      if (!page->m_remove) {
        page->ReloadNames();
        stays = true;
      }
    } else {
      stays = page->IsApplicable(m_selection);
    }
    if (!stays) DropPage(page);
  }
  // When every page has gone, the empty set brings up the page with text 1011, and the sheet's own
  // selection becomes empty with it.
  if (m_itemPages.empty()) LoadPages(CNodeSelection(), CPageSet(), kNoCategory, true);

  // Notes a rise of the admin level past 1, for example from 1 to 2 in the message's row. The
  // sheet is only marked here; the reload waits for HINT_DB_AFTER.
  if (hint == HINT_DB_BEFORE && server && server->GetAdminLevel() <= 1 &&
      IsSelectedServer(server)) {
    const uint8_t* row = nullptr;
    if (server->FindAdminInLastMessage(&row) && row) {
      CBaseData* admins = server->GetLastMessage().FindTableById(kAdminTableId);
      if (admins && CKernelData::RowInt(admins, row, "AdminLevel") > 1) m_reloadPending = true;
    }
  }
  if (hint == HINT_DB_AFTER) {
    if (IsSelectedServer(server) && server->GetLastMessage().FindTableById(kNodeBaseTableId))
      UpdateTitle();
    if (m_reloadPending) {
      // Cleared first, so a hint that arrives during the reload does not start another. The
      // category stays, and pages kept are tested against the selection but not refreshed.
      m_reloadPending = false;
      ShowAgain(kNoCategory, false, false);
    }
  }
  if (hint == HINT_SERVER_DATA_CHANGED && IsSelectedServer(server)) UpdateTitle();
}

void CMultiPropertySheet::ShowAgain(int category, bool activate, bool refresh) {
  // A copy, because the reload may assign m_selection while this selection is still being read.
  const CNodeSelection selection(m_selection);
  // The document's own sheet is shown again by the document (warnings, bar and all).
  if (m_owner && m_owner->GetPropertySheet() == this && CAdminDoc::GetPropertySheetHost()) {
    m_owner->ShowPropertySheet(selection, activate, category, {}, refresh);
    return;
  }
  // Without page sets the set is empty, and LoadPages shows text 1011.
  const CPageSet set = m_pageSets ? m_pageSets->GetPageSet(selection) : CPageSet();
  LoadPages(selection, set, category, refresh);
  // After LoadPages, which may have changed the current category that the bar marks.
  UpdateCategoryBar(set);
  if (activate && isVisible()) {
    raise();
    activateWindow();
  }
}

void CMultiPropertySheet::OnCategoryChanged(int category) {
  if (category == m_currentCategory) return;
  const int previous = m_currentCategory;
  m_currentCategory = category;
  // An empty selection undoes the switch without a question. After No the edits are not applied,
  // and pages that stay are refreshed.
  if (!m_selection.IsEmpty() && ConfirmApply()) {
    ShowAgain(category, true, true);
  } else {
    m_currentCategory = previous;
    // The click may have moved the list's own current item: the mark stays where it was.
    CategoryBar().SelectCategory(previous);
  }
}

void CMultiPropertySheet::UpdateCategoryBar(const CPageSet& pageSet) {
  SECMPShortcutBar& bar = CategoryBar();
  const auto inSet = [&pageSet](int category) {
    for (const CategoryPages& entry : pageSet.categories)
      if (entry.category == category) return true;
    return false;
  };
  bool changed = false;
  // Counts down, so a deletion does not shift the items still to be checked. With 3, 5 and 7 in
  // the bar and 5, 7 and 9 in the set, 3 goes here and 9 is appended below.
  for (int i = bar.GetItemCount() - 1; i >= 0; --i) {
    if (!inSet(bar.GetItemCategory(i))) {
      bar.DeleteItem(i);
      changed = true;
    }
  }
  for (const CategoryPages& entry : pageSet.categories)
    if (bar.FindCategory(entry.category) < 0 && bar.AddCategory(entry.category, -1) >= 0)
      changed = true;
  // The list exists with the sheet here, so the mark is set even before the window shows.
  bar.SelectCategory(m_currentCategory);
  if (changed) bar.Relayout();
}

void CMultiPropertySheet::CloseSheet() {
  // Set before reject(), so document hints that arrive during the closing are ignored.
  m_closing = true;
  reject();
}

// ---------------------------------------------------------------------------------------
// Title

void CMultiPropertySheet::UpdateTitle() {
  // Names from the server are shown as typed, "[*]" included.
  setWindowTitle(PlainWindowTitle(QString::fromStdString(CAdminDoc::GetSheetTitle(m_selection))));
}

// ---------------------------------------------------------------------------------------
// Placement

std::map<std::string, QPoint>& CMultiPropertySheet::Placements() {
  // Shared by all sheets and held in memory only, with the document's path as the key.
  static std::map<std::string, QPoint> placements;
  return placements;
}

std::vector<CMultiPropertySheet*>& CMultiPropertySheet::OpenSheets() {
  // The pointers do not own the sheets; each sheet takes itself out when its window or the object
  // goes.
  static std::vector<CMultiPropertySheet*> sheets;
  return sheets;
}

void CMultiPropertySheet::SavePlacement() {
  // A document without a path has no key of its own, so its sheet's place is not kept.
  if (m_owner == nullptr || m_owner->GetPathName().empty()) return;
  // For a maximised sheet normalGeometry gives the place it returns to, so the maximised corner is
  // not stored.
  Placements()[m_owner->GetPathName()] =
      normalGeometry().isValid() ? normalGeometry().topLeft() : frameGeometry().topLeft();
}

void CMultiPropertySheet::RestorePlacement() {
  if (m_owner == nullptr) return;
  auto it = Placements().find(m_owner->GetPathName());
  if (it == Placements().end()) return;
  move(it->second);
}

// ---------------------------------------------------------------------------------------
// Window

void CMultiPropertySheet::OnInitDialog() {
  CMPAdminPropertySheet::OnInitDialog();
  // From here on LoadPages asks the tabs for the active page and may set it.
  m_windowAlive = true;
  if (!m_newItemMode) {
    OpenSheets().push_back(this);
    RestorePlacement();
  } else {
    UpdateWizardButtons();
  }
}

void CMultiPropertySheet::OnDestroyWindow() {
  // A second run finds nothing left to remove, so the destructor can follow this at any time.
  m_windowAlive = false;
  if (!m_newItemMode) {
    auto& open = OpenSheets();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    SavePlacement();
  }
  if (m_owner && m_owner->GetPropertySheet() == this) m_owner->SetPropertySheet(nullptr);
}

// ---------------------------------------------------------------------------------------
// New-item mode

void CMultiPropertySheet::SetNewItems(CDatabaseMsg* newItems) {
  CSheetChanges::SetNewItems(newItems);
  Tabs()->tabBar()->hide();
  // A wizard has no Apply and no OK: Finish saves.
  for (int id : {kIdApply, kIdOk}) {
    if (QPushButton* button = Button(id)) {
      ButtonBox()->removeButton(button);
      // removeButton leaves the button without a parent; giving it back to the box keeps it owned,
      // and it is then hidden.
      button->setParent(ButtonBox());
      button->hide();
    }
  }
  struct ButtonDef {
    QPushButton** button;
    int id;
    const char* text;
  };
  const ButtonDef buttons[] = {{&m_back, kIdBack, "< &Back"},
                               {&m_next, kIdNext, "&Next >"},
                               {&m_finish, kIdFinish, "Finish"}};
  for (const ButtonDef& def : buttons) {
    if (*def.button) continue;
    *def.button = ButtonBox()->addButton(QString::fromUtf8(def.text), QDialogButtonBox::ActionRole);
    (*def.button)->setObjectName(CDialogBuilder::ControlName(def.id));
    (*def.button)->setProperty("controlId", def.id);
  }
  connect(m_back, &QPushButton::clicked, this, &CMultiPropertySheet::WizardBack);
  connect(m_next, &QPushButton::clicked, this, &CMultiPropertySheet::WizardNext);
  connect(m_finish, &QPushButton::clicked, this, [this] { WizardFinish(); });
  // Covers every change of tab, so the buttons fit the page however it was reached.
  connect(Tabs(), &QTabWidget::currentChanged, this, [this] { UpdateWizardButtons(); });
}

int CMultiPropertySheet::DoModal() { return exec(); }

void CMultiPropertySheet::UpdateWizardButtons() {
  // Without m_back the wizard's buttons have not been made yet.
  if (!m_newItemMode || m_back == nullptr) return;
  const int index = GetActiveIndex();
  // Of three pages, the first shows Next with Back disabled and the third shows Finish in place of
  // Next. A single page is first and last at once: Finish shows and Back is disabled.
  const bool last = index == PageCount() - 1;
  m_back->setEnabled(index > 0 && PageCount() > 1);
  m_next->setVisible(!last);
  m_finish->setVisible(last);
}

void CMultiPropertySheet::WizardBack() {
  const int index = GetActiveIndex();
  if (index <= 0) return;
  // The page being left is told before the switch, and it cannot refuse.
  if (CItemPropertyPage* page = GetItemPage(index)) page->OnWizardBack();
  SetActivePage(index - 1);
}

void CMultiPropertySheet::WizardNext() {
  const int index = GetActiveIndex();
  if (index + 1 < PageCount()) SetActivePage(index + 1);
}

bool CMultiPropertySheet::WizardFinish() {
  CItemPropertyPage* page = GetItemPage(GetActiveIndex());
  // The active page can refuse, and the wizard then stays open.
  if (page == nullptr || !page->OnWizardFinish()) return false;
  m_closing = true;
  // The qualified call below bypasses an override of done, so the window's clean-up is run here
  // first. DoModal then returns Accepted.
  OnDestroyWindow();
  QDialog::done(QDialog::Accepted);
  return true;
}
