#pragma once

// The five members pages on CBaseWorkGroupPage: they differ in their candidates, columns,
// help ids, the controls they show and, for meeting rooms, the keys their rows stand under.

#include "CBaseWorkGroupPage.h"

#include <string>
#include <utility>
#include <vector>

// Hunting groups: every dialable endpoint-like node, with the calling rule and the move
// buttons.
class CWorkGroupPage : public CBaseWorkGroupPage {
  Q_OBJECT

 public:
  void Refresh() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  void AddColumns(std::vector<unsigned>& headings) override;
  bool CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables) override;
  void ShowCallingRule() override;
};

// Gateway-service hunting groups: the gateway services with their bandwidth.
class CGWServiceWorkGroupPage : public CBaseWorkGroupPage {
  Q_OBJECT

 public:
  void OnInitDialog() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  void AddColumns(std::vector<unsigned>& headings) override;
  bool CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables) override;
};

// MCU-service and ad-hoc permission groups: MCU services, bridge services and meeting
// rooms; in ad-hoc mode only ad-hoc services that no dedicated group holds, in order.
class CMCUServicePermissionGroupPage : public CBaseWorkGroupPage {
  Q_OBJECT

 public:
  void OnInitDialog() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  bool GetPageTitle(std::string* title) override;
  void AddColumns(std::vector<unsigned>& headings) override;
  bool CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables) override;
  bool IsAdHocMode() const { return m_adHoc; }

 private:
  bool m_adHoc = false;
};

// Accord hunting groups: the MCU services of the Accord MCUs, MCU by MCU.
class CAccordMCUGroupPage : public CBaseWorkGroupPage {
  Q_OBJECT

 public:
  void OnInitDialog() override;
  void AddColumns(std::vector<unsigned>& headings) override;
  bool CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables) override;
};

// Accord meeting rooms: members and rule stand under the room's hidden hunting group.
class CAccordMeetingRoomGroupPage : public CBaseWorkGroupPage {
  Q_OBJECT

 public:
  void OnInitDialog() override;
  bool OnServerNotify(int hint, CKernelData* object) override;
  void AddColumns(std::vector<unsigned>& headings) override;
  bool CollectCandidates(std::vector<WorkGroupKey>& keys, CDatabaseMsg& tables) override;
  std::string GetAlternateKey(const std::string& name) override;
  void MapGroupKey(const std::string& groupNumber, CDatabaseMsg* tables) override;
  void ClearGroupKeys() override { m_groupKeys.clear(); }
  std::string GetGroupKey(const std::string& groupNumber) override;
  std::string GroupKeyToNode(const std::string& groupKey) override;

 private:
  // (room Number, hunting-group Number)
  std::vector<std::pair<std::string, std::string>> m_groupKeys;
};

// Registers the members pages and the pickup permissions page under their class names.
void RegisterMembershipPages();
