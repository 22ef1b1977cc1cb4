// Feeds one database message, relations and parent links chosen by the fuzzer, to a console
// server as its tables, then makes nodes of a few kinds from their templates (the dependent
// rows walked along the relations, the new node put in the server's tables and taken out
// again) and walks the deletion of every node, questions answered by the default button.
// Relation cycles and nodes that are their own parents must end.
#include "CAdminDoc.h"
#include "ConsoleStrings.h"
#include "NodeDeletion.h"
#include "NodeItemTypes.h"

#include "data/CDatabaseMsg.h"

#include <cstdint>
#include <memory>
#include <string>

namespace {

// Sends nothing: the walk and its questions are what is fuzzed.
class OfflineDoc : public CAdminDoc {
 public:
  bool SendNodeChanges(CKernelData*, CDatabaseMsg&, int16_t, unsigned) override { return true; }
};

constexpr uint64_t kKinds[] = {1ull << 31, 1ull << 24, 1ull << 47, 1ull << 17, 1ull << 38};
constexpr int kMaxSelected = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool strings = (RegisterConsoleStrings(), true);
  (void)strings;
  OfflineDoc doc;
  auto owned = std::make_unique<CKernelData>();
  CKernelData* server = owned.get();
  doc.AddServer(std::move(owned));
  server->ResetData();
  if (!server->ParseDatabaseMessage(data, size)) return 0;
  server->ApplyAddMessage();
  CDatabaseMsg* tables = server->GetTables();
  if (tables == nullptr) return 0;
  // The first administrator row, if any, is the one logged in.
  if (const CBaseData* admins = server->GetTable(3); admins && admins->GetRecordCount() > 0)
    server->SetAdminNodeNumber(CKernelData::RowText(admins, admins->GetRecord(0), "AdminName"));

  for (uint64_t kind : kKinds) {
    CDatabaseMsg changes;
    std::string number = kind == (1ull << 24) ? std::string() : "F" + std::to_string(kind % 97);
    if (doc.CreateNodeFromTemplate(uint32_t(kind), uint32_t(kind >> 32), changes, server, &number,
                                   -1, false))
      doc.EditNewNode(server, changes, number, 0, 0);
  }

  const CBaseData* nodes = server->GetTable(76);
  if (nodes == nullptr) return 0;
  CNodeSelection selection;
  for (int i = 0; i < nodes->GetRecordCount() && selection.GetCount() < kMaxSelected; ++i) {
    const std::string number = CKernelData::RowText(nodes, nodes->GetRecord(i), "Number");
    selection.Add(NodeItemType(nodes->GetRecord(i), server), number, server);
  }
  CNodeDeletion plan;
  doc.CollectNodesToDelete(selection, plan);
  doc.DeleteNodes(selection);
  return 0;
}
