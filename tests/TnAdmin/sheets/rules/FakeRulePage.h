#pragma once

#include "IControlRulePage.h"

// A page as the rules see it: an edit right, a selection, a server and a count of reloads.
struct FakeRulePage : IControlRulePage {
  bool canEdit = true;
  int refreshes = 0;
  CKernelData* server = nullptr;
  const CNodeSelection* selection = nullptr;

  bool CanEdit() override { return canEdit; }
  void Refresh() override { ++refreshes; }
  CKernelData* GetServer(int) override { return server; }
  const CNodeSelection* GetSheetSelection() override { return selection; }
};
