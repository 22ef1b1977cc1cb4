#pragma once

// The apply engine of a property sheet: the three change sets its pages fill (updates,
// additions, deletions), the counter of pages that applied, new-item mode, the eight
// warnings and the save that sends the sets in the order deletions, additions, updates.
// No widgets: CMultiPropertySheet derives from it, tests drive it with pages of their own.

#include "IChangeSender.h"
#include "ISheetPage.h"
#include "SheetPrompts.h"

#include "data/CDatabaseMsg.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class CKernelData;

enum SheetWarning : int {
  WARN_NO_MACHINE = 0,
  WARN_SOME_NO_MACHINE = 1,
  WARN_REBOOT = 2,
  WARN_TNB_SESSION = 3,
  WARN_ALG_RESTART = 4,
  WARN_TNB_MULTICAST = 5,
  WARN_KT_RESTART = 6,
  WARN_NEXT_CALL = 7,
  WARN_COUNT = 8,
};

// Warning states.
constexpr uint32_t kWarningShown = 0;       // shown or cleared
constexpr uint32_t kWarningPending = 1;     // a page set it
constexpr uint32_t kWarningNotChecked = 2;  // after ResetWarnings

// The tables a new-item sheet never sends again as part of the new rows when a page
// changes them itself: group memberships (58) and secondary aliases (94).
constexpr int16_t kNewItemsOwnTables[] = {58, 94};

class CSheetChanges {
 public:
  CSheetChanges();
  virtual ~CSheetChanges();
  CSheetChanges(const CSheetChanges&) = delete;
  CSheetChanges& operator=(const CSheetChanges&) = delete;

  // --- The pages, as the engine sees them (in sheet order) ---
  virtual std::vector<ISheetPage*> GetSheetPages() const = 0;
  int CountCreatedPages() const;

  CDatabaseMsg& GetUpdates() { return m_updates; }
  CDatabaseMsg& GetAdditions() { return m_additions; }
  CDatabaseMsg& GetDeletions() { return m_deletions; }
  int GetAppliedPages() const { return m_appliedPages; }
  void SetAppliedPages(int count) { m_appliedPages = count; }
  void EmptyChangeSets();

  // --- New-item mode ---
  // Switches to new-item mode over the new rows (not owned) and copies each of their tables
  // but 58 and 94 into the updates set, so that pages edit them like existing rows.
  void SetNewItems(CDatabaseMsg* newItems);
  bool IsNewItemMode() const { return m_newItemMode; }
  CDatabaseMsg* GetNewItems() const { return m_newItems; }
  bool m_newItemVariant = false;

  // --- Apply ---
  // One page's share of an apply (its PSN_APPLY): its OnOK runs when its level allows
  // editing; the last created page to apply asks every page CanApply and saves. True for
  // PSNRET_NOERROR, false for PSNRET_INVALID_NOCHANGEPAGE.
  bool PageApply(ISheetPage& page);
  bool CanApplyAll();
  void NotifyChangesSaved();
  // The save of the whole sheet, run by the last applying page (and by Finish).
  bool SaveChangesToServer(ISheetPage& page);
  // Removes tables without rows; sends what remains; empties the set. False only when a
  // send failed.
  bool SendChangeSet(CDatabaseMsg& set, int16_t action, CKernelData* server);

  void SetChangeSender(IChangeSender* sender) { m_sender = sender; }
  IChangeSender& ChangeSender() const { return m_sender ? *m_sender : DefaultChangeSender(); }
  void SetPrompts(ISheetPrompts* prompts) { m_prompts = prompts; }
  ISheetPrompts& Prompts() const { return m_prompts ? *m_prompts : SheetPrompts(); }
  // Hands over the server messages held while a send waited (after a successful save).
  std::function<void()> replayHeldMessages;

  // --- Warnings ---
  void ResetWarnings();
  uint32_t GetWarning(int index) const;
  void SetWarning(int index, uint32_t state);
  // True unless a pending Yes/No warning is answered No.
  bool ShowWarning(int index);
  void ShowPendingWarnings();

 protected:
  CDatabaseMsg m_updates;
  CDatabaseMsg m_additions;
  CDatabaseMsg m_deletions;
  int m_appliedPages = 0;
  bool m_newItemMode = false;
  CDatabaseMsg* m_newItems = nullptr;
  std::array<uint32_t, WARN_COUNT> m_warnings{};

 private:
  bool PrepareNewItems(CKernelData* server);
  void DropCreatedRowsFromUpdates();

  IChangeSender* m_sender = nullptr;
  ISheetPrompts* m_prompts = nullptr;
};

// Removes the tables of the set that hold no rows.
void RemoveEmptyTables(CDatabaseMsg& set);
