/*
 * Carries the main tree's display settings between the workspace's custom properties, one
 * program-wide set of values and the tree widgets. Read pulls the properties into CMainViewOptions
 * and Save pushes them back, both under keys built by Key and KindKey and through the shared
 * workspace pointer. Each of them, like Reset, ends in RebuildEffective, because EffectiveStyle
 * answers from that derived table and not from the styles map. ApplyCurrentOptions then turns the
 * values in force into tree, header and delegate settings for one view. Column widths bypass the
 * options object and go straight between header and workspace.
 */
#include "MainViewOptions.h"

#include "CAdminWorkspaceManager.h"
#include "CMainTreeDelegate.h"
#include "CMainView.h"
#include "ItemNames.h"
#include "MainTreeTable.h"
#include "MainViewFind.h"

#include <QHeaderView>
#include <QTreeView>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

// Not owned: nothing here deletes it, so it must outlive its use or be replaced through
// SetWorkspace. While it is null, reads give their defaults and writes are dropped.
CAdminWorkspaceManager* g_workspace = nullptr;

// Reset, Read and Save walk this table, and its order is the one ListedKinds hands out. A kind
// missing here is neither read nor saved, even if Style has made an entry for it.
constexpr ItemType kListed[] = {
    0x1,
    0x2,
    0x8000000000000002,
    0x4,
    0x8000000000000004,
    0x8,
    0x8000000000000008,
    0x10,
    0x8000000000000010,
    0x20,
    0x8000000000000020,
    0x40,
    0x8000000000000040,
    0x8000000000000080,
    0x100,
    0x200,
    0x8000000000000200,
    0x400,
    0x8000000000000400,
    0x800,
    0x1000000000000,
    0x200000000000000,
    0x400000000000000,
    0x1000,
    0x8000000000001000,
    0x2000,
    0x4000,
    0x8000000000004000,
    0x8000,
    0x8000000000008000,
    0x8000002000000000,
    0x8000000000000,
    0x8008000000000000,
    0x10000000000000,
    0x8010000000000000,
    0x10000,
    0x8000000000010000,
    0x20000,
    0x8000000000020000,
    0x40000,
    0x8000000000040000,
    0x80000,
    0x800000000,
    0x8000000000080000,
    0x100000,
    0x8000000000100000,
    0x8000000000200000,
    0x8000000000400000,
    0x800000,
    0x8000000000800000,
    0x1000000,
    0x8000000001000000,
    0x2000000,
    0x4000000,
    0x8000000004000000,
    0x8000000,
    0x10000000,
    0x8000000010000000,
    0x20000000,
    0x8000000020000000,
    0x40000000,
    0x8000000040000000,
    0x80000000,
    0x8000000080000000,
    0x100000000,
    0x40000000000000,
    0x100000000000000,
    0x8000000100000000,
    0x200000000,
    0x400000000,
    0x8000000400000000,
    0x4000000000,
    0x10000000000,
    0x20000000000,
    0x8000020000000000,
    0x8000000000,
    0x20000000000000,
    0x40000000000,
    0x8000040000000000,
    0x100000000000,
    0x8000100000000000,
    0x200000000000,
    0x8000200000000000,
    0x400000000000,
    0x8000400000000000,
    0x800000000000,
    0x8000800000000000,
    0x80000000000000,
    0x8080000000000000,
    0x2000000000000,
    0x8002000000000000,
    0x1000000000,
    0x4000000000000,
};
// Adding or dropping a kind means changing this count too, so an accidental edit of the table
// stops the build.
static_assert(std::size(kListed) == 93);

// The value starts as the default, so it is defined even when there is no workspace to ask.
int ReadInt(const std::string& key, int defaultValue) {
  int value = defaultValue;
  if (g_workspace) g_workspace->GetIntProperty(key, value, defaultValue);
  return value;
}

std::string ReadText(const std::string& key, const std::string& defaultValue) {
  std::string value = defaultValue;
  if (g_workspace) g_workspace->GetStringProperty(key, value, defaultValue);
  return value;
}

void WriteInt(const std::string& key, int value) {
  if (g_workspace) g_workspace->SetIntProperty(key, value);
}

std::string Key(const char* name) { return std::string(CMainViewOptions::kKey) + name; }

}  // namespace

// --- MVItemStyleTag ---

std::string MVItemStyleTag::Sound() const {
  // The length is bounded by the field, so a sound that fills all 260 bytes without a terminator
  // is still read within it.
  return std::string(sound, strnlen(sound, sizeof sound));
}

