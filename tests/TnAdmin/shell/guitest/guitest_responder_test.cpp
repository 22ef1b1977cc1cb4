// The GUI-test responder without widgets: the wire format byte for byte, the parameter
// block's bounds, and every tree and toolbar command on a tree and a toolbar in memory.

#include "CGuiTestMemory.h"
#include "CWRAgentSvc.h"
#include "MemoryGuiTestTargets.h"
#include "GuiTestProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace guitest;

// Takes ints so that hex values and characters can share one list; each is cut to its low eight
// bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(uint8_t(v));
  return out;
}

// Copies the fixed array into a vector, because an array and a vector have no common == for
// EXPECT_EQ to use.
template <size_t N>
std::vector<uint8_t> Vec(const std::array<uint8_t, N>& a) {
  return {a.begin(), a.end()};
}

TEST(GuiTestWire, RequestsAndStatusesByteForByte) {
  // The main tree (window 0), find by path (27).
  EXPECT_EQ(Vec(EncodeRequest({0, 27})), Bytes({0x00, 0x00, 0x00, 0x00, 0x1B, 0x00, 0x00, 0x00}));
  // The File bar (59398 = 0xE806), number of real buttons (47).
  EXPECT_EQ(Vec(EncodeRequest({59398, 47})),
            Bytes({0x06, 0xE8, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00}));
  EXPECT_EQ(Vec(EncodeStatus(-1)), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Vec(EncodeStatus(1)), Bytes({0x01, 0x00, 0x00, 0x00}));
  // Low byte first this is 0xFFFFFFFE, which read as a signed 32-bit number is -2.
  const uint8_t reply[] = {0xFE, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(DecodeStatus(reply), -2);
}

TEST(GuiTestWire, ReaderJoinsRequestsSplitAnywhere) {
  // Eighteen bytes: two whole requests of eight bytes each and two bytes of a third, which must
  // stay pending and not be reported.
  const std::vector<uint8_t> stream = Bytes({0x06, 0xE8, 0x00, 0x00, 0x2F, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x01, 0x02});
  // The cuts 0 and 18 make one of the two feeds empty. With cut 5 the first feed completes
  // nothing; the second takes 3 bytes to finish the first request, 8 for the next and leaves 2.
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    // A new reader for each cut, because a reader keeps its unfinished bytes from one Feed to the
    // next.
    RequestReader reader;
    std::vector<Request> got;
    auto keep = [&](const Request& r) { got.push_back(r); };
    reader.Feed(stream.data(), cut, keep);
    reader.Feed(stream.data() + cut, stream.size() - cut, keep);
    ASSERT_EQ(got.size(), 2u) << cut;
    EXPECT_EQ(got[0].window, 59398);
    EXPECT_EQ(got[0].code, 47);
    EXPECT_EQ(got[1].window, 0);
    EXPECT_EQ(got[1].code, 31);
    EXPECT_EQ(reader.Pending(), 2u);
  }
}

TEST(GuiTestWire, BlockTextsStayInsideTheBlock) {
  // One byte past the block: never read, never written.
  std::vector<uint8_t> memory(kBlockSize + 1, 'x');
  ParamBlock block(memory.data());
  // The memory holds no NUL at all, so only the block's size can end this text; the argument in
  // the next call lowers that limit to 256.
  EXPECT_EQ(block.Text().size(), kBlockSize);
  EXPECT_EQ(block.Text(256).size(), 256u);
  // The return value is the number of bytes stored after the cut, not the length asked for. A text
  // that fills the block has no room for a NUL, so its last byte is still a letter.
  EXPECT_EQ(block.SetText(std::string(5000, 'a')), kBlockSize);
  EXPECT_EQ(memory[kBlockSize - 1], 'a');
  EXPECT_EQ(memory[kBlockSize], 'x');
  // A shorter text ends with its NUL.
  EXPECT_EQ(block.SetText("File"), 4u);
  // The 'a' after the NUL is left from the long text: SetText writes the text and its terminator
  // and does not clear the rest.
  EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 6),
            Bytes({'F', 'i', 'l', 'e', 0, 'a'}));
  block.SetNumber(-1, 4);
  EXPECT_EQ(std::vector<uint8_t>(memory.begin() + 4, memory.begin() + 8),
            Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
}

