/*
 * Writes and reads the binary form of a grid layout, merges styles and answers style and column
 * width lookups. The form has no field tags, so Write and Read must handle the same fields in the
 * same order, and a new field needs a new body version. The small helpers at the top carry the
 * range checks, and Read passes nearly every value through them, throwing CArchiveException on the
 * first bad one. Style merging relies on the included mask, which tells set attributes from mere
 * default values.
 */
#include "GridLayoutData.h"

#include "CArchiveStream.h"

#include <algorithm>
#include <utility>

namespace {

// Version 2 adds each column's style; a layout without column styles is still written as
// version 1, byte for byte as before.
constexpr uint8_t kBodyVersion = 1;
// Read accepts both numbers, and this one decides whether a style follows each column.
constexpr uint8_t kBodyVersionColumnStyles = 2;

void WriteText(CArchiveStream& a, const std::string& text) { a << text; }

// The limit is inclusive: 1024 bytes pass and 1025 throw. The what text only names the field in
// the error.
std::string ReadText(CArchiveStream& a, const char* what) {
  std::string text;
  a >> text;
  if (text.size() > GridLayoutData::kMaxText)
    throw CArchiveException(std::string("grid layout text too long: ") + what);
  return text;
}

// The count is checked before the caller sizes a vector with it, so a damaged count cannot cause a
// huge allocation.
uint32_t ReadBoundedCount(CArchiveStream& a, uint32_t max, const char* what) {
  const uint32_t count = a.ReadCount();
  if (count > max) throw CArchiveException(std::string("grid layout count out of range: ") + what);
  return count;
}

int32_t ReadInt(CArchiveStream& a, int32_t min, int32_t max, const char* what) {
  int32_t value = 0;
  a >> value;
  if (value < min || value > max)
    throw CArchiveException(std::string("grid layout value out of range: ") + what);
  return value;
}

// Only 0 and 1 are accepted; another value suggests that the reader is out of step with the data.
bool ReadBool(CArchiveStream& a) {
  uint8_t value = 0;
  a >> value;
  if (value > 1) throw CArchiveException("grid layout flag out of range");
  return value != 0;
}

// Values are written even for attributes the mask leaves out, so a style has the same sequence of
// fields whatever it includes.
void WriteStyle(CArchiveStream& a, const GridStyle& s) {
  WriteText(a, s.name);
  a << uint8_t(s.systemStyle) << s.included;
  WriteText(a, s.fontFamily);
  a << s.fontSize << uint8_t(s.bold) << uint8_t(s.italic) << s.textColor << s.backColor
    << s.alignment << uint8_t(s.wrap);
}

GridStyle ReadStyle(CArchiveStream& a) {
  GridStyle s;
  s.name = ReadText(a, "style name");
  s.systemStyle = ReadBool(a);
  a >> s.included;
  // A bit outside the eight known attributes is refused: 0x101 leaves 0x100 after masking and
  // throws.
  if (s.included & ~uint32_t(GridStyle::kAll)) throw CArchiveException("unknown style attributes");
  s.fontFamily = ReadText(a, "font");
  s.fontSize = ReadInt(a, 0, 400, "font size");
  s.bold = ReadBool(a);
  s.italic = ReadBool(a);
  a >> s.textColor >> s.backColor;
  // One test covers both colours, because a bit above the low 24 in either one survives the OR:
  // 0x01000000 with 0 exceeds 0xFFFFFF.
  if ((s.textColor | s.backColor) > 0xFFFFFF) throw CArchiveException("colour out of range");
  a >> s.alignment;
  if (s.alignment > GridStyle::kRight) throw CArchiveException("alignment out of range");
  s.wrap = ReadBool(a);
  return s;
}

}  // namespace

// Attributes that other does not include keep their values here, and the name and systemStyle flag
// are not touched. Bold (0x04) merged with a text colour (0x10) gives a mask of 0x14.
void GridStyle::ChangeStyle(const GridStyle& other) {
  if (other.Includes(kFont)) fontFamily = other.fontFamily;
  if (other.Includes(kFontSize)) fontSize = other.fontSize;
  if (other.Includes(kBold)) bold = other.bold;
  if (other.Includes(kItalic)) italic = other.italic;
  if (other.Includes(kTextColor)) textColor = other.textColor;
  if (other.Includes(kBackColor)) backColor = other.backColor;
  if (other.Includes(kAlignment)) alignment = other.alignment;
  if (other.Includes(kWrap)) wrap = other.wrap;
  included |= other.included;
}

const GridStyle* GridLayoutData::FindStyle(const std::string& styleName) const {
  for (const GridStyle& s : styles)
    if (s.name == styleName) return &s;
  return nullptr;
}

GridStyle* GridLayoutData::FindStyle(const std::string& styleName) {
  // Casting the const away is allowed because this overload runs only on a non-const layout. The
  // pointer is good until the styles vector changes.
  return const_cast<GridStyle*>(std::as_const(*this).FindStyle(styleName));
}

// Column c is stored at index c - 1, since 0 means the row headers. A stored width of 0 stands for
// the standard width, as does a column outside the list.
int32_t GridLayoutData::ColumnWidth(int c) const {
  if (c == 0) return rowHeadersHidden ? 0 : rowHeaderWidth;
  if (c < 1 || size_t(c) > columns.size()) return standardWidth;
  const int32_t w = columns[size_t(c - 1)].width;
  return w > 0 ? w : standardWidth;
}

