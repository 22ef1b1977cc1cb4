#pragma once

// The console's compiled-in grid layouts (101-104, 201-204), kept as text files of ours in
// layouts/ and built into the program, and the reader of that text form.

#include "GridLayoutData.h"

#include <string>
#include <string_view>
#include <vector>

// Parses the text form of a layout; false with a reason (line number first) when it is not
// one.
bool ParseGridLayoutText(std::string_view text, GridLayoutData& out, std::string* error = nullptr);

// Loads a compiled-in layout by resource id. A missing or unreadable one writes the trace
// line "Failed to load GX resource %d\n" at error level (module "Monitoring") and leaves
// `out` unchanged.
bool LoadGridLayoutResource(int resourceId, GridLayoutData& out);

// The ids of the compiled-in layouts.
std::vector<int> GridLayoutResourceIds();

// The text of a compiled-in layout, or an empty view (generated from layouts/*.gxl).
std::string_view GridLayoutResourceText(int resourceId);
