/*
 * Makes the console the provider of prompts, page settings, page sets and the sheet host that
 * property sheets reach through global hooks. The constructor fills the hooks and the destructor
 * empties them, while the methods in between forward to the console's message box and to the
 * workspace manager.
 */
#include "CConsoleSheetServices.h"

#include "AppMessageBox.h"
#include "CAdminDoc.h"
#include "CPlaceholderPage.h"
#include "CAdminWorkspaceManager.h"
#include "CMainFrame.h"

// m_pageSets is declared before m_sheetHost, so it is already constructed when the host receives
// it.
CConsoleSheetServices::CConsoleSheetServices(CMainFrame* frame)
    : m_frame(frame), m_sheetHost(m_pageSets, [frame] { return static_cast<QWidget*>(frame); }) {
  SetSheetPrompts(this);
  SetPageSettings(this);
  // Every class the page table names can be made, as a placeholder until its page exists.
  RegisterPlaceholderPages();
  CAdminDoc::SetPropertyPageSets(&m_pageSets);
  CAdminDoc::SetPropertySheetHost(&m_sheetHost);
}

CConsoleSheetServices::~CConsoleSheetServices() {
  // Each hook is cleared only while it still points here, so a replacement installed later stays
  // in place.
  if (CAdminDoc::GetPropertySheetHost() == &m_sheetHost) CAdminDoc::SetPropertySheetHost(nullptr);
  if (CAdminDoc::GetPropertyPageSets() == &m_pageSets) CAdminDoc::SetPropertyPageSets(nullptr);
  if (&SheetPrompts() == this) SetSheetPrompts(nullptr);
  if (GetPageSettings() == this) SetPageSettings(nullptr);
}

int CConsoleSheetServices::ShowAppMessage(unsigned stringId, unsigned style,
                                          const std::string& valueName) {
  // Without a value name the box is shown with no place to keep an answer.
  if (valueName.empty()) return ::ShowAppMessage(stringId, style);
  return ::ShowAppMessage(stringId, style, MessageBoxValue{valueName});
}

int CConsoleSheetServices::MessageBox(unsigned stringId, unsigned style) {
  return ::ShowAppMessage(stringId, style);
}

void CConsoleSheetServices::SetIntProperty(const std::string& key, int value) {
  if (CAdminWorkspaceManager* workspaces = m_frame ? m_frame->WorkspaceManager() : nullptr)
    workspaces->SetIntProperty(key, value);
}

bool CConsoleSheetServices::GetIntProperty(const std::string& key, int& value, int defaultValue) {
  // Set first, so the caller gets the default even when there is no frame or workspace manager and
  // the result is false.
  value = defaultValue;
  CAdminWorkspaceManager* workspaces = m_frame ? m_frame->WorkspaceManager() : nullptr;
  return workspaces && workspaces->GetIntProperty(key, value, defaultValue);
}
