/*
 * Answers numbered commands on a tree or a toolbar. TreeRequest and ToolBarRequest take their
 * arguments from the parameter block and write results over the same bytes, so an argument has to
 * be read before the first write. Items travel as 32-bit ids or as ';'-joined paths, which
 * ItemPath and FindByPath convert. Row lists can outgrow the block: JoinPaths builds the whole
 * text when a list is started, a member keeps it between requests, and Page cuts out one block at
 * a time.
 */
#include "CWRAgentSvc.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace guitest {

namespace {

enum TreeCode : int32_t {
  kMakeVisibleRect = 19,
  kExpand = 20,
  kCollapse = 21,
  kSelect = 22,
  kHitTest = 23,
  kRowSelected = 24,
  kExpanded = 25,
  kPath = 26,
  kFindPath = 27,
  kFirstSelected = 28,
  kClassName = 29,
  kRowCount = 30,
  kRowsPage = 31,
  kCheckedPage = 32,
  kCheckedCount = 33,
  kCheckState = 34,
  kCheckBoxPoint = 35,
  kRowIndex = 36,
  kRowItem = 37,
  kSelectedPaths = 38,
  kSelectedCount = 39,
  kOnStateIcon = 40,
};

enum ToolBarCode : int32_t {
  kButtonCount = 47,
  kButtonRect = 48,
  kSelectedButton = 49,
  kButtonName = 50,
  kFindButton = 51,
  kRawName = 52,
  kRawToReal = 53,
};

constexpr const char* kCrLf = "\r\n";

// Fills the first 16 bytes of the block, so the item id or button number that stood at offset 0 is
// gone afterwards.
void WriteRect(ParamBlock& block, const Rect& r) {
  block.SetNumber(r.left, 0);
  block.SetNumber(r.top, 4);
  block.SetNumber(r.right, 8);
  block.SetNumber(r.bottom, 12);
}

// Style 0x1 is a mere gap and not counted; 0x80001, a control in a separator's place, is counted,
// and so is style 0.
bool IsReal(const ToolBarEntry& entry) {
  return (entry.style & ToolBarEntry::kSeparator) == 0 ||
         (entry.style & ToolBarEntry::kControl) != 0;
}

// The raw index of real button n, or -1.
int64_t RawOfReal(const std::vector<ToolBarEntry>& entries, int32_t n) {
  if (n < 0) return -1;
  int32_t real = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    // Separators are passed without raising the count: in button, separator, button, real button 1
    // has raw index 2.
    if (!IsReal(entries[i])) continue;
    if (real++ == n) return static_cast<int64_t>(i);
  }
  return -1;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The rows shown whose box is checked (state image 2), top to bottom.
std::vector<uint32_t> CheckedRows(const IGuiTestTree& tree) {
  std::vector<uint32_t> checked;
  for (uint32_t row : tree.Rows())
    if (tree.StateImage(row) == 2) checked.push_back(row);
  return checked;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string ButtonName(const std::string& commandString) {
  const size_t nl = commandString.find('\n');
  if (nl == std::string::npos) return commandString;
  std::string tip = commandString.substr(nl + 1);
  if (!tip.empty()) return tip;
  // The tooltip is empty here, so the line feed is the last character and the one cut off:
  // "Open\n" gives "Open".
  return commandString.substr(0, commandString.size() - 1);
}

// The first matching key inside a [WrCfg] section decides, and later duplicates are not looked at.
// Section and key names match in any letter case.
std::string SeparatorFromIni(const std::string& iniText) {
  bool inSection = false;
  size_t pos = 0;
  while (pos < iniText.size()) {
    size_t end = iniText.find('\n', pos);
    if (end == std::string::npos) end = iniText.size();
    // Trimming also removes the carriage return of a line that ends in CR LF.
    const std::string line = Trim(iniText.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Another section's header, or one without its closing bracket, ends the section, so keys
      // below it are ignored.
      inSection =
          close != std::string::npos && EqualNoCase(Trim(line.substr(1, close - 1)), "WrCfg");
      continue;
    }
    if (!inSection) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos ||
        !EqualNoCase(Trim(line.substr(0, eq)), "HL_LISTVIEW_ITEM_SEPARATOR_STRING"))
      continue;
    std::string value = Trim(line.substr(eq + 1));
    // A value in matching quotes keeps its blanks.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    // The limit counts bytes, after any enclosing quotes have been removed.
    if (value.size() > kSeparatorLimit) value.resize(kSeparatorLimit);
    return value;
  }
  return {};
}

std::string ReadWrunSeparator() {
  std::string dir;
  // A relative XDG_CONFIG_HOME is passed over, as the XDG base directory rules ask, and HOME is
  // tried instead.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
    dir = config;
  else if (const char* home = std::getenv("HOME"); home && *home)
    dir = std::string(home) + "/.config";
  else
    return {};
  std::ifstream file(dir + "/wrun.ini", std::ios::binary);
  if (!file) return {};
  std::string text(64 * 1024, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reading a file shorter than the buffer sets the stream's fail state, but the bytes it did
  // deliver are counted here and used.
  text.resize(static_cast<size_t>(file.gcount()));
  return SeparatorFromIni(text);
}

CWRAgentSvc::CWRAgentSvc(std::function<uint8_t*()> memory, std::function<std::string()> separator)
    : m_memory(std::move(memory)), m_separator(std::move(separator)) {}

// Climbs from the item to the top level and then joins the texts in reverse. When it returns
// false, path still holds what the caller had in it.
bool CWRAgentSvc::ItemPath(const IGuiTestTree& tree, uint32_t item, std::string& path) {
  if (item == 0 || !tree.Exists(item)) return false;
  std::vector<uint32_t> chain;
  for (uint32_t i = item; i != 0; i = tree.Parent(i)) {
    // A chain longer than the tree could hold is a broken parent link.
    if (chain.size() > 100000) return false;
    chain.push_back(i);
  }
  path.clear();
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += ';';
    path += tree.Text(*it);
  }
  return true;
}

// Matches one part per level, by exact text, and takes the first child that fits, so a later
// sibling of the same name cannot be reached. "A;B" finds A at the top level, expands it and looks
// for B among its children. If B is missing the answer is 0, but A stays expanded.
uint32_t CWRAgentSvc::FindByPath(IGuiTestTree& tree, const std::string& path) {
  if (path.empty()) return 0;
  uint32_t parent = 0;
  size_t pos = 0;
  for (;;) {
    const size_t end = path.find(';', pos);
    const std::string part =
        path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    uint32_t found = 0;
    for (uint32_t child : tree.Children(parent))
      if (tree.Text(child) == part) {
        found = child;
        break;
      }
    if (found == 0) return 0;
    if (end == std::string::npos) return found;
    // Only ancestors get here, as the last part has already returned. A refused expansion does not
    // stop the search.
    tree.Expand(found);
    parent = found;
    pos = end + 1;
  }
}

std::string CWRAgentSvc::JoinPaths(const IGuiTestTree& tree, const std::vector<uint32_t>& items,
                                   const std::string& separator) const {
  std::string text, path;
  for (size_t i = 0; i < items.size(); ++i) {
    // An item without a path is left out together with its separator.
    if (!ItemPath(tree, items[i], path)) continue;
    if (!text.empty()) text += separator;
    text += path;
  }
  return text;
}

// Expects page to be 0 or more. A text of 5000 bytes gives 4096 bytes and kMorePages for page 0,
// then 904 bytes and 1 for page 1. A text of exactly 4096 bytes is a single page, and a page past
// the end is an empty text with status 1. The 64-bit product keeps a large page number from
// overflowing.
int32_t CWRAgentSvc::Page(ParamBlock& block, const std::string& text, int32_t page) {
  const int64_t start = int64_t(page) * int64_t(kBlockSize);
  const int64_t length = static_cast<int64_t>(text.size());
  block.SetText(start < length ? text.substr(static_cast<size_t>(start), kBlockSize)
                               : std::string());
  return length - start > int64_t(kBlockSize) ? kMorePages : 1;
}

// Finds the check box by hit-testing the middle line of the row every 2 pixels, up to the item
// image or, without one, the label. An item with no state image still answers 1, with the point
// 0,0.
int32_t CWRAgentSvc::CheckBoxPoint(IGuiTestTree& tree, ParamBlock& block) {
  const uint32_t item = FindByPath(tree, block.Text());
  // The item is made visible before its rectangles are asked for, as a hidden row may have none.
  if (item == 0 || !tree.EnsureVisible(item)) return 0;
  Rect full, icon;
  if (!tree.FullRect(item, full)) return 0;
  if (!tree.IconRect(item, icon) && !tree.LabelRect(item, icon)) return 0;
  const int32_t y = full.top + (full.bottom - full.top) / 2;
  // The first run of points on the state image; it ends at the first point off it.
  int32_t first = 0, last = 0;
  bool found = false;
  for (int32_t x = full.left; x <= icon.left; x += 2) {
    bool onState = false;
    const bool on = tree.HitTest({x, y}, &onState) == item && onState;
    if (found) {
      // The run's end is recorded before the test, so it is the first point off the image. With
      // hits from x = 2 to 16 and a miss at 18, the answer is 2 + 16 / 2 = 10.
      last = x;
      if (!on) break;
    } else if (on) {
      found = true;
      first = last = x;
    }
  }
  Point answer;
  if (found) answer = {first + (last - first) / 2, y};
  block.SetNumber(answer.x, 0);
  block.SetNumber(answer.y, 4);
  return 1;
}

int32_t CWRAgentSvc::TreeRequest(IGuiTestTree& tree, int32_t code) {
  uint8_t* memory = m_memory ? m_memory() : nullptr;
  if (!memory) return 0;
  ParamBlock block(memory);
  // Read for every code, but meaningful only where the command takes an item. For a path or a page
  // number the same four bytes are something else, and those commands read the block again in
  // their own way.
  const auto item = static_cast<uint32_t>(block.Number());
  switch (code) {
    case kMakeVisibleRect: {
      if (!tree.Exists(item) || !tree.EnsureVisible(item)) return 0;
      Rect r;
      if (!tree.LabelRect(item, r)) return 0;
      WriteRect(block, r);
      return 1;
    }
    case kExpand:
      return tree.Exists(item) && tree.Expand(item) ? 1 : 0;
    case kCollapse:
      return tree.Exists(item) && tree.Collapse(item) ? 1 : 0;
    case kSelect:
      return tree.Exists(item) && tree.EnsureVisible(item) && tree.Select(item) ? 1 : 0;
    case kHitTest: {
      const Point p{block.Number(0), block.Number(4)};
      // A point that hits nothing writes 0 and still answers 1.
      block.SetNumber(static_cast<int32_t>(tree.HitTest(p, nullptr)));
      return 1;
    }
    case kRowSelected:
      if (!tree.Exists(item)) return 0;
      // A tree view writes 0 here even for a selected item.
      block.SetNumber(tree.IsTreeControl() && tree.IsRowSelected(item) ? 1 : 0);
      return 1;
    case kExpanded:
      if (!tree.Exists(item)) return 0;
      block.SetNumber(tree.IsExpanded(item) ? 1 : 0);
      return 1;
    case kPath: {
      std::string path;
      if (!ItemPath(tree, item, path)) return 0;
      block.SetText(path);
      return 1;
    }
    case kFindPath: {
      const uint32_t found = FindByPath(tree, block.Text());
      if (found == 0) return 0;
      block.SetNumber(static_cast<int32_t>(found));
      return 1;
    }
    case kFirstSelected: {
      const std::vector<uint32_t> selected = tree.SelectedItems();
      if (selected.empty()) return 0;
      block.SetNumber(static_cast<int32_t>(selected.front()));
      return 1;
    }
    case kClassName:
      block.SetText(tree.IsTreeControl() ? "SECTreeCtrl" : "SECTreeView");
      return 1;
    case kRowCount:
      block.SetNumber(static_cast<int32_t>(tree.Rows().size()));
      return 1;
    case kRowsPage: {
      const int32_t page = block.Number();
      if (page < 0) return 0;
      // Page 0 takes the list anew; later pages are cut from that stored text, so they fit
      // together even if the tree changes in between. A client has to start with page 0.
      if (page == 0) m_rowsText = JoinPaths(tree, tree.Rows(), kCrLf);
      return Page(block, m_rowsText, page);
    }
    case kCheckedPage: {
      const int32_t page = block.Number();
      if (page < -1) return 0;
      // Both values start the list at its first page: 0 joins with the configured separator, -1
      // with CR LF. They share one stored text, so pages 1 and on continue whichever was asked
      // last.
      if (page == 0 || page == -1) {
        const std::string separator =
            page == 0 ? (m_separator ? m_separator() : std::string()) : std::string(kCrLf);
        m_checkedText = JoinPaths(tree, CheckedRows(tree), separator);
      }
      return Page(block, m_checkedText, std::max(page, 0));
    }
    case kCheckedCount:
      block.SetNumber(static_cast<int32_t>(CheckedRows(tree).size()));
      return 1;
    case kCheckState: {
      if (!tree.Exists(item)) return 0;
      const int state = tree.StateImage(item);
      // State images 1, 2 and 3 become 0, 1 and 2, so a checked box answers 1; no image, or any
      // other value, becomes -1.
      block.SetNumber(state >= 1 && state <= 3 ? state - 1 : -1);
      return 1;
    }
    case kCheckBoxPoint:
      return CheckBoxPoint(tree, block);
    case kRowIndex: {
      if (!tree.Exists(item)) return 0;
      const std::vector<uint32_t> rows = tree.Rows();
      const auto it = std::find(rows.begin(), rows.end(), item);
      // An item that exists but sits under a collapsed ancestor has no row and gets -1 with status
      // 1.
      block.SetNumber(it == rows.end() ? -1 : static_cast<int32_t>(it - rows.begin()));
      return 1;
    }
    case kRowItem: {
      const int32_t row = block.Number();
      const std::vector<uint32_t> rows = tree.Rows();
      if (row < 0 || static_cast<size_t>(row) >= rows.size()) return 0;
      block.SetNumber(static_cast<int32_t>(rows[static_cast<size_t>(row)]));
      return 1;
    }
    case kSelectedPaths: {
      // The separator is copied out before the paths overwrite it. An empty one asks for the
      // configured separator.
      std::string separator = block.Text();
      const std::vector<uint32_t> selected = tree.SelectedItems();
      if (selected.empty()) return 0;
      if (separator.empty() && m_separator) separator = m_separator();
      // This list has no pages: SetText cuts it at the block's size and the status stays 1.
      block.SetText(JoinPaths(tree, selected, separator));
      return 1;
    }
    case kSelectedCount:
      block.SetNumber(static_cast<int32_t>(tree.SelectedItems().size()));
      return 1;
    case kOnStateIcon: {
      bool onState = false;
      if (tree.HitTest({block.Number(0), block.Number(4)}, &onState) == 0) return 0;
      block.SetNumber(onState ? 1 : 0);
      return 1;
    }
    default:
      return 0;
  }
}

int32_t CWRAgentSvc::ToolBarRequest(IGuiTestToolBar& bar, int32_t code) {
  uint8_t* memory = m_memory ? m_memory() : nullptr;
  if (!memory) return 0;
  ParamBlock block(memory);
  const std::vector<ToolBarEntry> entries = bar.Entries();
  switch (code) {
    case kClassName:
      block.SetText("SECCustomToolBar");
      return 1;
    case kButtonCount:
      block.SetNumber(static_cast<int32_t>(std::count_if(entries.begin(), entries.end(), IsReal)));
      return 1;
    case kButtonRect: {
      const int64_t raw = RawOfReal(entries, block.Number());
      Rect r;
      if (raw < 0 || !bar.ButtonRect(static_cast<size_t>(raw), r)) return 0;
      WriteRect(block, r);
      return 1;
    }
    case kSelectedButton:
      // This is a raw index, separators included; kRawToReal converts it to a real button number.
      block.SetNumber(bar.SelectedRawIndex());
      return 1;
    case kButtonName: {
      const int64_t raw = RawOfReal(entries, block.Number());
      if (raw < 0) return 0;
      block.SetText(ButtonName(bar.CommandString(entries[static_cast<size_t>(raw)].commandId)));
      return 1;
    }
    case kFindButton: {
      // At most 256 bytes are compared, so a button with a longer name is not found. Among equal
      // names the first button wins.
      const std::string name = block.Text(kNameLimit);
      int32_t real = 0;
      for (const ToolBarEntry& entry : entries) {
        if (!IsReal(entry)) continue;
        if (ButtonName(bar.CommandString(entry.commandId)) == name) {
          block.SetNumber(real);
          return 1;
        }
        ++real;
      }
      // Here a failure does change the block: -1 goes with status 0.
      block.SetNumber(-1);
      return 0;
    }
    case kRawName:
    case kRawToReal: {
      // Raw indexes come from outside: only entries the bar has.
      const int32_t raw = block.Number();
      if (raw < 0 || static_cast<size_t>(raw) >= entries.size()) return 0;
      if (code == kRawName) {
        block.SetText(ButtonName(bar.CommandString(entries[static_cast<size_t>(raw)].commandId)));
      } else {
        // Counts the real buttons in front of the entry. In button, separator, button, raw 2 gives
        // 1; the separator at raw 1 also gives 1, the number of the button after it.
        block.SetNumber(
            static_cast<int32_t>(std::count_if(entries.begin(), entries.begin() + raw, IsReal)));
      }
      return 1;
    }
    default:
      return 1;
  }
}

}  // namespace guitest
