#pragma once

// What the context menu needs of the property-sheet framework: the page set of a
// selection grouped by category, the category captions and the page titles, and whether
// the members of selected groups can be shown. CNoPropertyPageSets answers with no pages
// until the sheets provide their own.

#include "CNodeSelection.h"

#include <string>
#include <vector>

struct CategoryPages {
  int category = 0;
  std::vector<std::string> pageClasses;
};

struct CPageSet {
  // False: one plain list (the first entry of `categories`).
  bool categorised = false;
  std::vector<CategoryPages> categories;
};

class IPropertyPageSets {
 public:
  virtual ~IPropertyPageSets() = default;
  virtual CPageSet GetPageSet(const CNodeSelection& selection) = 0;
  // String id of the category's caption, 0 for an unknown category.
  virtual unsigned GetPageCategoryStringId(int category) = 0;
  // Appends the title of each page class, in list order.
  virtual void GetPageTitles(const std::vector<std::string>& pageClasses,
                             std::vector<std::string>& titles) = 0;
  // Administrative groups only, no folders, level 2, one server, and at least one member.
  virtual bool CanShowPropertiesOfView(const CNodeSelection& selection);
};

class CNoPropertyPageSets : public IPropertyPageSets {
 public:
  CPageSet GetPageSet(const CNodeSelection&) override { return {}; }
  unsigned GetPageCategoryStringId(int) override { return 0; }
  void GetPageTitles(const std::vector<std::string>&, std::vector<std::string>&) override {}
};