// Each request follows one pattern: the parameter goes into the block, the agent is called, the
// status comes back as the return value and the answer replaces the parameter in the same block. A
// test must therefore read an answer before its next request and write the parameter again each
// time.
class Responder : public ::testing::Test {
 protected:
  Responder() : memory(kBlockSize, 0) {}
  // Both lambdas look at the fixture when they are called, so a test can change the separator or
  // take the block away midway. The agent is declared before the members they read, so they must
  // not be called while it is being constructed.
  CWRAgentSvc agent{[this] { return available ? memory.data() : nullptr; },
                    [this] { return separator; }};
  ParamBlock Block() { return ParamBlock(memory.data()); }
  // The parameter's type picks the overload: a number goes into the first four bytes of the block,
  // a string is stored as text from its start.
  int32_t Tree(int32_t code, int32_t number) {
    Block().SetNumber(number);
    return agent.TreeRequest(tree, code);
  }
  int32_t Tree(int32_t code, const std::string& text) {
    Block().SetText(text);
    return agent.TreeRequest(tree, code);
  }
  int32_t Bar(int32_t code, int32_t number) {
    Block().SetNumber(number);
    return agent.ToolBarRequest(bar, code);
  }
  int32_t Bar(int32_t code, const std::string& text) {
    Block().SetText(text);
    return agent.ToolBarRequest(bar, code);
  }
  // The offset counts bytes, not numbers: a rectangle's four values are at 0, 4, 8 and 12.
  int32_t Number(size_t offset = 0) { return Block().Number(offset); }
  std::string Text() { return Block().Text(); }
  // The File bar: New, Open, Save, separator, Print, Preview.
  void FileBar() {
    // A raw index counts every entry, a real index leaves out the separator. Print is raw 4 but
    // real 3, and Preview is raw 5 but real 4.
    bar.entries = {{57600, 0}, {57601, 0}, {57603, 0}, {0, ToolBarEntry::kSeparator},
                   {57607, 0}, {57609, 0}};
    bar.strings = {{57600, "Start a new, empty configuration\nNew"},
                   {57601, "Open a saved configuration file\nOpen"},
                   {57603, "Save the configuration to its file\nSave"},
                   {57607, "Print the active window\nPrint"},
                   {57609, "Show the pages as they will be printed\nPrint Preview"}};
  }

  std::vector<uint8_t> memory;
  bool available = true;
  std::string separator;
  inmemory::Tree tree;
  inmemory::ToolBar bar;
};

// The name is what follows the first newline, later newlines included. When there is no newline or
// nothing after it, the text before it serves as the name.
TEST(GuiTestNames, ButtonNameFollowsTheTooltipRule) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"Print the active window\nPrint", "Print"},
      {"Print the active window\n", "Print the active window"},
      {"Print", "Print"},
      {"", ""},
      {"a\nb\nc", "b\nc"},
  };
  for (const auto& c : cases) EXPECT_EQ(ButtonName(c.text), c.name) << c.text;
}

