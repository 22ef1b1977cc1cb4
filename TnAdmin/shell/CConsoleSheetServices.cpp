#include "CConsoleSheetServices.h"

#include "AppMessageBox.h"
#include "CAdminWorkspaceManager.h"
#include "CMainFrame.h"

CConsoleSheetServices::CConsoleSheetServices(CMainFrame* frame) : m_frame(frame) {
  SetSheetPrompts(this);
  SetPageSettings(this);
}

CConsoleSheetServices::~CConsoleSheetServices() {
  if (&SheetPrompts() == this) SetSheetPrompts(nullptr);
  if (GetPageSettings() == this) SetPageSettings(nullptr);
}

int CConsoleSheetServices::ShowAppMessage(unsigned stringId, unsigned style,
                                          const std::string& valueName) {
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
  value = defaultValue;
  CAdminWorkspaceManager* workspaces = m_frame ? m_frame->WorkspaceManager() : nullptr;
  return workspaces && workspaces->GetIntProperty(key, value, defaultValue);
}
