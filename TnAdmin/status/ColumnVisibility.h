#pragma once

// What the Show/Hide Columns dialog knows of each column, without widgets: per column a
// 32-bit state word (the grid column number in the high half, the choice and what the column
// was at opening in the low bits), the two boxes' rules and the two lists the view applies.

#include <cstdint>
#include <string>
#include <vector>

class CColumnVisibility {
 public:
  // Bits of a state word.
  static constexpr uint32_t kVisible = 0x1;           // chosen: shown
  static constexpr uint32_t kAutoHide = 0x2;          // chosen: left to automatic hiding
  static constexpr uint32_t kAutoColumn = 0x4;        // the view may hide it automatically
  static constexpr uint32_t kVisibleAtOpening = 0x8;  // shown when the dialog opened

  static uint32_t MakeState(uint32_t column, bool autoColumn, bool userFixed, bool shown);
  static uint32_t ColumnOf(uint32_t state) { return state >> 16; }

  struct Item {
    std::string heading;
    uint32_t state;
  };

  // The two boxes of a column: auto hide, visible.
  struct Boxes {
    bool autoEnabled = false;
    bool autoChecked = false;
    bool visibleEnabled = false;
    bool visibleChecked = false;
    bool operator==(const Boxes&) const = default;
  };

  void Clear() { m_items.clear(); }
  void Add(const std::string& heading, uint32_t column, bool autoColumn, bool userFixed,
           bool shown);
  const std::vector<Item>& Items() const { return m_items; }

  // The boxes for an item; both off and disabled for an index that names none.
  Boxes BoxesOf(int index) const;
  // The auto box of an item was clicked to `checked`: ticking it puts the visibility back to
  // what it was at opening. Ignored for a column the view never hides by itself.
  void AutoClicked(int index, bool checked);
  // The visible box was clicked: the column is no longer left to automatic hiding.
  void VisibleClicked(int index, bool checked);
  // Every plain column shown; every automatic column back to automatic hiding, visible as
  // at opening.
  void Default();

  // The columns whose visibility flips and, of the others, those left to automatic hiding;
  // both in list order.
  void Results(std::vector<uint32_t>& flip, std::vector<uint32_t>& automatic) const;

 private:
  Item* At(int index);
  std::vector<Item> m_items;
};
