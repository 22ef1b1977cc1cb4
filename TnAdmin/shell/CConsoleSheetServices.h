#pragma once

// What the property sheets take from the console: its message box for their warnings (with
// kept answers below the message-box key) and the workspace's custom properties as the
// pages' settings store, and the page table's sheets for the documents. Installed for the life
// of the application object.

#include "CPageTableSets.h"
#include "CPropertySheetHost.h"
#include "PageSettings.h"
#include "SheetPrompts.h"

class CMainFrame;

class CConsoleSheetServices : public ISheetPrompts, public IPageSettings {
 public:
  explicit CConsoleSheetServices(CMainFrame* frame);
  ~CConsoleSheetServices() override;
  CConsoleSheetServices(const CConsoleSheetServices&) = delete;
  CConsoleSheetServices& operator=(const CConsoleSheetServices&) = delete;

  int ShowAppMessage(unsigned stringId, unsigned style, const std::string& valueName) override;
  int MessageBox(unsigned stringId, unsigned style) override;
  void SetIntProperty(const std::string& key, int value) override;
  bool GetIntProperty(const std::string& key, int& value, int defaultValue) override;

 private:
  CMainFrame* m_frame;
  CPageTableSets m_pageSets;
  CPropertySheetHost m_sheetHost;
};
