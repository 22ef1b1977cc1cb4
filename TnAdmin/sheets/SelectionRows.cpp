#include "SelectionRows.h"

#include "CKernelData.h"
#include "FieldColumn.h"
#include "SelectionRules.h"

#include "data/CBaseData.h"

#include <unordered_map>
#include <utility>

namespace {

struct OpenRows {
  int depth = 0;
  // The names the rows are of, held so that their list (and its address) stays as it was.
  CNodeNames names;
  CKernelData* server = nullptr;
  const CBaseData* table = nullptr;
  uint64_t stamp = 0;
  std::vector<const uint8_t*> rows;
  // Answers of the parents' test for these rows, by the kinds asked.
  std::vector<std::pair<uint64_t, bool>> parentAnswers;
};

OpenRows& Current() {
  thread_local OpenRows current;
  return current;
}

}  // namespace

CSelectionRowsScope::CSelectionRowsScope() { ++Current().depth; }

CSelectionRowsScope::~CSelectionRowsScope() {
  OpenRows& open = Current();
  if (--open.depth > 0) return;
  open = OpenRows{};
}

const std::vector<const uint8_t*>* OpenSelectionRows(const CNodeSelection& selection,
                                                     CKernelData* server) {
  OpenRows& open = Current();
  if (open.depth == 0 || server == nullptr) return nullptr;
  const CBaseData* table = server->GetTable(kNodeBaseTableId);
  if (table == nullptr) return nullptr;
  const uint64_t stamp = table->GetContentStamp();
  // Copies of a selection share their names' list: the same list is the same names.
  if (open.server == server && open.table == table && open.stamp == stamp &&
      &open.names.Vector() == &selection.Keys())
    return &open.rows;
  open.names = selection.Names();
  open.server = server;
  open.table = table;
  open.parentAnswers.clear();
  open.rows.clear();
  open.rows.reserve(selection.Keys().size());
  server->GetNodesByNumbers(selection.Keys(), open.rows);
  // Looking rows up may settle the table; the stamp is taken once they are found.
  open.stamp = table->GetContentStamp();
  return &open.rows;
}

bool SelectionParentsAllow(const CNodeSelection& selection, uint32_t parentLow,
                           uint32_t parentHigh) {
  CKernelData* server = selection.IsEmpty() ? nullptr : selection.GetServer(0);
  for (CKernelData* other : selection.Servers())
    if (other != server) return false;
  const std::vector<const uint8_t*>* rows = OpenSelectionRows(selection, server);
  if (rows == nullptr)
    return CanApplyToSelection(selection, 0, 0, false, false, 0, true, parentLow, parentHigh);
  const uint64_t parents = (uint64_t(parentHigh) << 32) | parentLow;
  for (const auto& [kinds, answer] : Current().parentAnswers)
    if (kinds == parents) return answer;
  const CBaseData* nodes = server->GetTable(kNodeBaseTableId);
  const FieldColumn parentField(nodes, "ParentUniqueID"), maskField(nodes, "NodeTypeMask");
  // The selected nodes of a zone share their parent: each parent is looked up once.
  std::unordered_map<int64_t, bool> allowedByParent;
  bool allowed = true;
  for (const uint8_t* row : *rows) {
    const int64_t uid = parentField.Int(row);
    if (uid < 0) continue;
    auto [known, added] = allowedByParent.try_emplace(uid, true);
    if (added)
      if (const uint8_t* parent = server->GetParentNode(row))
        known->second = (uint64_t(maskField.Int(parent)) & parents) != 0;
    if (!known->second) {
      allowed = false;
      break;
    }
  }
  // Looking parents up leaves the node table as it was: the rows stay good.
  Current().parentAnswers.emplace_back(parents, allowed);
  return allowed;
}