TEST_F(Responder, FileBarCountsRealButtonsAndMapsRawIndexes) {
  FileBar();
  EXPECT_EQ(Bar(47, 0), 1);
  EXPECT_EQ(Number(), 5);
  // Code 50 takes a real index and code 52 below a raw one, so 3 and 4 both lead to Print.
  EXPECT_EQ(Bar(50, 3), 1);
  EXPECT_EQ(Text(), "Print");
  // Raw to real: one separator stands before raw entry 4, so the answer is 4 - 1 = 3.
  EXPECT_EQ(Bar(53, 4), 1);
  EXPECT_EQ(Number(), 3);
  EXPECT_EQ(Bar(52, 4), 1);
  EXPECT_EQ(Text(), "Print");
  // The search compares whole names and answers with a real index; the last word alone, tried
  // next, finds nothing.
  EXPECT_EQ(Bar(51, "Print Preview"), 1);
  EXPECT_EQ(Number(), 4);
  // Not found: -1 written, status 0.
  EXPECT_EQ(Bar(51, "Preview"), 0);
  EXPECT_EQ(Number(), -1);
  // Real index 3 is raw entry 4: its rectangle, left, top, right, bottom.
  EXPECT_EQ(Bar(48, 3), 1);
  // Four little-endian numbers: 92, 2, 115 and 24, a button 23 wide and 22 high.
  EXPECT_EQ(std::vector<uint8_t>(memory.begin(), memory.begin() + 16),
            Bytes({0x5C, 0, 0, 0, 0x02, 0, 0, 0, 0x73, 0, 0, 0, 0x18, 0, 0, 0}));
  EXPECT_EQ(Bar(29, 0), 1);
  EXPECT_EQ(Text(), "SECCustomToolBar");
  // Here -1 is a regular answer with status 1, unlike the failed name search, which writes -1 with
  // status 0.
  EXPECT_EQ(Bar(49, 7), 1);
  EXPECT_EQ(Number(), -1);
  // Codes a toolbar does not know are done.
  EXPECT_EQ(Bar(27, 0), 1);
}

TEST_F(Responder, ToolBarIndexesOutsideTheBarFailAndLeaveTheBlock) {
  FileBar();
  // Codes 48 and 50 take real indexes, 52 and 53 raw ones. The extreme values catch a bounds check
  // that only looks at one end or overflows.
  for (int32_t code : {48, 50, 52, 53})
    for (int32_t index : {-1, 6, 5000, INT32_MIN, INT32_MAX}) {
      // Each kind is tried at its first index past the end: 5 for the five real buttons, 6 for the
      // six raw entries.
      if ((code == 48 || code == 50) && index == 6) index = 5;  // real indexes end at 4
      Block().SetNumber(index);
      // A marker behind the index shows any write past the first four bytes, such as part of a
      // rectangle; the index itself is checked separately.
      std::memset(memory.data() + 4, 0x5A, 16);
      EXPECT_EQ(agent.ToolBarRequest(bar, code), 0) << code << " " << index;
      EXPECT_EQ(Number(), index);
      EXPECT_EQ(memory[4], 0x5A);
    }
}

TEST_F(Responder, ControlInASeparatorsPlaceIsARealButton) {
  // The separator flag alone does not decide: with the control flag added, this entry counts as a
  // button. Of the three entries two are real, so raw index 2 becomes real index 1.
  bar.entries = {{34021, ToolBarEntry::kSeparator | ToolBarEntry::kControl},
                 {0, ToolBarEntry::kSeparator},
                 {32792, 0}};
  bar.strings = {{32792, "Show the properties\nProperties"}};
  EXPECT_EQ(Bar(47, 0), 1);
  EXPECT_EQ(Number(), 2);
  EXPECT_EQ(Bar(53, 2), 1);
  EXPECT_EQ(Number(), 1);
}

TEST_F(Responder, NameSearchReadsOnlyItsFirst256Bytes) {
  FileBar();
  std::string name(300, 'P');
  // The button's name is exactly 256 letters and the request has 300, so they are equal only if
  // the search stops reading at 256.
  bar.strings[57600] = "x\n" + std::string(256, 'P');
  EXPECT_EQ(Bar(51, name), 1);
  EXPECT_EQ(Number(), 0);
}

