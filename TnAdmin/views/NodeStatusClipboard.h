#pragma once

// The node clipboard of the node-status tabs. The document keeps the copied or cut nodes
// (one node clipboard for every view of the document, the main tree's Copy included); the
// system clipboard carries a 4-byte word in the document's own format: bit 0 says there are
// nodes to paste, bit 31 that they were cut. The tab window remembers the view of its last
// Cut, from which a Paste into another tab moves the nodes.

#include <cstdint>

class CAdminDoc;
class CNodeStatusView;

namespace nodeclipboard {

constexpr uint32_t kHoldsNodes = 0x1;
constexpr uint32_t kWasCut = 0x80000000u;

// The view's nodes (without calls) become the document's clipboard nodes with the word 1.
// False when the view selects none.
bool CopyNodes(CNodeStatusView& view, CAdminDoc& document);
// As Copy with the word 0x80000001; the view becomes its window's cut source.
bool CutNodes(CNodeStatusView& view, CAdminDoc& document);
// The document holds clipboard nodes and the clipboard's word in its format has bit 0.
bool CanPasteNodes(const CAdminDoc& document);
// Adds the document's clipboard nodes to the view's tab. After a Cut (bit 31) whose source
// view of the same window is still open, the nodes leave the source's tab and the word
// becomes 1, so that a further Paste copies. The word is outside input (any program may
// write the clipboard): it moves nothing without this document's own cut source and nodes.
void PasteNodes(CNodeStatusView& view, CAdminDoc& document);

}  // namespace nodeclipboard
