/*
 * Lets node-status code reach a CAdminDoc through the INodeStatusDocument interface: each call is
 * forwarded straight to the document, and nothing is cached here.
 */
#include "INodeStatusDocument.h"

#include "CAdminDoc.h"
#include "CNodeSelection.h"

namespace {

class CAdminDocStatusSource : public INodeStatusDocument {
 public:
  explicit CAdminDocStatusSource(CAdminDoc& document) : m_document(document) {}
  std::vector<CKernelData*> Servers() const override { return m_document.GetServers(); }
  CNodeSelection* ClipboardNodes() const override { return m_document.GetClipboardNodes(); }
  void ClearClipboardNodes() override { m_document.SetClipboardNodes(nullptr); }
  void PruneClipboard() override { m_document.PruneClipboardSelection(); }

 private:
  // Held by reference and not owned, so the document must outlive this source.
  CAdminDoc& m_document;
};

}  // namespace

std::unique_ptr<INodeStatusDocument> MakeDocumentStatusSource(CAdminDoc& document) {
  return std::make_unique<CAdminDocStatusSource>(document);
}
