#include "EndpointPages.h"

#include "CGeneralPage.h"
#include "CH323Page.h"
#include "CMultiPropertySheet.h"
#include "CStatusPage.h"

void RegisterEndpointPages() {
  // The General page shows for every node page selection; the others test it themselves.
  CPageClassRegistry::Register(
      CGeneralPage::kClassName, [] { return new CGeneralPage; },
      CPageClassRegistry::Rule::NodePage);
  CPageClassRegistry::Register(CStatusPage::kClassName, [] { return new CStatusPage; });
  CPageClassRegistry::Register(CH323Page::kClassName, [] { return new CH323Page; });
}
