#pragma once

// Case folding of a UTF-8 caption for the tree's sort: letters of every script folded by
// Unicode, the result as UTF-8 (ASCII letters become lower case).

#include <string>

std::string CaseFoldedCaption(const char* caption);