// At most 259 bytes are kept, which leaves the last byte for the terminator: a 300-byte name loses
// its final 41 bytes.
void MVItemStyleTag::SetSound(const std::string& file) {
  // A name longer than the field is cut, as the field always was.
  const size_t n = std::min(file.size(), sizeof sound - 1);
  // Clearing the whole field first supplies the terminator and removes the tail of a longer
  // earlier name.
  std::memset(sound, 0, sizeof sound);
  std::memcpy(sound, file.data(), n);
}

// Sounds are compared as text up to the terminator, so leftover bytes behind it do not make two
// styles differ.
bool MVItemStyleTag::operator==(const MVItemStyleTag& other) const {
  return color == other.color && useDefault == other.useDefault &&
         inverseBackground == other.inverseBackground && bold == other.bold &&
         Sound() == other.Sound();
}

// --- CMainViewOptions ---

CMainViewOptions::CMainViewOptions() { Reset(); }

CMainViewOptions& CMainViewOptions::Instance() {
  static CMainViewOptions options;
  return options;
}

// Only swaps the pointer. The values in force stay as they are until the next Read.
void CMainViewOptions::SetWorkspace(CAdminWorkspaceManager* workspace) { g_workspace = workspace; }
CAdminWorkspaceManager* CMainViewOptions::Workspace() { return g_workspace; }

const std::vector<ItemType>& CMainViewOptions::ListedKinds() {
  static const std::vector<ItemType> kinds(std::begin(kListed), std::end(kListed));
  return kinds;
}

// Marked as using the default attributes, so a kind nobody has customised keeps following the
// built-in look in RebuildEffective.
MVItemStyleTag CMainViewOptions::BuiltInStyle(ItemType type) {
  const MainTreeItemStyle builtIn = BuiltInItemStyle(type);
  MVItemStyleTag style;
  style.color = builtIn.color;
  style.useDefault = 1;
  style.inverseBackground = builtIn.inverseBackground ? 1 : 0;
  style.bold = builtIn.bold ? 1 : 0;
  style.SetSound(builtIn.sound);
  return style;
}

// Kinds with the group flag get their name from the caption function, the others from the type
// name. If the latter fills in nothing the name stays empty, and Read and Save skip the kind.
std::string CMainViewOptions::DisplayName(ItemType type) {
  if ((type & ITEM_GROUP_FLAG) != 0) return GetItemCaption(type, nullptr, nullptr, nullptr, false);
  std::string name;
  GetItemTypeName(type, name);
  return name;
}

// The hex has no prefix and no leading zeros: kind 0x200 ends in "200", kind 0x8000000000000002 in
// "8000000000000002". Sixteen digits and the terminator fit the buffer. Changing the format would
// orphan the attributes already stored in workspaces.
std::string CMainViewOptions::KindKey(ItemType type) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%" PRIX64, uint64_t(type));
  return std::string(kKey) + "Item Attributes\\" + hex;
}

// Touches memory only: the workspace keeps its stored values and the registered views are not
// told. Clearing the map frees the style objects, so references obtained from Style end here.
void CMainViewOptions::Reset() {
  columnHeaders = 1;
  hilightSubItems = 1;
  linesBetweenColumns = 1;
  linesBetweenItems = 0;
  wordWrap = 0;
  largeImages = 0;
  animate = 0;
  maxAnimate = kDefaultMaxAnimate;
  styles.clear();
  for (ItemType type : ListedKinds())
    styles[type] = std::make_unique<MVItemStyleTag>(BuiltInStyle(type));
  RebuildEffective();
}

// The reference stays good while other kinds are added, since each style is its own heap object.
// Edits made through it reach EffectiveStyle only after the next RebuildEffective, which Save
// performs.
MVItemStyleTag& CMainViewOptions::Style(ItemType type) {
  std::unique_ptr<MVItemStyleTag>& style = styles[type];
  if (!style) style = std::make_unique<MVItemStyleTag>(BuiltInStyle(type));
  return *style;
}

