/*
 * Keeps one packed state word per column and changes only its low bits, so the column number in
 * the high half and the at-opening bit stay as Add stored them. Clicks and Default edit the
 * choice, BoxesOf reads it back for the widgets, and Results compares it with the opening state.
 * Throughout, kAutoHide is set only while the visibility equals that at opening, which is why
 * Results can test for a flip first.
 */
#include "ColumnVisibility.h"

uint32_t CColumnVisibility::MakeState(uint32_t column, bool autoColumn, bool userFixed,
                                      bool shown) {
  // The mask keeps a column number to 16 bits. Column 3, automatic, not fixed by the user and
  // shown, gives 0x30000 | 0x4 | 0x2 | 0x1 | 0x8 = 0x3000F.
  uint32_t state = (column & 0xFFFFu) << 16;
  if (autoColumn) {
    state |= kAutoColumn;
    if (!userFixed) state |= kAutoHide;
  }
  if (shown) state |= kVisible | kVisibleAtOpening;
  return state;
}

void CColumnVisibility::Add(const std::string& heading, uint32_t column, bool autoColumn,
                            bool userFixed, bool shown) {
  m_items.push_back({heading, MakeState(column, autoColumn, userFixed, shown)});
}

CColumnVisibility::Item* CColumnVisibility::At(int index) {
  if (index < 0 || size_t(index) >= m_items.size()) return nullptr;
  return &m_items[size_t(index)];
}

CColumnVisibility::Boxes CColumnVisibility::BoxesOf(int index) const {
  Boxes boxes;
  if (index < 0 || size_t(index) >= m_items.size()) return boxes;
  const uint32_t state = m_items[size_t(index)].state;
  boxes.autoEnabled = (state & kAutoColumn) != 0;
  boxes.autoChecked = (state & kAutoHide) != 0;
  boxes.visibleEnabled = true;
  boxes.visibleChecked = (state & kVisible) != 0;
  return boxes;
}

void CColumnVisibility::AutoClicked(int index, bool checked) {
  Item* item = At(index);
  if (!item || !(item->state & kAutoColumn)) return;
  if (checked) {
    // Clearing first lets the opening bit alone decide: a column hidden at opening ends hidden
    // even if it was made visible since.
    item->state &= ~kVisible;
    if (item->state & kVisibleAtOpening) item->state |= kVisible;
    item->state |= kAutoHide;
  } else {
    // Only the automatic choice goes; the visibility stays as it is, so unticking alone puts the
    // column in neither result list.
    item->state &= ~kAutoHide;
  }
}

void CColumnVisibility::VisibleClicked(int index, bool checked) {
  Item* item = At(index);
  if (!item) return;
  item->state &= ~(kAutoHide | kVisible);
  if (checked) item->state |= kVisible;
}

void CColumnVisibility::Default() {
  for (Item& item : m_items) {
    item.state &= ~(kAutoHide | kVisible);
    if (item.state & kAutoColumn) {
      item.state |= kAutoHide;
      if (item.state & kVisibleAtOpening) item.state |= kVisible;
    } else {
      item.state |= kVisible;
    }
  }
}

void CColumnVisibility::Results(std::vector<uint32_t>& flip,
                                std::vector<uint32_t>& automatic) const {
  flip.clear();
  automatic.clear();
  for (const Item& item : m_items) {
    const bool visible = (item.state & kVisible) != 0;
    const bool atOpening = (item.state & kVisibleAtOpening) != 0;
    if (visible != atOpening)
      flip.push_back(ColumnOf(item.state));
    else if (item.state & kAutoHide)
      automatic.push_back(ColumnOf(item.state));
  }
}