TEST_F(Responder, FindByPathExpandsTheFoldersOnTheWay) {
  const uint32_t server = tree.Add(0, "ZLM 1");
  const uint32_t system = tree.Add(server, "System Items");
  const uint32_t zones = tree.Add(system, "Zones");
  const uint32_t zone = tree.Add(zones, "Zone A");
  // Folders start collapsed, so the expansion checked below must come from the search.
  EXPECT_FALSE(tree.nodes[zones].expanded);
  EXPECT_EQ(Tree(27, "ZLM 1;System Items;Zones;Zone A"), 1);
  EXPECT_EQ(uint32_t(Number()), zone);
  EXPECT_TRUE(tree.nodes[server].expanded);
  EXPECT_TRUE(tree.nodes[zones].expanded);
  // The reverse way: code 26 builds the path from the item's id and must give back the text that
  // found it.
  EXPECT_EQ(Tree(26, int32_t(zone)), 1);
  EXPECT_EQ(Text(), "ZLM 1;System Items;Zones;Zone A");
  // A part that is not there: status 0, the block as it was.
  for (const char* path : {"ZLM 1;System Items;Zone A", "ZLM 2", "", "ZLM 1;", ";"}) {
    Block().SetText(path);
    // Taken after the path is written, so the comparison shows that a failed search leaves even
    // its own parameter in place. A trailing semicolon adds an empty last part, which matches no
    // item.
    const std::vector<uint8_t> before = memory;
    EXPECT_EQ(agent.TreeRequest(tree, 27), 0) << path;
    EXPECT_EQ(memory, before) << path;
  }
  EXPECT_EQ(Tree(26, 999), 0);
  EXPECT_EQ(Tree(26, 0), 0);
}

TEST_F(Responder, RowsPagedAt4096Bytes) {
  // 100 top-level rows whose paths joined by CR LF make 9000 bytes.
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    // 90 + 99 * 88 = 8802 letters and 99 * 2 = 198 separator bytes make the 9000.
    std::string text(i == 0 ? 90 : 88, char('a' + i % 26));
    tree.Add(0, text);
    if (i) expected += "\r\n";
    expected += text;
  }
  ASSERT_EQ(expected.size(), 9000u);
  std::string got;
  // Status -1 means that more text follows, 1 that this was the last page. The pages hold 4096,
  // 4096 and 808 bytes and take no notice of rows: the first ends 44 letters into row 45, counted
  // from 0.
  const int32_t statuses[] = {-1, -1, 1};
  for (int32_t page = 0; page < 3; ++page) {
    EXPECT_EQ(Tree(31, page), statuses[page]) << page;
    got += Block().Text();
  }
  EXPECT_EQ(got, expected);
  // A page past the end is not an error: it is empty and reports the end again. Only a negative
  // page number fails.
  EXPECT_EQ(Tree(31, 3), 1);
  EXPECT_EQ(Text(), "");
  EXPECT_EQ(Tree(31, -1), 0);
  EXPECT_EQ(Tree(30, 0), 1);
  EXPECT_EQ(Number(), 100);
}