void CMainViewOptions::Read() {
  // Without a workspace the values in force stay.
  if (g_workspace == nullptr) return;
  columnHeaders = ReadInt(Key("Column Headers"), 1);
  hilightSubItems = ReadInt(Key("Hilight Sub Items"), 1);
  linesBetweenColumns = ReadInt(Key("Lines Between Columns"), 1);
  linesBetweenItems = ReadInt(Key("Lines Between Items"), 0);
  wordWrap = ReadInt(Key("Word Wrap"), 0);
  largeImages = ReadInt(Key("Large Images"), 0);
  animate = ReadInt(Key("Animate"), 0);
  maxAnimate = ReadInt(Key("MaxAnimate"), kDefaultMaxAnimate);
  // A missing attribute falls back to the built-in style, not to the value in force, so nothing of
  // the previous workspace's choice for a listed, named kind survives the load.
  for (ItemType type : ListedKinds()) {
    if (DisplayName(type).empty()) continue;
    const std::string key = KindKey(type);
    const MVItemStyleTag builtIn = BuiltInStyle(type);
    MVItemStyleTag& style = Style(type);
    // Colours and flags are unsigned but properties are int; the casts here and in Save undo each
    // other.
    style.color = uint32_t(ReadInt(key + "\\Item Color", int(builtIn.color)));
    style.bold = uint32_t(ReadInt(key + "\\Item Bold", int(builtIn.bold)));
    style.inverseBackground =
        uint32_t(ReadInt(key + "\\Item Background", int(builtIn.inverseBackground)));
    style.useDefault = uint32_t(ReadInt(key + "\\Item Default", int(builtIn.useDefault)));
    style.SetSound(ReadText(key + "\\Item Sound", builtIn.Sound()));
  }
  RebuildEffective();
}

// Without a workspace the writes go nowhere, yet the table is still rebuilt and the views still
// take on the new values.
void CMainViewOptions::Save() {
  WriteInt(Key("Column Headers"), columnHeaders);
  WriteInt(Key("Hilight Sub Items"), hilightSubItems);
  WriteInt(Key("Lines Between Columns"), linesBetweenColumns);
  WriteInt(Key("Lines Between Items"), linesBetweenItems);
  WriteInt(Key("Word Wrap"), wordWrap);
  WriteInt(Key("Large Images"), largeImages);
  WriteInt(Key("Animate"), animate);
  WriteInt(Key("MaxAnimate"), maxAnimate);
  for (ItemType type : ListedKinds()) {
    if (DisplayName(type).empty()) continue;
    const std::string key = KindKey(type);
    const MVItemStyleTag& style = Style(type);
    WriteInt(key + "\\Item Color", int(style.color));
    WriteInt(key + "\\Item Bold", int(style.bold));
    WriteInt(key + "\\Item Background", int(style.inverseBackground));
    WriteInt(key + "\\Item Default", int(style.useDefault));
    if (g_workspace) g_workspace->SetStringProperty(key + "\\Item Sound", style.Sound());
  }
  RebuildEffective();
  // The values just written are those in force: the views apply them without reading back.
  // A view may go away while another redraws: walk a copy.
  const std::vector<CMainView*> views = m_views;
  // Each view from the copy is looked up again in the live list, so one unregistered during an
  // earlier view's redraw is skipped instead of being used through a dead pointer.
  for (CMainView* view : views)
    if (std::find(m_views.begin(), m_views.end(), view) != m_views.end())
      mainviewoptions::ApplyCurrentOptions(*view, true);
}

void CMainViewOptions::RebuildEffective() {
  m_effective.clear();
  for (const auto& [type, style] : styles) {
    if (!style) continue;
    // One branch is a temporary and the other an object, so the expression yields a copy; binding
    // it to the const reference keeps that copy alive to the end of the loop body.
    const MVItemStyleTag& s = style->useDefault ? BuiltInStyle(type) : *style;
    Effective e;
    // Keeps the three colour bytes of 0x00BBGGRR and drops whatever a stored value holds in the
    // top byte.
    e.color = s.color & 0xFFFFFF;
    e.inverseBackground = s.inverseBackground != 0;
    e.bold = s.bold != 0;
    // The sound is the kind's own choice even with the default attributes.
    e.sound = style->Sound();
    m_effective[type] = std::move(e);
  }
}

// A kind without an entry gets the plain style: colour 0, not bold, not inverse, no sound. The
// reference points into the table, so it should not be held across a Read, Save or Reset.
const CMainViewOptions::Effective& CMainViewOptions::EffectiveStyle(ItemType type) const {
  const auto it = m_effective.find(type);
  return it != m_effective.end() ? it->second : m_plain;
}

