#include "NodeStatusClipboard.h"

#include "CAdminDoc.h"
#include "CCoolTabWnd.h"
#include "CNodeSelection.h"
#include "CNodeStatusView.h"

#include <memory>

namespace nodeclipboard {

namespace {

bool HoldNodes(CNodeStatusView& view, CAdminDoc& document, uint32_t word) {
  auto nodes = std::make_unique<CNodeSelection>();
  view.BuildSelection(*nodes, false);
  if (nodes->IsEmpty()) return false;
  document.SetClipboardNodes(std::move(nodes));
  document.SetClipboardSelection(word);
  return true;
}

}  // namespace

bool CopyNodes(CNodeStatusView& view, CAdminDoc& document) {
  return HoldNodes(view, document, kHoldsNodes);
}

bool CutNodes(CNodeStatusView& view, CAdminDoc& document) {
  if (!HoldNodes(view, document, kWasCut | kHoldsNodes)) return false;
  view.Window().SetCutSource(&view);
  return true;
}

bool CanPasteNodes(const CAdminDoc& document) {
  return document.GetClipboardNodes() != nullptr &&
         (document.GetClipboardSelection() & kHoldsNodes) != 0;
}

void PasteNodes(CNodeStatusView& view, CAdminDoc& document) {
  CNodeSelection* nodes = document.GetClipboardNodes();
  if (nodes == nullptr) return;
  // Adding may re-read the tabs; the held selection stays the document's throughout.
  const CNodeSelection held = *nodes;
  view.AddNodesToTab(held);
  const uint32_t word = document.GetClipboardSelection();
  if ((word & kWasCut) == 0) return;
  CCoolTabWnd& window = view.Window();
  CNodeStatusView* source = window.CutSource();
  if (source == nullptr) return;
  if (source != &view) view.RemoveNodesFromTab(held, source);
  // The cut is used up: a further Paste copies, and a word written again from outside finds
  // no source to take nodes from.
  window.SetCutSource(nullptr);
  document.SetClipboardSelection(word & ~kWasCut);
}

}  // namespace nodeclipboard