TEST_F(Responder, CheckedRowsPagedWithEitherSeparator) {
  // Checked rows (state image 2) of 40 bytes each; 225 of them with ", " make 9448 bytes.
  std::vector<uint32_t> checked;
  for (int i = 0; i < 300; ++i) {
    // Every fourth row gets state image 1, which does not count as checked: 300 - 75 = 225 remain.
    const uint32_t id = tree.Add(0, std::string(40, char('A' + i % 26)), i % 4 == 0 ? 1 : 2);
    if (i % 4) checked.push_back(id);
  }
  separator = ", ";
  EXPECT_EQ(Tree(33, 0), 1);
  EXPECT_EQ(Number(), 225);
  const int32_t statuses[] = {-1, -1, 1};
  std::string got;
  for (int32_t page = 0; page < 3; ++page) {
    EXPECT_EQ(Tree(32, page), statuses[page]) << page;
    got += Text();
  }
  // 9000 letters and 448 separator bytes. The separator stands between rows only, so there is one
  // fewer than there are rows.
  EXPECT_EQ(got.size(), 225u * 40 + 224u * 2);
  EXPECT_EQ(got.substr(40, 2), ", ");
  // -1: built again with CR LF, its first page delivered; later pages read that text.
  EXPECT_EQ(Tree(32, -1), -1);
  EXPECT_EQ(Text().substr(40, 2), "\r\n");
  // The configured separator is still a comma and a space, yet this page has CR LF: the page is
  // cut from the text kept by the request before it.
  EXPECT_EQ(Tree(32, 2), 1);
  EXPECT_EQ(Text().size(), 9448u - 2 * 4096);
  EXPECT_NE(Text().find("\r\n"), std::string::npos);
  EXPECT_EQ(Text().find(", "), std::string::npos);
  EXPECT_EQ(Tree(32, -2), 0);
}

