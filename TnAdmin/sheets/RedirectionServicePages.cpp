/*
 * Registers three page classes with the page factory, each under its own kClassName with a creator
 * that makes a fresh page on every call and the node pages' rule deciding when it applies.
 */
#include "RedirectionServicePages.h"

#include "CCallRedirectionPage.h"
#include "CGWServicesPage.h"
#include "CMCUServicesPage.h"
#include "CMultiPropertySheet.h"

void RegisterRedirectionServicePages() {
  CPageClassRegistry::Register(
      CCallRedirectionPage::kClassName, [] { return new CCallRedirectionPage; },
      CPageClassRegistry::Rule::NodePage);
  CPageClassRegistry::Register(
      CGWServicesPage::kClassName, [] { return new CGWServicesPage; },
      CPageClassRegistry::Rule::NodePage);
  CPageClassRegistry::Register(
      CMCUServicesPage::kClassName, [] { return new CMCUServicesPage; },
      CPageClassRegistry::Rule::NodePage);
}
