/*
 * Turns the line-based text of a grid layout into a GridLayoutData. Each line is split into words,
 * and the first word picks the setting that the others fill in. Lines are applied in order to a
 * fresh local object, so a line can depend on earlier ones: a header cell is checked against the
 * header rows and columns read so far, and a style name against the styles already added. The
 * first bad line ends the parse, and the caller's object is replaced only once the whole text has
 * passed.
 */
#include "GridLayoutResources.h"

#include "trace/DebugTrace.h"

#include <charconv>
#include <cstdlib>

namespace {

// Splits a line into words; "quoted" words may hold blanks. False for an open quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // A comment is a line of its own; colours start with '#' too.
    if (line[i] == '#' && words.empty()) break;
    // A quote counts only at the start of a word: ab"c stays one bare word. There is no escape, so
    // a quoted word cannot hold a quote, and "" gives an empty word.
    if (line[i] == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      words.emplace_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    words.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

bool ToInt(const std::string& word, int32_t& value, int32_t min, int32_t max) {
  const char* end = word.data() + word.size();
  // from_chars takes no leading blank or plus sign, and the test on ptr refuses a tail such as the
  // px of 12px. A number outside the range has already been written to value when false is
  // returned.
  auto [ptr, ec] = std::from_chars(word.data(), end, value);
  return ec == std::errc() && ptr == end && value >= min && value <= max;
}

bool ToColor(const std::string& word, uint32_t& value) {
  // Exactly '#' and six hex digits: "#FF8000" gives 0xFF8000, with the first pair in the highest
  // of the three bytes.
  if (word.size() != 7 || word[0] != '#') return false;
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data() + 1, end, value, 16);
  return ec == std::errc() && ptr == end;
}

// Style attributes from words[from...]; false on an unknown or malformed one.
bool ParseStyle(const std::vector<std::string>& w, size_t from, GridStyle& s) {
  for (size_t i = from; i < w.size(); ++i) {
    const std::string& k = w[i];
    // A key that needs a value but ends the line matches no branch below and so fails as unknown.
    const bool hasValue = i + 1 < w.size();
    if (k == "bold") {
      s.bold = true;
      // Each attribute read also sets its bit in included, which tells an attribute that was named
      // from one left at its default.
      s.included |= GridStyle::kBold;
    } else if (k == "italic") {
      s.italic = true;
      s.included |= GridStyle::kItalic;
    } else if (k == "wrap") {
      s.wrap = true;
      s.included |= GridStyle::kWrap;
    } else if (k == "font" && hasValue) {
      s.fontFamily = w[++i];
      s.included |= GridStyle::kFont;
    } else if (k == "size" && hasValue) {
      if (!ToInt(w[++i], s.fontSize, 1, 400)) return false;
      s.included |= GridStyle::kFontSize;
    } else if (k == "text" && hasValue) {
      if (!ToColor(w[++i], s.textColor)) return false;
      s.included |= GridStyle::kTextColor;
    } else if (k == "back" && hasValue) {
      if (!ToColor(w[++i], s.backColor)) return false;
      s.included |= GridStyle::kBackColor;
    } else if (k == "align" && hasValue) {
      const std::string& a = w[++i];
      if (a == "left")
        s.alignment = GridStyle::kLeft;
      else if (a == "center")
        s.alignment = GridStyle::kCenter;
      else if (a == "right")
        s.alignment = GridStyle::kRight;
      else
        return false;
      s.included |= GridStyle::kAlignment;
    } else {
      return false;
    }
  }
  return true;
}

bool ParseLine(const std::vector<std::string>& w, GridLayoutData& d) {
  // Needs at least one word; the caller skips blank and comment lines. A known key with the wrong
  // number of words falls through to the last return and is refused.
  const std::string& key = w[0];
  const size_t n = w.size();
  int32_t a = 0, b = 0, c = 0, e = 0;
  if (key == "layout" && n == 3) {
    d.name = w[2];
    return ToInt(w[1], a, 1, 65535);
  }
  if (key == "row-header-width" && n == 2) return ToInt(w[1], d.rowHeaderWidth, 0, d.kMaxWidth);
  if (key == "standard-width" && n == 2) return ToInt(w[1], d.standardWidth, 0, d.kMaxWidth);
  if (key == "row-height" && n == 2) return ToInt(w[1], d.rowHeight, 0, d.kMaxWidth);
  if (key == "header-rows" && n == 2)
    return ToInt(w[1], d.headerRows, 1, GridLayoutData::kMaxHeaderRows);
  if (key == "frozen" && n == 3)
    return ToInt(w[1], d.frozenRows, 0, GridLayoutData::kMaxHeaderRows) &&
           ToInt(w[2], d.frozenColumns, 0, int32_t(GridLayoutData::kMaxColumns));
  if (key == "row-headers" && n == 2 && w[1] == "hidden") {
    d.rowHeadersHidden = true;
    return true;
  }
  if (key == "read-only" && n == 1) {
    d.readOnly = true;
    return true;
  }
  if (key == "column" && (n == 3 || (n == 4 && w[3] == "hidden"))) {
    if (d.columns.size() >= GridLayoutData::kMaxColumns) return false;
    // The word "standard" leaves the width at 0, the same value an explicit 0 gives.
    GridColumn col{w[1], 0, n == 4};
    if (w[2] != "standard" && !ToInt(w[2], col.width, 0, d.kMaxWidth)) return false;
    d.columns.push_back(col);
    return true;
  }
  if (key == "header-cell" && n == 6) {
    // The row span is limited by the rows left: with 3 header rows, a cell in row 1 may span at
    // most 2. This uses the header-rows value read so far, so that line has to come first. The
    // column may lie up to 64 past the columns read so far, because column lines may still follow;
    // the final check is made after the last line.
    if (!ToInt(w[1], a, 0, d.headerRows - 1) ||
        !ToInt(w[2], b, 0, int32_t(d.columns.size()) + 64) ||
        !ToInt(w[3], c, 1, d.headerRows - a) || !ToInt(w[4], e, 1, 256))
      return false;
    d.headerCells.push_back({a, b, c, e, w[5]});
    return true;
  }
  if (key == "base" && n >= 2) {
    int index = -1;
    if (w[1] == "standard")
      index = GridLayoutData::kStandard;
    else if (w[1] == "column-header")
      index = GridLayoutData::kColumnHeader;
    else if (w[1] == "row-header")
      index = GridLayoutData::kRowHeader;
    // Base styles are changed in place, so several lines for the same one add up, while a named
    // style may be given only once.
    return index >= 0 && ParseStyle(w, 2, d.baseStyles[size_t(index)]);
  }
  if (key == "style" && n >= 2) {
    if (w[1].empty() || d.FindStyle(w[1])) return false;
    GridStyle s;
    s.name = w[1];
    if (!ParseStyle(w, 2, s)) return false;
    d.styles.push_back(std::move(s));
    return true;
  }
  if (key == "title" && n == 2) {
    d.properties.title = w[1];
    return true;
  }
  if ((key == "header" || key == "footer") && n == 4) {
    int pos = -1;
    if (w[2] == "left")
      pos = 0;
    else if (w[2] == "center")
      pos = 1;
    else if (w[2] == "right")
      pos = 2;
    if (pos < 0 || !ToInt(w[1], a, 0, 1)) return false;
    // The number picks the line and the word the position: header 1 right fills lines[1][2].
    auto& lines = key == "header" ? d.properties.header : d.properties.footer;
    lines[size_t(a)][size_t(pos)] = w[3];
    return true;
  }
  if (key == "zoom" && n == 2) return ToInt(w[1], d.properties.zoom, 1, 1000);
  return false;
}

}  // namespace