// Registering twice has no effect. The pointer is not owned, so a view must unregister before it
// is destroyed or the next Save would call into it.
void CMainViewOptions::Register(CMainView* view) {
  if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CMainViewOptions::Unregister(CMainView* view) {
  m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
}

// --- Applying ---

namespace mainviewoptions {

// Only the first call's argument counts. That matters because ApplyCurrentOptions passes the
// tree's present font, which may already be the large one; computing it anew would double the size
// on each apply.
const QFont& LargeFont(const QFont& treeFont) {
  // Made once and kept for the program's lifetime, as the large images' font always was.
  static const QFont font = [&] {
    QFont f(QStringLiteral("Arial"));
    f.setWeight(treeFont.weight());
    f.setItalic(treeFont.italic());
    // Qt reports a pixel size of -1 for a font set in points, so whichever unit is in use gets
    // doubled.
    if (treeFont.pixelSize() > 0)
      f.setPixelSize(treeFont.pixelSize() * 2);
    else
      f.setPointSizeF(treeFont.pointSizeF() * 2);
    return f;
  }();
  return font;
}

// Read refreshes the values for the whole program, but only this view is brought into line with
// them; other registered views wait for their own call or for a Save.
void ApplyOptions(CMainView& view, bool redraw) {
  CMainViewOptions::Instance().Read();
  ApplyCurrentOptions(view, redraw);
}

void ApplyCurrentOptions(CMainView& view, bool redraw) {
  const CMainViewOptions& options = CMainViewOptions::Instance();
  QTreeView& tree = view.TreeView();
  CMainTreeDelegate& delegate = view.Delegate();
  // Qt animates at its own pace: the speed is kept and shown, not handed on.
  tree.setAnimated(options.animate != 0);
  tree.setWordWrap(options.wordWrap != 0);
  // Uniform heights let Qt measure one row for all, which holds only while no text wraps onto
  // further lines.
  tree.setUniformRowHeights(options.wordWrap == 0);
  tree.header()->setVisible(options.columnHeaders != 0);
  tree.setAllColumnsShowFocus(options.hilightSubItems != 0);
  delegate.SetRowHighlight(options.hilightSubItems != 0);
  delegate.SetLinesBetweenColumns(options.linesBetweenColumns != 0);
  delegate.SetLinesBetweenItems(options.linesBetweenItems != 0);
  delegate.SetWordWrap(options.wordWrap != 0);
  const bool large = options.largeImages != 0;
  // Must be asked before the new setting is handed to the delegate, or a change would never be
  // noticed.
  const bool imagesChanged = delegate.LargeImages() != large;
  delegate.SetLargeImages(large);
  if (large)
    tree.setFont(LargeFont(tree.font()));
  else
    tree.setFont(QFont());  // the view's own font again
  // Changed image sizes and wrapped text both alter row heights, so the rows are laid out again
  // before any repaint.
  if (imagesChanged || options.wordWrap != 0) tree.doItemsLayout();
  if (redraw || imagesChanged) {
    tree.viewport()->update();
    tree.header()->viewport()->update();
  }
}

void ReadColumnWidths(CMainView& view) {
  QHeaderView* header = view.TreeView().header();
  bool any = false;
  for (int column = 0; column < 3; ++column) {
    // The default 0 makes a missing width look like a stored 0, and both leave the column alone.
    const int width = ReadInt(Key("Column Width ") + std::to_string(column), 0);
    if (width <= 0) continue;
    any = true;
    // The tree column otherwise takes what the others leave.
    if (header->sectionResizeMode(column) == QHeaderView::Stretch) {
      // Qt sizes a stretched section itself and would override the stored width, so the column
      // becomes resizable and the last one takes up the spare room instead.
      header->setSectionResizeMode(column, QHeaderView::Interactive);
      header->setStretchLastSection(true);
    }
    header->resizeSection(column, width);
  }
  if (any) view.KeepColumnWidths();
}

void WriteColumnWidths(CMainView& view) {
  QHeaderView* header = view.TreeView().header();
  for (int column = 0; column < 3; ++column)
    WriteInt(Key("Column Width ") + std::to_string(column), header->sectionSize(column));
}

// No redraw is asked for, as the view's message handler lays out and repaints the tree afterwards.
// The widths come after the options, from the same workspace.
void OnWorkspaceLoaded(CMainView& view) {
  ApplyOptions(view, false);
  ReadColumnWidths(view);
  CMainViewFindContenst::Instance().LoadFromWorkspace();
}

// The display options themselves are not written here; they reach the workspace through
// CMainViewOptions::Save.
void OnWorkspaceSaving(CMainView& view) {
  WriteColumnWidths(view);
  CMainViewFindContenst::Instance().SaveToWorkspace();
}

}  // namespace mainviewoptions
