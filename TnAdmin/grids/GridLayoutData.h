#pragma once

// What a grid layout holds: the columns with their headings and widths, the header rows and
// their spans, frozen and hidden columns, the styles map (three base styles and the named
// styles), the display and print properties. Plain data, shared by the stored parameter, the
// compiled-in layouts and the views. The binary form is the body of a stored parameter; every
// count and text length is bounded on read, so a damaged file is refused, never trusted.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CArchiveStream;

// One style: the attributes it includes (mask bits) and their values. A style that includes
// nothing leaves every attribute to the style below it.
struct GridStyle {
  enum Attribute : uint32_t {
    kFont = 0x01,
    kFontSize = 0x02,
    kBold = 0x04,
    kItalic = 0x08,
    kTextColor = 0x10,
    kBackColor = 0x20,
    kAlignment = 0x40,
    kWrap = 0x80,
    kAll = 0xFF,
  };
  enum Alignment : uint8_t { kLeft = 0, kCenter = 1, kRight = 2 };

  std::string name;          // empty for the base styles
  bool systemStyle = false;  // cannot be removed in the styles dialog
  uint32_t included = 0;
  std::string fontFamily;
  int32_t fontSize = 0;  // points
  bool bold = false;
  bool italic = false;
  uint32_t textColor = 0;  // 0xRRGGBB
  uint32_t backColor = 0;  // 0xRRGGBB
  uint8_t alignment = kLeft;
  bool wrap = false;

  bool Includes(Attribute a) const { return (included & a) != 0; }
  // Copies every attribute that `other` includes (and includes it here).
  void ChangeStyle(const GridStyle& other);
  bool operator==(const GridStyle&) const = default;
};

struct GridColumn {
  std::string heading;
  int32_t width = 0;  // layout width units
  bool hidden = false;
  // What the column's cells take over the standard style (a row's named style still wins).
  GridStyle style;
  bool operator==(const GridColumn&) const = default;
};

// A header cell of a layout with more than one header row, or one that spans cells.
struct GridHeaderCell {
  int32_t row = 0;     // 0-based header row
  int32_t column = 0;  // grid column (0 = row headers)
  int32_t rows = 1;
  int32_t columns = 1;
  std::string text;
  bool operator==(const GridHeaderCell&) const = default;
};

struct GridProperties {
  int32_t zoom = 100;  // percent
  bool gridLines = true;
  bool headerClickFlushes = true;  // a header click first stores a pending record
  bool undoRecording = true;
  std::string title;
  // Print header and footer: two lines of left, centre and right entries.
  std::array<std::array<std::string, 3>, 2> header{};
  std::array<std::array<std::string, 3>, 2> footer{};
  bool operator==(const GridProperties&) const = default;
};

struct GridLayoutData {
  // Limits of what a stored layout may hold.
  static constexpr uint32_t kMaxColumns = 256;
  static constexpr uint32_t kMaxHeaderCells = 1024;
  static constexpr uint32_t kMaxStyles = 256;
  static constexpr uint32_t kMaxText = 1024;
  static constexpr int32_t kMaxWidth = 1 << 20;
  static constexpr int32_t kMaxHeaderRows = 8;

  std::string name;
  int32_t rowHeaderWidth = 4828;
  int32_t standardWidth = 3550;
  int32_t rowHeight = 0;  // 0: the grid's default
  int32_t headerRows = 1;
  int32_t frozenRows = 0;
  int32_t frozenColumns = 0;
  bool rowHeadersHidden = false;
  bool readOnly = false;
  std::vector<GridColumn> columns;  // grid columns 1..n
  std::vector<GridHeaderCell> headerCells;
  // Base styles: standard, column header, row header.
  enum BaseStyle { kStandard = 0, kColumnHeader = 1, kRowHeader = 2 };
  std::array<GridStyle, 3> baseStyles{};
  std::vector<GridStyle> styles;  // named
  GridProperties properties;

  bool operator==(const GridLayoutData&) const = default;

  const GridStyle* FindStyle(const std::string& styleName) const;
  GridStyle* FindStyle(const std::string& styleName);
  // The width of grid column c (0: the row headers), in layout units.
  int32_t ColumnWidth(int c) const;

  // The binary body; Read throws CArchiveException for anything out of bounds.
  void Write(CArchiveStream& archive) const;
  void Read(CArchiveStream& archive);
};