bool ParseGridLayoutText(std::string_view text, GridLayoutData& out, std::string* error) {
  GridLayoutData d;
  std::vector<std::string> words;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const size_t eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    // Without the npos case, eol + 1 would wrap to 0 for a last line with no line break and the
    // loop would not end.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    if (!SplitWords(line, words) || (!words.empty() && !ParseLine(words, d))) {
      if (error) *error = std::to_string(lineNumber) + ": " + std::string(line);
      return false;
    }
  }
  // Header cells must name columns that exist.
  for (const GridHeaderCell& h : d.headerCells)
    if (size_t(h.column + h.columns - 1) > d.columns.size()) {
      // Columns count from 1 here: with 3 columns, a cell at column 2 spanning 2 ends at 3 and
      // fits, while one at column 3 spanning 2 ends at 4 and is refused.
      if (error) *error = "header cell past the last column";
      return false;
    }
  out = std::move(d);
  return true;
}

bool LoadGridLayoutResource(int resourceId, GridLayoutData& out) {
  const std::string_view text = GridLayoutResourceText(resourceId);
  std::string error;
  // Empty text needs its own test, since the parser accepts it and would hand back a default
  // layout.
  if (text.empty() || !ParseGridLayoutText(text, out, &error)) {
    dbg_PrintModule(TRC_MONITORING, DBG_ERROR, "Failed to load GX resource %d\n", resourceId);
    return false;
  }
  return true;
}
