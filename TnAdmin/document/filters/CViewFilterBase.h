#pragma once

// A view filter decides which nodes the main tree shows, and tells which nodes enter or
// leave the filtered view when a hint announces a change. Filters hold no state.

#include <cstdint>
#include <string>
#include <vector>

class CKernelData;
class CNodeSelection;

// One change reported by a filter.
struct FILTER_RESULT {
  std::string key;  // the node's Number
  int code = 0;     // FILTER_ENTERS or FILTER_LEAVES
};
constexpr int FILTER_ENTERS = 1;
constexpr int FILTER_LEAVES = 2;

using FilterResultList = std::vector<FILTER_RESULT>;

class CViewFilterBase {
 public:
  virtual ~CViewFilterBase() = default;
  // Judges the selection's first entry; an empty selection or one without a server passes.
  virtual bool Passes(const CNodeSelection& selection) = 0;
  // Appends the nodes that now enter or leave the view after the hint about the server.
  virtual void CollectChanges(CKernelData* server, FilterResultList& results, int hint) = 0;
  virtual uint32_t GetId() const = 0;
  virtual const char* GetName() const = 0;
};

// The six filters; ids 1 to 6 in this order.
class CVFEntireSystem : public CViewFilterBase {
 public:
  static constexpr uint32_t kId = 1;
  bool Passes(const CNodeSelection& selection) override;
  void CollectChanges(CKernelData* server, FilterResultList& results, int hint) override;
  uint32_t GetId() const override { return kId; }
  const char* GetName() const override { return "Entire System"; }
};

class CVFSystemInCall : public CViewFilterBase {
 public:
  static constexpr uint32_t kId = 2;
  bool Passes(const CNodeSelection& selection) override;
  void CollectChanges(CKernelData* server, FilterResultList& results, int hint) override;
  uint32_t GetId() const override { return kId; }
  const char* GetName() const override { return "Systems In Call"; }
};

class CVFSystemLoggedOn : public CViewFilterBase {
 public:
  static constexpr uint32_t kId = 3;
  bool Passes(const CNodeSelection& selection) override;
  void CollectChanges(CKernelData* server, FilterResultList& results, int hint) override;
  uint32_t GetId() const override { return kId; }
  const char* GetName() const override { return "Systems Logged In"; }
};

class CVFSystemNotLoggedOn : public CViewFilterBase {
 public:
  static constexpr uint32_t kId = 4;
  bool Passes(const CNodeSelection& selection) override;
  void CollectChanges(CKernelData* server, FilterResultList& results, int hint) override;
  uint32_t GetId() const override { return kId; }
  const char* GetName() const override { return "Systems Not Logged In"; }
};

class CVFSystemOutdated : public CViewFilterBase {
 public:
  static constexpr uint32_t kId = 5;
  // Only a node with an upgrade record can pass: without any, none of the server's does.
  static bool AnyCanPass(CKernelData* server);
  bool Passes(const CNodeSelection& selection) override;
  void CollectChanges(CKernelData* server, FilterResultList& results, int hint) override;
  uint32_t GetId() const override { return kId; }
  const char* GetName() const override { return "Systems with an outdated version"; }
};

class CVFSystemNoBWGroup : public CViewFilterBase {
 public:
  static constexpr uint32_t kId = 6;
  bool Passes(const CNodeSelection& selection) override;
  void CollectChanges(CKernelData* server, FilterResultList& results, int hint) override;
  uint32_t GetId() const override { return kId; }
  const char* GetName() const override { return "Systems without Bandwidth group"; }
};
