/*
 * Keeps a tree as a map of nodes linked by parent and child ids, and a toolbar as a list of
 * entries with a table of strings. No geometry is stored: Rows() walks the expanded nodes in
 * display order, and rectangles and hit tests are worked out from a row's position and depth, so
 * expanding or collapsing an item moves those below it. Most item queries use at(), which throws
 * for an unknown id, so callers ask Exists() first.
 */
#pragma once

// A tree and a toolbar held in memory, what the tests and the fuzz target drive the
// responder with: rows 20 pixels high, 20 pixels of
// indentation per level, a 16-pixel state image and item image in front of the label.

#include "IGuiTestTargets.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace guitest::inmemory {

struct Node {
  uint32_t parent = 0;
  std::string text;
  std::vector<uint32_t> children;
  bool expanded = false;
  bool selected = false;
  int stateImage = 0;
  bool hasImage = true;
};

class Tree : public IGuiTestTree {
 public:
  static constexpr int kRowHeight = 20, kIndent = 20, kWidth = 400;

  uint32_t Add(uint32_t parent, const std::string& text, int stateImage = 0) {
    // Ids start at 1, because 0 stands for no item and for the root.
    const uint32_t id = m_next++;
    // The parent has to be 0 or an id already added, since operator[] would otherwise create an
    // empty node for it.
    nodes[id].parent = parent;
    nodes[id].text = text;
    nodes[id].stateImage = stateImage;
    (parent == 0 ? top : nodes[parent].children).push_back(id);
    return id;
  }

  bool treeControl = false;
  std::map<uint32_t, Node> nodes;
  std::vector<uint32_t> top;
  int expandCalls = 0;

  bool IsTreeControl() const override { return treeControl; }
  bool Exists(uint32_t item) const override { return nodes.count(item) != 0; }
  uint32_t Parent(uint32_t item) const override { return nodes.at(item).parent; }
  std::vector<uint32_t> Children(uint32_t item) const override {
    return item == 0 ? top : nodes.at(item).children;
  }
  std::string Text(uint32_t item) const override { return nodes.at(item).text; }
  // Expands the ancestors but not the item itself. Until then a hidden item has no row, and the
  // rectangle methods return false for it.
  bool EnsureVisible(uint32_t item) override {
    for (uint32_t p = nodes.at(item).parent; p != 0; p = nodes.at(p).parent)
      nodes[p].expanded = true;
    return true;
  }
  bool LabelRect(uint32_t item, Rect& r) const override {
    if (!Cell(item, r)) return false;
    // The right edge stays at kWidth. A top-level item with both images has its state image at 1,
    // its item image at 20 and its label at 40.
    r.left = ImageLeft(item) + (nodes.at(item).hasImage ? 20 : 0);
    return true;
  }
  bool FullRect(uint32_t item, Rect& r) const override {
    if (!Cell(item, r)) return false;
    r.left = 0;
    return true;
  }
  bool IconRect(uint32_t item, Rect& r) const override {
    if (!nodes.at(item).hasImage || !Cell(item, r)) return false;
    r.left = ImageLeft(item);
    r.right = r.left + 16;
    return true;
  }
  bool Expand(uint32_t item) override {
    // Counts each call, also those on a leaf or on an item already expanded.
    ++expandCalls;
    if (nodes.at(item).children.empty()) return false;
    nodes[item].expanded = true;
    return true;
  }
  bool Collapse(uint32_t item) override {
    if (nodes.at(item).children.empty()) return false;
    nodes[item].expanded = false;
    return true;
  }
  bool Select(uint32_t item) override {
    // Selects one item at a time: every other node is cleared in the same pass.
    for (auto& [id, node] : nodes) node.selected = id == item;
    return true;
  }
  uint32_t HitTest(Point p, bool* onState) const override {
    if (onState) *onState = false;
    const std::vector<uint32_t> rows = Rows();
    // Negative values are ruled out before the division, which rounds toward zero and would put y
    // = -5 in row 0.
    if (p.y < 0 || p.x < 0 || p.x >= kWidth || p.y / kRowHeight >= int(rows.size())) return 0;
    const uint32_t item = rows[size_t(p.y / kRowHeight)];
    if (onState && nodes.at(item).stateImage > 0)
      *onState = p.x >= StateLeft(item) && p.x < StateLeft(item) + 16;
    return item;
  }
  bool IsRowSelected(uint32_t item) const override { return nodes.at(item).selected; }
  bool IsExpanded(uint32_t item) const override { return nodes.at(item).expanded; }
  std::vector<uint32_t> Rows() const override {
    std::vector<uint32_t> rows;
    AddRows(top, rows);
    return rows;
  }
  std::vector<uint32_t> SelectedItems() const override {
    std::vector<uint32_t> all, out;
    // Walks the whole tree, so selected items under a collapsed parent are included, unlike in
    // Rows().
    AddAll(top, all);
    for (uint32_t id : all)
      if (nodes.at(id).selected) out.push_back(id);
    return out;
  }
  int StateImage(uint32_t item) const override { return nodes.at(item).stateImage; }

  int Depth(uint32_t item) const {
    int d = 0;
    for (uint32_t p = nodes.at(item).parent; p != 0; p = nodes.at(p).parent) ++d;
    return d;
  }
  int StateLeft(uint32_t item) const { return Depth(item) * kIndent + 1; }

 private:
  int ImageLeft(uint32_t item) const {
    // The state image takes 16 pixels plus a gap of 3; without one the item image moves into its
    // place.
    return StateLeft(item) + (nodes.at(item).stateImage > 0 ? 19 : 0);
  }
  bool Cell(uint32_t item, Rect& r) const {
    const std::vector<uint32_t> rows = Rows();
    const auto it = std::find(rows.begin(), rows.end(), item);
    if (it == rows.end()) return false;
    const int row = int(it - rows.begin());
    // An item at depth 1 in row 3 gets left 20, top 60, right 400 and bottom 80.
    r = Rect{Depth(item) * kIndent, row * kRowHeight, kWidth, (row + 1) * kRowHeight};
    return true;
  }
  void AddRows(const std::vector<uint32_t>& ids, std::vector<uint32_t>& rows) const {
    for (uint32_t id : ids) {
      rows.push_back(id);
      if (nodes.at(id).expanded) AddRows(nodes.at(id).children, rows);
    }
  }
  void AddAll(const std::vector<uint32_t>& ids, std::vector<uint32_t>& rows) const {
    for (uint32_t id : ids) {
      rows.push_back(id);
      AddAll(nodes.at(id).children, rows);
    }
  }
  uint32_t m_next = 1;
};

class ToolBar : public IGuiTestToolBar {
 public:
  std::vector<ToolBarEntry> entries;
  std::map<uint32_t, std::string> strings;
  int32_t selected = -1;

  std::vector<ToolBarEntry> Entries() const override { return entries; }
  bool ButtonRect(size_t raw, Rect& r) const override {
    if (raw >= entries.size()) return false;
    // Buttons and separators alike are 23 pixels wide, so raw index 2 spans 46 to 69.
    r = Rect{int32_t(raw) * 23, 2, int32_t(raw) * 23 + 23, 24};
    return true;
  }
  int32_t SelectedRawIndex() const override { return selected; }
  std::string CommandString(uint32_t id) const override {
    const auto it = strings.find(id);
    return it == strings.end() ? std::string() : it->second;
  }
};

}  // namespace guitest::inmemory
