#pragma once

// What may be dropped where in the main tree and what each drop sends: the drag flags of a
// selection, the hover feedback, nodes joining administrative groups, nodes copied to a zone
// of another server, nodes pinned into a bandwidth group, nodes leaving their groups, and the
// hand-over of dragged nodes to the node-status view. No widgets: the view supplies the
// items, the group-drop question, the menu and the node-status window through the small
// interfaces here. Every change set goes through the document (CAdminDoc::SendNodeChanges).

#include "CTreeItem.h"

#include "CNodeSelection.h"

#include <cstdint>
#include <string>
#include <vector>

class CAdminDoc;
class CKernelData;
class CMainTree;

namespace maindrop {

// Drag flags.
constexpr unsigned kDragBandwidth = 1;  // a bandwidth group of the same server, the status view
constexpr unsigned kDragGroup = 2;      // an administrative group of the same server
constexpr unsigned kDragZone = 4;       // a zone of another server
// Cursors.
constexpr int IDC_DROP_ALLOWED = 851;
constexpr int IDC_DROP_REFUSED = 852;
// The node-status view's menu and its commands; the message that hands it nodes.
constexpr unsigned IDM_DND_TO_NSVIEW = 518;
constexpr unsigned ID_ADD_SELECTED_ITEMS = 33032;
constexpr unsigned ID_ADD_SELECTED_WITH_CHILDREN = 33033;
constexpr unsigned WM_ADD_NODES_TO_STATUS_VIEW = 1530;

// The flags of a drag of the items (in selection order) and the drag server (the first
// item's; null without items, when every flag is set).
unsigned GetDragFlags(const std::vector<CTreeItem*>& items, CKernelData** dragServer);

// The window under the cursor during a drag.
enum class DropWindow { ThisMainView, NodeStatusViewOfDocument, Other };
struct HoverResult {
  int cursor = IDC_DROP_REFUSED;
  CTreeItem* target = nullptr;  // the item marked as drop target (any item under the cursor)
};
HoverResult HoverFeedback(DropWindow window, CTreeItem* itemUnderCursor, unsigned flags,
                          const CKernelData* dragServer);
// Whether a drag (or a copy) with these flags from the drag server may land on the item: a
// group or bandwidth group of the same server, a zone of another, at admin level 3 or more.
bool DropAllowed(const CTreeItem* target, unsigned flags, const CKernelData* dragServer);

// The group-drop dialog: true on OK with the two switches.
class IGroupDropQuestion {
 public:
  virtual ~IGroupDropQuestion() = default;
  virtual bool Ask(bool foldersSeen, bool parentsSeen, bool& makeGroups, bool& takeContents) = 0;
};

// The drops; `source` holds the dragged (or copied) items in selection order.
void DropOnGroup(CAdminDoc& doc, CTreeItem* target, const std::vector<CTreeItem*>& source,
                 IGroupDropQuestion& question);
void CopyToZone(CAdminDoc& doc, CTreeItem* target, const std::vector<CTreeItem*>& source);
void DropOnBandwidthGroup(CAdminDoc& doc, CTreeItem* target, const std::vector<CTreeItem*>& source);
void PinIntoBandwidthGroup(CAdminDoc& doc, CKernelData* server, int32_t groupUid,
                           const std::vector<std::string>& keys);
// The selected items that lie in a group leave it; selected groups are deleted as nodes.
void RemoveFromGroups(CAdminDoc& doc, const std::vector<CTreeItem*>& selected);

// The node-status window a drop hands nodes to (message 1530, wParam the selection).
class INodeStatusDropTarget {
 public:
  virtual ~INodeStatusDropTarget() = default;
  virtual void PostMessage(unsigned message, CNodeSelection* selection, intptr_t lParam) = 0;
  virtual void SendMessage(unsigned message, CNodeSelection* selection, intptr_t lParam) = 0;
};
// Shows menu 518 at the drop point: the command chosen, 0 for none, -1 when the menu could
// not be loaded, -2 when it could not be tracked.
class IDropMenu {
 public:
  virtual ~IDropMenu() = default;
  virtual int Track(unsigned menuId, int x, int y) = 0;
};
// Hands the dragged nodes to the node-status window: both selections are built from the
// tree's selection and stay with the caller until the next drop.
void TrackDragToNodeStatusMenu(const CMainTree& tree, CNodeSelection& dragged,
                               CNodeSelection& draggedWithChildren, IDropMenu& menu,
                               INodeStatusDropTarget& target, int x, int y);

}  // namespace maindrop
