/*
 * Finds text in the tree's items and walks the tree from match to match. The settings object holds
 * the text, the options and the state of the current pass, and its load and save functions
 * exchange the search options with the workspace. FindNext builds a CItemMatcher from those
 * settings, then steps through the tree in pre-order, forwards or backwards, asking the matcher
 * about each candidate. The matcher first tries the chosen columns one by one and falls back to a
 * joined, Unicode-folded copy when bytes alone cannot decide. startItem and lastFound carry a pass
 * from one call to the next, so the caller has to select the returned item before calling again.
 */
#include "MainViewFind.h"

#include "CAdminWorkspaceManager.h"
#include "CMainTree.h"
#include "MainViewFindScan.h"
#include "MainViewOptions.h"

#include <QString>

#include <algorithm>

namespace {

// Line feed counts as white space, so a column's end in the composed text also ends a word.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Upper-cases in place; plain ASCII without a detour through Unicode.
void ToUpper(std::string& text) {
  bool ascii = true;
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  // The loop may have upper-cased an ASCII prefix already; folding the whole text again leaves
  // that prefix unchanged. The result can be longer than the input, as "ß" becomes "SS".
  if (!ascii) text = QString::fromUtf8(text.data(), qsizetype(text.size())).toUpper().toStdString();
}

}  // namespace

// --- Settings ---

CMainViewFindContenst& CMainViewFindContenst::Instance() {
  static CMainViewFindContenst settings;
  return settings;
}

int CMainViewFindContenst::Criterions() const {
  return (matchCase ? kMatchCase : 0) | (wholeWord ? kWholeWord : 0) |
         (backwards ? kBackwards : 0) | (exactPhrase ? kExactPhrase : 0);
}

void CMainViewFindContenst::SetCriterions(int bits) {
  matchCase = (bits & kMatchCase) != 0;
  wholeWord = (bits & kWholeWord) != 0;
  backwards = (bits & kBackwards) != 0;
  exactPhrase = (bits & kExactPhrase) != 0;
}

bool CMainViewFindContenst::LoadFromWorkspace() {
  CAdminWorkspaceManager* workspace = CMainViewOptions::Workspace();
  // Also false when the settings were loaded before, so false does not by itself mean that a
  // property is missing.
  if (loaded || workspace == nullptr) return false;
  const std::string key = kKey;
  // Read into locals first, so that a failure at the second or third property leaves no
  // half-changed settings.
  int criterions = 0, inColumns = 0;
  std::string what;
  if (!workspace->GetIntProperty(key + "Criterions", criterions, 0) ||
      !workspace->GetIntProperty(key + "FindInCol", inColumns, 0) ||
      !workspace->GetStringProperty(key + "WhatFind", what, {}))
    return false;
  SetCriterions(criterions);
  // Keeps the low 16 bits: a stored 65537 gives 1, the first column alone.
  columns = int(uint16_t(inColumns));
  text = what;
  loaded = true;
  return true;
}

// startItem and lastFound are not stored, so a pass does not outlive the settings object.
void CMainViewFindContenst::SaveToWorkspace() const {
  CAdminWorkspaceManager* workspace = CMainViewOptions::Workspace();
  if (workspace == nullptr) return;
  const std::string key = kKey;
  workspace->SetIntProperty(key + "Criterions", Criterions());
  workspace->SetIntProperty(key + "FindInCol", columns);
  workspace->SetStringProperty(key + "WhatFind", text);
}

// Clears loaded as well, which lets LoadFromWorkspace read the properties again.
void CMainViewFindContenst::Reset() { *this = CMainViewFindContenst(); }