TEST_F(Responder, CheckStatesAndRowIndexes) {
  const uint32_t none = tree.Add(0, "none", 0);
  const uint32_t one = tree.Add(0, "boxes", 1);
  const uint32_t two = tree.Add(0, "arrow", 2);
  const uint32_t three = tree.Add(0, "outdated", 3);
  const uint32_t hidden = tree.Add(three, "child", 2);
  // The answer is the state image's number less one, so an item without an image gives -1 and the
  // checked image 2 gives 1.
  const struct {
    uint32_t item;
    int32_t state;
  } cases[] = {{none, -1}, {one, 0}, {two, 1}, {three, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(Tree(34, int32_t(c.item)), 1);
    EXPECT_EQ(Number(), c.state) << c.item;
  }
  EXPECT_EQ(Tree(36, int32_t(two)), 1);
  EXPECT_EQ(Number(), 2);
  // The child's parent is still collapsed, so it has no row. That is an answer, -1 with status 1,
  // not a failure.
  EXPECT_EQ(Tree(36, int32_t(hidden)), 1);
  EXPECT_EQ(Number(), -1);
  EXPECT_EQ(Tree(37, 3), 1);
  EXPECT_EQ(uint32_t(Number()), three);
  // The hidden child does not count, which leaves rows 0 to 3 and makes 4 the first invalid one.
  for (int32_t row : {-1, 4, INT32_MAX}) EXPECT_EQ(Tree(37, row), 0) << row;
  EXPECT_EQ(Tree(25, int32_t(three)), 1);
  EXPECT_EQ(Number(), 0);
  EXPECT_EQ(Tree(20, int32_t(three)), 1);
  EXPECT_EQ(Tree(25, int32_t(three)), 1);
  EXPECT_EQ(Number(), 1);
  // An item without children cannot be expanded, so the request fails.
  EXPECT_EQ(Tree(20, int32_t(one)), 0);
  EXPECT_EQ(Tree(21, int32_t(three)), 1);
  EXPECT_EQ(Tree(34, 12345), 0);
}

TEST_F(Responder, CheckBoxPointIsTheMiddleOfTheStateImage) {
  const uint32_t server = tree.Add(0, "ZLM 1");
  const uint32_t folder = tree.Add(server, "Quill Systems");
  tree.Add(folder, "Quill 7", 2);
  tree.Add(folder, "Quill 8", 0);
  // Finding the item also expands both folders above it; without that it would have no row and no
  // point to click.
  EXPECT_EQ(Tree(35, "ZLM 1;Quill Systems;Quill 7"), 1);
  // Depth 2: the state image covers x 41..56 of row 2 (y 40..59); the walk in steps of 2
  // from 0 finds 42..56 and stops at 58.
  EXPECT_EQ(Number(0), 50);
  EXPECT_EQ(Number(4), 50);
  bool onState = false;
  EXPECT_EQ(tree.HitTest({Number(0), Number(4)}, &onState), tree.Rows()[2]);
  EXPECT_TRUE(onState);
  // Sent straight to the agent, because the helper would write its own parameter over the x value.
  EXPECT_EQ(agent.TreeRequest(tree, 40), 1);  // (50, 50) is still in the block
  EXPECT_EQ(Number(), 1);
  // Without a state image: done, 0 and 0.
  EXPECT_EQ(Tree(35, "ZLM 1;Quill Systems;Quill 8"), 1);
  // The caller cannot tell this from the point (0, 0) by the status, which is 1 in both cases.
  EXPECT_EQ(Number(0), 0);
  EXPECT_EQ(Number(4), 0);
  EXPECT_EQ(Tree(35, "ZLM 1;Quill Systems;Quill 9"), 0);
}

TEST_F(Responder, SelectionHitTestsAndClassNames) {
  const uint32_t a = tree.Add(0, "a");
  const uint32_t b = tree.Add(a, "b");
  const uint32_t c = tree.Add(0, "c");
  // With nothing selected, the requests for the selected item and for the selected paths fail,
  // while the count in code 39 succeeds with 0.
  EXPECT_EQ(Tree(28, 0), 0);
  EXPECT_EQ(Tree(38, ""), 0);
  EXPECT_EQ(Tree(39, 7), 1);
  EXPECT_EQ(Number(), 0);
  EXPECT_EQ(Tree(22, int32_t(b)), 1);
  EXPECT_TRUE(tree.nodes[a].expanded);
  // Set in the tree itself to get a second selection beside b. Code 28 then answers with the upper
  // one, b.
  tree.nodes[c].selected = true;
  EXPECT_EQ(Tree(28, 0), 1);
  EXPECT_EQ(uint32_t(Number()), b);
  EXPECT_EQ(Tree(39, 0), 1);
  EXPECT_EQ(Number(), 2);
  // The text sent is the separator to join the paths with; an empty one, as used below, falls back
  // to the configured separator.
  EXPECT_EQ(Tree(38, " | "), 1);
  EXPECT_EQ(Text(), "a;b | c");
  separator = "#";
  EXPECT_EQ(Tree(38, ""), 1);
  EXPECT_EQ(Text(), "a;b#c");
  // Hit tests: row 1 is b; nothing below the last row.
  Block().SetNumber(30, 0);
  // A point takes two numbers, x at 0 and y at 4. Rows are 20 high, so y 25 lies in row 1. Both
  // are written again before each hit test, since the answer replaces x.
  Block().SetNumber(25, 4);
  EXPECT_EQ(agent.TreeRequest(tree, 23), 1);
  EXPECT_EQ(uint32_t(Number()), b);
  Block().SetNumber(30, 0);
  // The three rows end at 60. For a point below them code 23 succeeds with item 0, but code 40
  // fails.
  Block().SetNumber(500, 4);
  EXPECT_EQ(agent.TreeRequest(tree, 23), 1);
  EXPECT_EQ(Number(), 0);
  Block().SetNumber(30, 0);
  Block().SetNumber(500, 4);
  EXPECT_EQ(agent.TreeRequest(tree, 40), 0);
  // The label rectangle of b after the item image: left 20 + 1 + 20.
  EXPECT_EQ(Tree(19, int32_t(b)), 1);
  EXPECT_EQ(Number(0), 41);
  EXPECT_EQ(Number(4), 20);
  EXPECT_EQ(Number(8), 400);
  EXPECT_EQ(Number(12), 40);
  // A tree view answers row selection with 0 and names itself; a tree control does not.
  EXPECT_EQ(Tree(24, int32_t(b)), 1);
  EXPECT_EQ(Number(), 0);
  EXPECT_EQ(Tree(29, 0), 1);
  EXPECT_EQ(Text(), "SECTreeView");
  tree.treeControl = true;
  EXPECT_EQ(Tree(24, int32_t(b)), 1);
  EXPECT_EQ(Number(), 1);
  EXPECT_EQ(Tree(29, 0), 1);
  EXPECT_EQ(Text(), "SECTreeCtrl");
  // Codes the tree does not know fail.
  for (int32_t code : {0, 18, 41, 47, 51, -5}) EXPECT_EQ(Tree(code, 0), 0) << code;
}

TEST_F(Responder, NoBlockNoAnswer) {
  FileBar();
  tree.Add(0, "a");
  available = false;
  // The codes and targets are valid here, so the 0 can only come from the missing block.
  EXPECT_EQ(agent.TreeRequest(tree, 30), 0);
  EXPECT_EQ(agent.ToolBarRequest(bar, 47), 0);
}

TEST(GuiTestSeparator, ReadFromWrunIni) {
  // Section and key match in any case and blanks around the value are dropped, unless quotes keep
  // them. A key in another section or behind a semicolon does not count, and the result is then
  // empty.
  const struct {
    const char* ini;
    const char* separator;
  } cases[] = {
      {"[WrCfg]\nHL_LISTVIEW_ITEM_SEPARATOR_STRING=|\n", "|"},
      {"[wrcfg]\r\n hl_listview_item_separator_string = ; \r\n", ";"},
      {"[WrCfg]\nHL_LISTVIEW_ITEM_SEPARATOR_STRING=\" , \"\n", " , "},
      {"[Other]\nHL_LISTVIEW_ITEM_SEPARATOR_STRING=|\n", ""},
      {"[WrCfg]\n; HL_LISTVIEW_ITEM_SEPARATOR_STRING=|\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SeparatorFromIni(c.ini), c.separator) << c.ini;
  EXPECT_EQ(SeparatorFromIni("[WrCfg]\nHL_LISTVIEW_ITEM_SEPARATOR_STRING=" + std::string(100, 's'))
                .size(),
            kSeparatorLimit);
}

class GuiTestMemoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/guitest-memXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    path = dir + "/" + kMemoryName;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the files go first. Unlinking a name that a test
    // never made just fails, which does no harm.
    unlink(path.c_str());
    unlink((dir + "/elsewhere").c_str());
    rmdir(dir.c_str());
  }
  std::string dir, path;
};

TEST_F(GuiTestMemoryFile, MadeAsThePrivateFileOfTheUser) {
  CGuiTestMemory memory(path);
  uint8_t* block = memory.Block();
  ASSERT_NE(block, nullptr);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, off_t(kBlockSize));
  // What the console writes the tool reads from the file.
  ParamBlock(block).SetText("SECTreeView");
  // A second object on the same path plays the other process: it sees the text only if both share
  // the file's contents.
  CGuiTestMemory other(path);
  ASSERT_NE(other.Block(), nullptr);
  EXPECT_EQ(ParamBlock(other.Block()).Text(), "SECTreeView");
  memory.Remove();
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(GuiTestMemoryFile, RefusesLinksAndFilesOthersCanReach) {
  const std::string target = dir + "/elsewhere";
  // The target is the user's own file with mode 0600, so its owner and mode cannot be the cause of
  // the refusal.
  const int fd = open(target.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
  EXPECT_EQ(CGuiTestMemory(path).Block(), nullptr);
  unlink(path.c_str());
  const int open4 = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(open4, 0);
  // The mode given to open is reduced by the umask; a umask of 077 would leave 0600 and spoil the
  // case. fchmod sets the bits regardless.
  fchmod(open4, 0644);
  close(open4);
  EXPECT_EQ(CGuiTestMemory(path).Block(), nullptr);
  // Giving a file to another user needs root, so other users skip this part. The mode goes back to
  // 0600 first, which leaves the owner as the difference under test.
  if (geteuid() == 0) {
    chmod(path.c_str(), 0600);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(CGuiTestMemory(path).Block(), nullptr);
  }
}

}  // namespace
