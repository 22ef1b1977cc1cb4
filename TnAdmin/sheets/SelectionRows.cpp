#include "SelectionRows.h"

#include "CKernelData.h"

#include "data/CBaseData.h"

namespace {

struct OpenRows {
  int depth = 0;
  // The names the rows are of, held so that their list (and its address) stays as it was.
  CNodeNames names;
  CKernelData* server = nullptr;
  const CBaseData* table = nullptr;
  uint64_t stamp = 0;
  std::vector<const uint8_t*> rows;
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
  open.names = CNodeNames();
  open.server = nullptr;
  open.table = nullptr;
  open.stamp = 0;
  open.rows = {};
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
  open.rows.clear();
  open.rows.reserve(selection.Keys().size());
  server->GetNodesByNumbers(selection.Keys(), open.rows);
  // Looking rows up may settle the table; the stamp is taken once they are found.
  open.stamp = table->GetContentStamp();
  return &open.rows;
}