namespace mainviewfind {

// --- Testing one item ---

CItemMatcher::CItemMatcher(const CMainViewFindContenst& settings)
    : m_settings(settings), m_needle(settings.text) {
  if (!m_settings.matchCase) ToUpper(m_needle);
  m_byColumn = m_needle.find('\n') == std::string::npos;
  // Checked after the folding: a needle "ß" is "SS" by now and passes, while "é" is still not
  // ASCII and forces the composed search. With matchCase the bytes are compared as they are, so
  // other bytes do no harm.
  if (!m_settings.matchCase)
    for (char c : m_needle) m_byColumn &= static_cast<unsigned char>(c) < 0x80;
}

// The plain build: every position compared byte by byte.
int FoldedScanBytes(std::string_view text, std::string_view needle, ScanAccept accept,
                    const void* context) {
  bool other = false;
  for (char c : text) other |= static_cast<unsigned char>(c) >= 0x80;
  // Written as a sum because text.size() - needle.size() would wrap around for a needle longer
  // than the text.
  for (size_t at = 0; at + needle.size() <= text.size(); ++at) {
    size_t k = 0;
    while (k < needle.size() && UpperAscii(static_cast<unsigned char>(text[at + k])) == needle[k])
      ++k;
    if (k == needle.size() && accept(context, text, at)) return 1;
  }
  return other ? -1 : 0;
}

bool FoldedScanTuned() { return ZLM_TUNED_FIND != 0; }

namespace {

// Kept out of line, so that the folded scan's call stays a bare jump.
[[gnu::noinline]] int FindExactly(std::string_view text, std::string_view needle, ScanAccept accept,
                                  const void* context) {
  // Resumes one byte further on, not behind the match, so overlapping occurrences are offered too:
  // "AA" in "AAA" at 0 and at 1.
  for (size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1))
    if (accept(context, text, at)) return 1;
  return 0;
}

}  // namespace

int CItemMatcher::FindInColumn(std::string_view text) const {
  // The lambda captures nothing, so that it converts to the plain function pointer; the matcher
  // travels as the context.
  const ScanAccept accept = [](const void* self, std::string_view column, size_t at) {
    return static_cast<const CItemMatcher*>(self)->Accept(column, at);
  };
  if (m_settings.matchCase) return FindExactly(text, m_needle, accept, this);
    // A match on ASCII bytes stands as it is; without one, any other byte needs the Unicode
    // path (upper-casing it may make ASCII letters).
#if ZLM_TUNED_FIND
  return FoldedScanWords(text, m_needle, accept, this);
#else
  return FoldedScanBytes(text, m_needle, accept, this);
#endif
}

bool CItemMatcher::Matches(const CTreeItem& item) {
  if (m_needle.empty()) return false;
  const int columns = m_settings.columns;
  if (m_byColumn) {
    int result = 0;
    if (columns & CMainViewFindContenst::kColumn0) result = FindInColumn(item.caption);
    // A -1 skips the remaining columns, since the composed search below covers them all again. For
    // "strasse" in "Straße" the scan gives -1, and the folded copy "STRASSE" then matches.
    if (result == 0 && item.param) {
      if (columns & CMainViewFindContenst::kColumn1)
        result = FindInColumn(item.param->m_numberText.View());
      if (result == 0 && (columns & CMainViewFindContenst::kColumn2))
        result = FindInColumn(item.param->m_stateText);
    }
    if (result >= 0) return result == 1;
  }
  m_buffer.clear();
  if (columns & CMainViewFindContenst::kColumn0) m_buffer += item.caption;
  // Both line feeds are written even for a column left out or an item without param, so the text
  // keeps its three parts and a needle with line feeds lines up with them.
  m_buffer += '\n';
  if (item.param) {
    if (columns & CMainViewFindContenst::kColumn1) m_buffer += item.param->m_numberText.View();
    m_buffer += '\n';
    if (columns & CMainViewFindContenst::kColumn2) m_buffer += item.param->m_stateText;
  } else {
    m_buffer += '\n';
  }
  if (!m_settings.matchCase) ToUpper(m_buffer);
  for (size_t at = m_buffer.find(m_needle); at != std::string::npos;
       at = m_buffer.find(m_needle, at + 1))
    if (Accept(m_buffer, at)) return true;
  return false;
}

// Takes a copy, because the folding changes it in place.
bool CItemMatcher::MatchesText(std::string composed) {
  if (m_needle.empty()) return false;
  if (!m_settings.matchCase) ToUpper(composed);
  for (size_t at = composed.find(m_needle); at != std::string::npos;
       at = composed.find(m_needle, at + 1))
    if (Accept(composed, at)) return true;
  return false;
}

