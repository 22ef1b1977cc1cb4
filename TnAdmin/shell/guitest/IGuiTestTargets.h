#pragma once

// What the GUI-test responder needs of the main tree view and of a toolbar. Items are the
// tree's stable 32-bit ids (0: none, and the invisible root); coordinates are the client
// coordinates of the window asked.

#include <cstdint>
#include <string>
#include <vector>

namespace guitest {

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
  int32_t x = 0, y = 0;
};

class IGuiTestTree {
 public:
  virtual ~IGuiTestTree() = default;
  // A tree control answers row selection and its own class name; a tree view does not.
  virtual bool IsTreeControl() const = 0;
  virtual bool Exists(uint32_t item) const = 0;
  virtual uint32_t Parent(uint32_t item) const = 0;
  virtual std::vector<uint32_t> Children(uint32_t item) const = 0;  // 0: the top level
  virtual std::string Text(uint32_t item) const = 0;                // column 0
  virtual bool EnsureVisible(uint32_t item) = 0;
  virtual bool LabelRect(uint32_t item, Rect& rect) const = 0;
  virtual bool FullRect(uint32_t item, Rect& rect) const = 0;
  // The item image's rectangle; false when the item has none.
  virtual bool IconRect(uint32_t item, Rect& rect) const = 0;
  virtual bool Expand(uint32_t item) = 0;
  virtual bool Collapse(uint32_t item) = 0;
  virtual bool Select(uint32_t item) = 0;
  // The item at a point (0: none) and whether the point is on its state image.
  virtual uint32_t HitTest(Point point, bool* onStateIcon) const = 0;
  virtual bool IsRowSelected(uint32_t item) const = 0;
  virtual bool IsExpanded(uint32_t item) const = 0;
  // The rows shown (every item whose ancestors are expanded), top to bottom.
  virtual std::vector<uint32_t> Rows() const = 0;
  // The selected items, top to bottom.
  virtual std::vector<uint32_t> SelectedItems() const = 0;
  // 0 none, 1 line boxes, 2 boxes with arrow (checked), 3 outdated version.
  virtual int StateImage(uint32_t item) const = 0;
};

struct ToolBarEntry {
  static constexpr uint32_t kSeparator = 0x1;
  // A control (the filter combo) standing in a separator's place: a real button all the same.
  static constexpr uint32_t kControl = 0x80000;
  uint32_t commandId = 0;
  uint32_t style = 0;
};

class IGuiTestToolBar {
 public:
  virtual ~IGuiTestToolBar() = default;
  virtual std::vector<ToolBarEntry> Entries() const = 0;
  virtual bool ButtonRect(size_t rawIndex, Rect& rect) const = 0;
  virtual int32_t SelectedRawIndex() const = 0;  // -1: none
  // The string whose id is the command id ("prompt\ntooltip"), empty when there is none.
  virtual std::string CommandString(uint32_t commandId) const = 0;
};

}  // namespace guitest
