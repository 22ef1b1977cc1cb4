#pragma once

// Searching the main tree for a text in its three columns: the settings shared by the find
// dialog and the search (kept with the workspace under "Main View Find"), the test of one
// item and the walk of Find Again (F3) with its one wrap-around.

#include <cstdint>
#include <string>
#include <string_view>

class CMainTree;
struct CTreeItem;

class CMainViewFindContenst {
 public:
  static constexpr const char* kKey = "Main View Find\\";
  enum Criterion : int { kMatchCase = 1, kWholeWord = 2, kBackwards = 4, kExactPhrase = 8 };
  enum Column : int { kColumn0 = 1, kColumn1 = 2, kColumn2 = 4 };

  static CMainViewFindContenst& Instance();

  int columns = kColumn0 | kColumn1;
  bool matchCase = false;
  bool wholeWord = false;
  bool backwards = false;
  bool exactPhrase = false;
  std::string text;
  bool loaded = false;
  // By the items' stable ids (0: none), so an item removed since is never touched.
  uint32_t startItem = 0;
  uint32_t lastFound = 0;

  int Criterions() const;
  void SetCriterions(int bits);
  // The three properties together, once: a missing one leaves the settings as they are.
  bool LoadFromWorkspace();
  void SaveToWorkspace() const;
  void Reset();

 private:
  CMainViewFindContenst() = default;
};

namespace mainviewfind {

// Tests items against one set of settings; the text to find is prepared once.
class CItemMatcher {
 public:
  explicit CItemMatcher(const CMainViewFindContenst& settings);
  bool Matches(const CTreeItem& item);
  // The test on an already composed text ("col0\ncol1\ncol2").
  bool MatchesText(std::string composed);

 private:
  // 1 found, 0 not found, -1 the text needs the Unicode path.
  int FindInColumn(std::string_view text) const;
  bool Accept(std::string_view text, size_t at) const;
  const CMainViewFindContenst& m_settings;
  std::string m_needle;
  std::string m_buffer;
  // The columns can be searched one by one, without composing and upper-casing a copy: an
  // ASCII text without line feeds cannot reach across a column's end, and a column's ends
  // stand for the line feeds around it.
  bool m_byColumn = false;
};

// Tree order: pre-order, children in their order; the last item descends the last root
// item's last children.
CTreeItem* NextInTree(CTreeItem* root, CTreeItem* item);
CTreeItem* PreviousInTree(CTreeItem* root, CTreeItem* item);
CTreeItem* FirstItem(CTreeItem* root);
CTreeItem* LastItem(CTreeItem* root);

// One run of Find Again from the selected item (null: none selected). Returns the found item
// (it becomes the last found item) or null when the walk came back to where its pass began
// (the last found item becomes none; the caller shows "Finished searching the tree.").
CTreeItem* FindNext(CMainTree& tree, CTreeItem* selected, CMainViewFindContenst& settings);

}  // namespace mainviewfind