// Every occurrence is examined: a whole word or an exact phrase may stand behind an
// occurrence that is neither ("SIP IP Phone").
bool CItemMatcher::Accept(std::string_view composed, size_t at) const {
  const size_t length = m_needle.size();
  const size_t end = at + length;
  if (m_settings.wholeWord) {
    // The match with one character on each side, trimmed of white space, must be the match.
    size_t first = at > 0 ? at - 1 : at;
    // In "SIP IP Phone" with "IP", the match at 1 widens to "SIP", three characters against two,
    // and is refused. The match at 4 widens to " IP ", trims back to "IP" and passes. Punctuation
    // is not trimmed, so "(IP)" fails.
    size_t last = end < composed.size() ? end + 1 : end;
    while (first < last && IsSpace(composed[first])) ++first;
    while (last > first && IsSpace(composed[last - 1])) --last;
    if (last - first != length) return false;
  }
  if (m_settings.exactPhrase) {
    // The match has to fill its column from end to end: "IP" is refused in "IP Phone".
    if (at > 0 && composed[at - 1] != '\n') return false;
    if (end < composed.size() && composed[end] != '\n') return false;
  }
  return true;
}

// --- Tree order ---

CTreeItem* FirstItem(CTreeItem* root) {
  return root->children.empty() ? nullptr : root->children.front().get();
}

CTreeItem* LastItem(CTreeItem* root) {
  CTreeItem* item = root;
  while (!item->children.empty()) item = item->children.back().get();
  // The root is not an item of its own; an empty tree gives null.
  return item == root ? nullptr : item;
}

CTreeItem* NextInTree(CTreeItem* root, CTreeItem* item) {
  if (!item->children.empty()) return item->children.front().get();
  // Climbs until an ancestor has a next sibling. This relies on row being the item's index in its
  // parent's children.
  for (CTreeItem* at = item; at != nullptr && at != root; at = at->parent) {
    CTreeItem* parent = at->parent;
    if (parent == nullptr) break;
    if (size_t(at->row) + 1 < parent->children.size())
      return parent->children[size_t(at->row) + 1].get();
  }
  return FirstItem(root);
}

CTreeItem* PreviousInTree(CTreeItem* root, CTreeItem* item) {
  CTreeItem* parent = item->parent;
  if (parent == nullptr) return LastItem(root);
  if (item->row > 0) {
    CTreeItem* at = parent->children[size_t(item->row) - 1].get();
    while (!at->children.empty()) at = at->children.back().get();
    return at;
  }
  // A first child is preceded by its parent; the first item below the root wraps to the last one.
  if (parent != root) return parent;
  return LastItem(root);
}

// --- Find Again ---

CTreeItem* FindNext(CMainTree& tree, CTreeItem* selected, CMainViewFindContenst& settings) {
  CTreeItem* root = tree.Root();
  auto finish = [&settings]() -> CTreeItem* {
    // With lastFound at 0 the next call takes its selected item as a new start, so searching again
    // begins a fresh pass.
    settings.lastFound = 0;
    return nullptr;
  };
  if (root->children.empty()) return finish();
  CItemMatcher matcher(settings);
  const bool backwards = settings.backwards;
  // A start item removed since would never come round again.
  if (settings.startItem != 0 && tree.ItemById(settings.startItem) == nullptr)
    settings.startItem = 0;
  auto found = [&settings](CTreeItem* item) {
    settings.lastFound = item->id;
    return item;
  };

  CTreeItem* current = selected;
  if (current == nullptr) {
    current = backwards ? LastItem(root) : FirstItem(root);
    if (current == nullptr) return finish();
    // With nothing selected the walk's first item is itself tested, unlike a selected item, which
    // is stepped over.
    if (current->id != settings.lastFound) settings.startItem = current->id;
    if (settings.startItem == 0) settings.startItem = current->id;
    if (matcher.Matches(*current)) return found(current);
  } else {
    // Selecting A and finding B sets startItem to A and lastFound to B. The next call, with B
    // selected, keeps A as the start; selecting another item, C, begins a new pass there.
    if (current->id != settings.lastFound || settings.startItem == 0)
      settings.startItem = current->id;
  }
  // Each pass meets every item once before it comes back to its start; the bound only
  // guards against a tree that changed under the walk.
  for (size_t budget = tree.ItemCount() + 1; budget > 0; --budget) {
    CTreeItem* candidate = backwards ? PreviousInTree(root, current) : NextInTree(root, current);
    // Compared before matching, so the start item ends the pass even if it matches. In a tree of
    // one selected item the first step returns to it and finishes.
    if (candidate == nullptr || candidate->id == settings.startItem) return finish();
    if (matcher.Matches(*candidate)) return found(candidate);
    current = candidate;
  }
  return finish();
}

}  // namespace mainviewfind
