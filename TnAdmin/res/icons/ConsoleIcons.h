#pragma once

// The console's pictures come from the desktop's icon theme, with Breeze as the fallback
// theme. One table names the icon of every command (by command id), of every item image of
// the tree (by image number, as the node-type image map gives it) and of the windows (by
// resource id). "New ..." commands show the icon of the kind they create with an "added"
// emblem. A drawn shape stands in only for an id the table does not name or a name no
// installed theme has.
//
// Icons and pixmaps are made once per id and size and kept: the tree asks for them while
// it paints, never per item.

#include <QIcon>
#include <QPixmap>

#include <vector>

namespace ConsoleIcons {

// The theme Qt falls back to when the desktop's theme lacks a name.
constexpr const char* kFallbackTheme = "breeze";

// Number of item images (bitmaps 951 and 952) and the index of overlay image 1 after them.
constexpr int kItemImages = 46;

struct Entry {
  unsigned id;         // command id, image number or resource id
  const char* name;    // icon name in the theme
  const char* emblem;  // null, or a second icon drawn small in the lower right corner
};

// Makes Breeze the fallback theme (once; the application and tests call it, and every
// lookup below does too).
void InstallFallbackTheme();

const std::vector<Entry>& CommandTable();
const std::vector<Entry>& ItemTable();    // image numbers 0..45
const std::vector<Entry>& WindowTable();  // icons 401..410 of the main frame and templates

// The table's entry, or null.
const Entry* CommandEntry(unsigned commandId);
const Entry* ItemEntry(int image);

// The icon of a command; a drawn shape when the table has none.
QIcon CommandIcon(unsigned commandId);
// The icon of a window (main frame 401, document templates 402..410).
QIcon WindowIcon(unsigned resourceId);
// The picture of a page category in a sheet's category bar: category 0 (the product's own
// pages) shows the application's icon; a drawn shape for a category without one.
QIcon CategoryIcon(int category);
const std::vector<Entry>& CategoryTable();  // categories 1..20
// Item image `image` (0..45) at `size` pixels, square; null for -1 or out of range.
QPixmap ItemPixmap(int image, int size);
// Overlay image 1 (a node that is not logged in), drawn over an item image of `size`.
QPixmap OverlayPixmap(int size);
// State image 3 (outdated software version) at `size`.
QPixmap OutdatedPixmap(int size);

// True when the icon of this name comes from a theme (not the drawn stand-in).
bool HasThemeIcon(const char* name);

}  // namespace ConsoleIcons
