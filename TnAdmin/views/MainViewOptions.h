#pragma once

// The main tree's display options: the tree styles and, per item kind, the item attributes
// (text colour, bold, inverse background, the sound played when such an item is made). They
// are custom properties of the current workspace, so each workspace carries its own; one
// object holds them for the whole program and every main view registered with it applies
// them.

#include "util/ItemTypes.h"

#include <QFont>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CAdminWorkspaceManager;
class CMainView;

// One kind's attributes, laid out as the workspaces of older consoles knew them.
struct MVItemStyleTag {
  uint32_t color = 0;  // COLORREF 0x00BBGGRR
  uint32_t useDefault = 1;
  uint32_t inverseBackground = 0;
  uint32_t bold = 0;
  char sound[260] = {};

  std::string Sound() const;
  void SetSound(const std::string& file);
  bool operator==(const MVItemStyleTag& other) const;
};
static_assert(sizeof(MVItemStyleTag) == 276);

class CMainViewOptions {
 public:
  static constexpr const char* kKey = "Main View Options\\";
  static constexpr int kDefaultMaxAnimate = 5;

  static CMainViewOptions& Instance();
  // The workspace whose custom properties hold the options (the frame installs its
  // manager); none: the defaults, nothing kept.
  static void SetWorkspace(CAdminWorkspaceManager* workspace);
  static CAdminWorkspaceManager* Workspace();

  // The kinds the options list, in their order, and their built-in styles.
  static const std::vector<ItemType>& ListedKinds();
  static MVItemStyleTag BuiltInStyle(ItemType type);
  // The kind's display name (empty: the kind is not offered and not kept).
  static std::string DisplayName(ItemType type);
  // "Main View Options\Item Attributes\<type in upper-case hex>"
  static std::string KindKey(ItemType type);

  int columnHeaders = 1;
  int hilightSubItems = 1;
  int linesBetweenColumns = 1;
  int linesBetweenItems = 0;
  int wordWrap = 0;
  int largeImages = 0;
  int animate = 0;
  int maxAnimate = kDefaultMaxAnimate;
  std::map<ItemType, std::unique_ptr<MVItemStyleTag>> styles;

  // Reads every value from the workspace, defaults where missing.
  void Read();
  // Writes every value, then every registered view applies them with redraw.
  void Save();
  // Back to the defaults (a fresh program).
  void Reset();

  // The kind's stored style (a new default one for a kind not in the map).
  MVItemStyleTag& Style(ItemType type);
  // What the tree draws and plays: the built-in style when the kind uses the default
  // attributes. Answered from a table made at each Read, Save and Reset.
  struct Effective {
    uint32_t color = 0;
    bool inverseBackground = false;
    bool bold = false;
    std::string sound;
  };
  const Effective& EffectiveStyle(ItemType type) const;

  // The views that apply the options when they are saved.
  void Register(CMainView* view);
  void Unregister(CMainView* view);
  const std::vector<CMainView*>& Views() const { return m_views; }

 private:
  CMainViewOptions();
  void RebuildEffective();

  std::vector<CMainView*> m_views;
  std::unordered_map<ItemType, Effective> m_effective;
  Effective m_plain;
};

namespace mainviewoptions {

// Reads the options and applies them to one view: headers, row highlight, lines, word wrap,
// large images with their font, animation.
void ApplyOptions(CMainView& view, bool redraw);
// The same with the values in force, without reading the workspace.
void ApplyCurrentOptions(CMainView& view, bool redraw);
// Column widths: a stored width above 0 is set; the current widths are stored.
void ReadColumnWidths(CMainView& view);
void WriteColumnWidths(CMainView& view);
// The view's answers to a workspace load (options, widths, find settings once; the view lays
// its items out again after) and to the save that follows (widths, find settings).
void OnWorkspaceLoaded(CMainView& view);
void OnWorkspaceSaving(CMainView& view);
// The double-height "Arial" font of large images, made once.
const QFont& LargeFont(const QFont& treeFont);

}  // namespace mainviewoptions
