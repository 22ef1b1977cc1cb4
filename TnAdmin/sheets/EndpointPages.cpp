#include "EndpointPages.h"

#include "CGeneralPage.h"
#include "CH323Page.h"
#include "CMultiPropertySheet.h"
#include "CStatusPage.h"

void RegisterEndpointPages() {
  // The General page shows for every node page selection; the others add a test of their own.
  CPageClassRegistry::Register(
      CGeneralPage::kClassName, [] { return new CGeneralPage; },
      CPageClassRegistry::Rule::NodePage);
  CPageClassRegistry::Register(
      CStatusPage::kClassName, [] { return new CStatusPage; }, CPageClassRegistry::Rule::NodePage,
      &CStatusPage::FitsSelection);
  CPageClassRegistry::Register(
      CH323Page::kClassName, [] { return new CH323Page; }, CPageClassRegistry::Rule::NodePage,
      &CH323Page::FitsSelection);
}
