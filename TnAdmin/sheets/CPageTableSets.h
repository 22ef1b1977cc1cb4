#pragma once

// The page sets of the console's sheets and context menus, from the page table: the
// selection's pages by category, the category captions and the pages' titles.

#include "IPropertyPageSets.h"

class CPageTableSets : public IPropertyPageSets {
 public:
  CPageSet GetPageSet(const CNodeSelection& selection) override;
  unsigned GetPageCategoryStringId(int category) override;
  // Each class's page is made, asked its title and deleted; an unknown class gives "".
  void GetPageTitles(const std::vector<std::string>& pageClasses,
                     std::vector<std::string>& titles) override;
};
