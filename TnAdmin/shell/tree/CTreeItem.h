#pragma once

// One item of the main tree. The root is an item without data.

#include "CTreeItemParam.h"

#include "util/ItemTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CTreeItem {
  std::vector<std::unique_ptr<CTreeItem>> children;
  CTreeItem* parent = nullptr;
  uint32_t id = 0;  // stable for the item's life, never reused
  int row = 0;      // index among the parent's children
  std::unique_ptr<CTreeItemParam> param;
  std::string caption;    // column 0
  int image = -1;         // item image, -1: none
  int overlay = 0;        // 1: not logged in
  int stateImage = 0;     // 0 none, 1 line boxes, 2 boxes with arrow, 3 outdated disc
  bool disabled = false;  // a server item while its server is not connected
  bool expanded = false;

  // A fill makes tens of thousands of items: where they come from is TreeMemory.cpp's choice.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);

  ItemType Type() const { return param ? param->m_type : 0; }
  CKernelData* Server() const { return param ? param->m_server : nullptr; }
  const std::string& Key() const;
  bool IsFolder() const { return (Type() & ITEM_GROUP_FLAG) != 0; }
};
