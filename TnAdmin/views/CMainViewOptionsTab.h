#pragma once

// Options page 655 "Main View": two tabs, "Tree Styles" (help id 7) and "Item Attributes"
// (help id 129). The page keeps working copies of the item styles it changed until OK or
// Cancel; OK writes everything into the workspace and every main view applies it.

#include "CQtPropertyPage.h"
#include "MainViewOptions.h"

#include <QColor>
#include <QString>

#include <functional>
#include <map>
#include <optional>

class QComboBox;
class QSlider;
class QTabBar;

class CMainViewOptionsTab : public CQtPropertyPage {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 655;
  static constexpr unsigned kTreeStylesHelpId = 7;
  static constexpr unsigned kItemAttributesHelpId = 129;
  enum : int {
    IDC_WORD_WRAP = 2006,
    IDC_COLUMN_HEADERS = 2007,
    IDC_COLUMN_LINES = 2008,
    IDC_ITEM_LINES = 2010,
    IDC_ROW_HIGHLIGHT = 2011,
    IDC_LARGE_IMAGES = 2052,
    IDC_ANIMATE = 2054,
    IDC_SPEED = 2125,
    IDC_FAST = 2126,
    IDC_SLOW = 2127,
    IDC_USE_DEFAULT = 2181,
    IDC_ITEM = 2200,
    IDC_SOUND = 2201,
    IDC_BROWSE_SOUND = 2202,
    IDC_COLOR = 2203,
    IDC_SWATCH = 2204,
    IDC_BOLD = 2205,
    IDC_INVERSE = 2206,
    IDC_CLEAR_SOUND = 2210,
    IDC_PLAY = 2213,
    IDC_TABS = 2217,
    IDC_TREE_STYLES_CAPTION = 2218,
    IDC_ITEM_ATTRIBUTES_CAPTION = 2219,
  };

  explicit CMainViewOptionsTab(QWidget* parent = nullptr);

  // The colour dialog (answer: the chosen COLORREF, none when cancelled) and the wave-file
  // dialog (answer: the chosen path, empty when cancelled); tests replace them.
  using ColorChooser = std::function<std::optional<uint32_t>(uint32_t current)>;
  using SoundChooser = std::function<QString(const QString& current)>;
  static void SetColorChooser(ColorChooser chooser);
  static void SetSoundChooser(SoundChooser chooser);

  // The tab shown (0 "Tree Styles", 1 "Item Attributes").
  void ShowTab(int tab);
  int CurrentTab() const;
  // Entries of the "Item" list: the kind and its indentation.
  struct Entry {
    ItemType type;
    int level;
  };
  const std::vector<Entry>& Entries() const { return m_entries; }
  // Selects the list entry of a kind.
  bool SelectKind(ItemType type);
  // The style shown for the current entry (working copy with the controls' edits).
  MVItemStyleTag ShownStyle() const;
  uint32_t CurrentColor() const { return m_color; }
  size_t WorkingCopies() const { return m_work.size(); }

  void OnInitDialog() override;
  bool OnApply() override;
  void OnCancel() override;

 private:
  void BuildEntries();
  void OnItemChanged(int index);
  void KeepCurrentEdits();
  void ShowStyle(const MVItemStyleTag& style);
  void UpdateAttributeControls();
  void UpdateAnimationControls();
  void OnChooseColor();
  void OnBrowseSound();
  void OnPlaySound();

  std::vector<Entry> m_entries;
  std::map<ItemType, MVItemStyleTag> m_work;
  std::optional<ItemType> m_current;
  uint32_t m_color = 0;
  QTabBar* m_tabs = nullptr;
  QSlider* m_speed = nullptr;
  QComboBox* m_items = nullptr;
  std::vector<QWidget*> m_firstTab, m_secondTab;
};
