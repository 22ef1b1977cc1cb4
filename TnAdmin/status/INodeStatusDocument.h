#pragma once

// What the node-status data layer reads of the console document: its servers and the node
// clipboard. CAdminDoc answers through CAdminDocStatusSource.

#include <memory>
#include <vector>

class CKernelData;
class CNodeSelection;

class INodeStatusDocument {
 public:
  virtual ~INodeStatusDocument() = default;
  virtual std::vector<CKernelData*> Servers() const = 0;
  // The clipboard's node selection, null when empty.
  virtual CNodeSelection* ClipboardNodes() const = 0;
  virtual void ClearClipboardNodes() = 0;
  // Drops clipboard entries whose server or node is gone.
  virtual void PruneClipboard() = 0;
};

class CAdminDoc;
std::unique_ptr<INodeStatusDocument> MakeDocumentStatusSource(CAdminDoc& document);
