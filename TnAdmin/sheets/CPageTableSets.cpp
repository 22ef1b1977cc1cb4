/*
 * Passes the page-set questions on to free functions and the page class registry, keeping no state
 * of its own.
 */
#include "CPageTableSets.h"

#include "CItemPropertyPage.h"
#include "CMultiPropertySheet.h"
#include "PageCategories.h"
#include "PageTable.h"

#include <memory>

CPageSet CPageTableSets::GetPageSet(const CNodeSelection& selection) {
  return BuildPageSet(selection);
}

unsigned CPageTableSets::GetPageCategoryStringId(int category) {
  // The leading :: picks the free function; without it the method would call itself.
  return ::GetPageCategoryStringId(category);
}

void CPageTableSets::GetPageTitles(const std::vector<std::string>& pageClasses,
                                   std::vector<std::string>& titles) {
  for (const std::string& pageClass : pageClasses) {
    std::unique_ptr<CItemPropertyPage> page(CPageClassRegistry::Create(pageClass));
    std::string title;
    if (page) page->GetPageTitle(&title);
    // Runs for a null page too, so titles grows by one entry per class, in the same order.
    titles.push_back(title);
  }
}