void GridLayoutData::Write(CArchiveStream& a) const {
  // One column that includes an attribute is enough to write styles for all columns, because the
  // version applies to the whole body. Otherwise the styles are left out, which loses no set
  // attribute.
  const bool columnStyles = std::any_of(columns.begin(), columns.end(),
                                        [](const GridColumn& c) { return c.style.included != 0; });
  a << (columnStyles ? kBodyVersionColumnStyles : kBodyVersion);
  WriteText(a, name);
  a << rowHeaderWidth << standardWidth << rowHeight << headerRows << frozenRows << frozenColumns
    << uint8_t(rowHeadersHidden) << uint8_t(readOnly);
  a.WriteCount(uint32_t(columns.size()));
  for (const GridColumn& c : columns) {
    WriteText(a, c.heading);
    a << c.width << uint8_t(c.hidden);
    if (columnStyles) WriteStyle(a, c.style);
  }
  a.WriteCount(uint32_t(headerCells.size()));
  for (const GridHeaderCell& h : headerCells) {
    a << h.row << h.column << h.rows << h.columns;
    WriteText(a, h.text);
  }
  // The base styles have no count in front, since the array has a fixed size; the print header and
  // footer entries below work the same way.
  for (const GridStyle& s : baseStyles) WriteStyle(a, s);
  a.WriteCount(uint32_t(styles.size()));
  for (const GridStyle& s : styles) WriteStyle(a, s);
  const GridProperties& p = properties;
  a << p.zoom << uint8_t(p.gridLines) << uint8_t(p.headerClickFlushes) << uint8_t(p.undoRecording);
  WriteText(a, p.title);
  for (const auto& line : p.header)
    for (const std::string& entry : line) WriteText(a, entry);
  for (const auto& line : p.footer)
    for (const std::string& entry : line) WriteText(a, entry);
}

void GridLayoutData::Read(CArchiveStream& a) {
  uint8_t version = 0;
  a >> version;
  if (version != kBodyVersion && version != kBodyVersionColumnStyles)
    throw CArchiveException("unknown grid layout body");
  // Reading fills a separate layout that replaces this one only at the end, so an exception
  // halfway leaves the existing layout unchanged.
  GridLayoutData d;
  d.name = ReadText(a, "name");
  d.rowHeaderWidth = ReadInt(a, 0, kMaxWidth, "row header width");
  d.standardWidth = ReadInt(a, 0, kMaxWidth, "standard width");
  d.rowHeight = ReadInt(a, 0, kMaxWidth, "row height");
  d.headerRows = ReadInt(a, 1, kMaxHeaderRows, "header rows");
  d.frozenRows = ReadInt(a, 0, kMaxHeaderRows, "frozen rows");
  d.frozenColumns = ReadInt(a, 0, int32_t(kMaxColumns), "frozen columns");
  d.rowHeadersHidden = ReadBool(a);
  d.readOnly = ReadBool(a);
  const uint32_t columnCount = ReadBoundedCount(a, kMaxColumns, "columns");
  d.columns.resize(columnCount);
  for (GridColumn& c : d.columns) {
    c.heading = ReadText(a, "heading");
    c.width = ReadInt(a, 0, kMaxWidth, "column width");
    c.hidden = ReadBool(a);
    if (version == kBodyVersionColumnStyles) {
      c.style = ReadStyle(a);
      // A column style belongs to its column, so a name or the system flag, which are for listed
      // styles, marks the data as damaged.
      if (!c.style.name.empty() || c.style.systemStyle) throw CArchiveException("bad column style");
    }
  }
  const uint32_t cellCount = ReadBoundedCount(a, kMaxHeaderCells, "header cells");
  d.headerCells.resize(cellCount);
  for (GridHeaderCell& h : d.headerCells) {
    h.row = ReadInt(a, 0, d.headerRows - 1, "header row");
    // Column 0 is the row headers, so the highest valid index equals the column count.
    h.column = ReadInt(a, 0, int32_t(columnCount), "header column");
    // A span must stay inside the grid. With 3 header rows a cell in row 1 may cover at most 2
    // rows; with 5 columns a cell at column 4 may cover at most 2, columns 4 and 5. This needs
    // headerRows and the column count to be read first.
    h.rows = ReadInt(a, 1, d.headerRows - h.row, "header row span");
    h.columns = ReadInt(a, 1, int32_t(columnCount) + 1 - h.column, "header column span");
    h.text = ReadText(a, "header text");
  }
  for (GridStyle& s : d.baseStyles) s = ReadStyle(a);
  const uint32_t styleCount = ReadBoundedCount(a, kMaxStyles, "styles");
  d.styles.reserve(styleCount);
  for (uint32_t i = 0; i < styleCount; ++i) {
    GridStyle s = ReadStyle(a);
    // Styles are looked up by name and FindStyle returns the first match, so an empty or repeated
    // name is refused. The check runs before the style is added, or it would find itself.
    if (s.name.empty() || d.FindStyle(s.name)) throw CArchiveException("bad style name");
    d.styles.push_back(std::move(s));
  }
  GridProperties& p = d.properties;
  // Zero is refused here, unlike for the widths, where it is a valid value.
  p.zoom = ReadInt(a, 1, 1000, "zoom");
  p.gridLines = ReadBool(a);
  p.headerClickFlushes = ReadBool(a);
  p.undoRecording = ReadBool(a);
  p.title = ReadText(a, "title");
  for (auto& line : p.header)
    for (std::string& entry : line) entry = ReadText(a, "header");
  for (auto& line : p.footer)
    for (std::string& entry : line) entry = ReadText(a, "footer");
  *this = std::move(d);
}
