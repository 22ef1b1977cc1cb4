#pragma once

// The page table's sheets installed in the document as the console installs them: the
// placeholder pages registered, the page sets and the sheet host in place. Remove runs after
// the test's documents are gone: the sheets they closed are deleted first, then both are taken
// away again.

#include "CAdminDoc.h"
#include "CPageTableSets.h"
#include "CPlaceholderPage.h"
#include "CPropertySheetHost.h"

#include <QCoreApplication>
#include <QEvent>

struct PageTableSheets {
  void Install() {
    RegisterPlaceholderPages();
    CAdminDoc::SetPropertyPageSets(&sets);
    CAdminDoc::SetPropertySheetHost(&host);
  }
  void Remove() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CAdminDoc::SetPropertySheetHost(nullptr);
    CAdminDoc::SetPropertyPageSets(nullptr);
  }

  CPageTableSets sets;
  CPropertySheetHost host{sets};
};
