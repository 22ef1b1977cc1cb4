#pragma once

// Small services shared by the console's parts: version text, item images, built-in group
// names, list splitting.

#include "util/ItemTypes.h"

#include <string>
#include <string_view>
#include <vector>

// "%X.%02X" of the low 16 bits of major and minor; with the prefix flag the text is
// preceded by string 25515 ("Version") and a blank. 3,0 gives "3.00"; 18,5 gives "12.05".
std::string FormatVersionText(unsigned major, unsigned minor, bool withPrefix);

// Index of the item's picture in the console's item image lists, or -1. The value must
// hold exactly one kind bit, optionally with ITEM_GROUP_FLAG for that kind's folder.
int NodeTypeToImageIndex(ItemType type);

// True for the names of the groups the server builds in (compared case-sensitively).
bool IsDefaultGroupName(std::string_view name);

// Appends every piece of text that is followed by ";". Text after the last ";" is dropped,
// so a text without ";" adds nothing.
void SplitBySemicolon(const std::string& text, std::vector<std::string>& pieces);

// Major version of the installed web browser. There is no browser registration on this
// platform, so the answer is always -1 ("not known"), which callers already handle.
int GetIEMajorVersion();
