/*
 * Builds, shows and takes down the document's context menu for a selection, through m_contextMenu.
 * The tracker and page sets are file-level pointers that every document shares; the code here
 * never deletes them. Page sets are handed over again before each build, and without a tracker
 * showing returns 0.
 */
#include "CAdminDoc.h"

namespace {

IContextMenuTracker* g_tracker = nullptr;
IPropertyPageSets* g_pageSets = nullptr;

}  // namespace

void CAdminDoc::SetContextMenuTracker(IContextMenuTracker* tracker) { g_tracker = tracker; }

IContextMenuTracker* CAdminDoc::GetContextMenuTracker() { return g_tracker; }

void CAdminDoc::SetPropertyPageSets(IPropertyPageSets* pages) { g_pageSets = pages; }

IPropertyPageSets* CAdminDoc::GetPropertyPageSets() { return g_pageSets; }

CMenuModel* CAdminDoc::BuildContextMenu(const CNodeSelection& selection) {
  m_contextMenu.SetPageSets(g_pageSets);
  return m_contextMenu.BuildContextMenu(selection);
}

void CAdminDoc::DestroyContextMenu() { m_contextMenu.DestroyContextMenu(); }

unsigned CAdminDoc::ShowContextMenu(const CNodeSelection& selection, int x, int y) {
  if (g_tracker == nullptr) return 0;
  m_contextMenu.SetPageSets(g_pageSets);
  return m_contextMenu.ShowContextMenu(selection, x, y, *g_tracker);
}
