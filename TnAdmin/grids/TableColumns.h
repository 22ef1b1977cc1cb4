#pragma once

// What one table view says about its table, without any window: the columns' texts, cell
// styles and the storing of edited texts, the rows shown, the append row's texts and what may
// be added or deleted. The table model asks these; the views only show the result.

#include <cstdint>
#include <string>
#include <vector>

class CBaseData;
class CDatabaseMsg;
class CKernelData;

// Cell control ids a style can name (the console's own are in GridCellControls.h).
constexpr int kCellEdit = 52512;          // "Edit Control"
constexpr int kCellStatic = 52513;        // "Static Text"
constexpr int kCellCheckBox = 52523;      // "Checkbox, 3d-Effect"
constexpr int kCellDropDownList = 52529;  // "MFC DropDownList"
constexpr int kCellPassword = 52537;      // "Password Edit"
constexpr int kCellIPMask = 25503;
constexpr int kCellFilterEdit = 25506;
constexpr int kCellFilterSpin = 25509;

struct GridCellStyle {
  int control = kCellEdit;
  bool readOnly = false;
  int maxLength = 0;  // 0: no limit
  std::string allowedChars;
  bool hasBounds = false;  // spin bounds and valid range
  int minimum = 0;
  int maximum = 0;
  int spinStart = 0;
  std::string choiceList;  // entries, each ended by '\n'
  std::string baseStyle;   // a named style of the layout, empty for none
};

// The row a check reads while a cell of it is stored: each field's current text (its
// pending text, else what the cell shows) and the heading of the column that shows it.
class IGridRowTexts {
 public:
  virtual ~IGridRowTexts() = default;
  virtual std::string FieldText(int field) const = 0;
  virtual std::string FieldHeading(int field) const = 0;
};

class ITableColumns {
 public:
  virtual ~ITableColumns() = default;

  enum class AppendRule { kNever, kWhenEditable, kAlways };
  enum class DeleteRule { kNever, kWhenEditable, kAlways };

  // The key of the shared layout in the server's saved layouts.
  virtual const char* ViewName() const = 0;
  virtual int LayoutResource() const = 0;
  virtual int16_t TableId() const = 0;
  virtual unsigned TitleId() const = 0;
  virtual int32_t LayoutVersion() const = 0;
  virtual int HelpId() const { return 0; }
  virtual int FieldCount() const = 0;

  virtual std::string GetCellText(const CBaseData& table, const uint8_t* record,
                                  int field) const = 0;
  // record is null for the append row.
  virtual void GetCellStyle(const CBaseData& table, const uint8_t* record, int field,
                            GridCellStyle& style) const = 0;
  // Writes an edited text into the record buffer (of the table's record length); false with
  // the message to show when the text is refused.
  virtual bool StoreCellText(const CBaseData& table, int field, const std::string& text,
                             uint8_t* record, const IGridRowTexts& row,
                             std::string& error) const = 0;
  virtual std::string GetNewRecordText(int /*field*/) const { return {}; }
  virtual bool IsRecordShown(const CBaseData& /*table*/, const uint8_t* /*record*/) const {
    return true;
  }
  // Puts the rows shown (record indexes) in the order the grid shows them; table order when
  // left alone.
  virtual void OrderRows(const CBaseData& /*table*/, std::vector<int>& /*rows*/) const {}
  virtual AppendRule Append() const { return AppendRule::kWhenEditable; }
  virtual DeleteRule Delete() const { return DeleteRule::kWhenEditable; }
  // The deletion question's string id.
  virtual unsigned DeletionQuestion() const { return 1051; }

  // A view that stores an edited record its own way (the Login Status grant): true when it
  // did, with the result in ok and error; false leaves the record to the base update.
  // `edited` holds every pending text stored; `original` is the record as the table has it.
  virtual bool FlushEditedRecord(CKernelData* /*server*/, const CBaseData& /*table*/,
                                 const uint8_t* /*original*/, const uint8_t* /*edited*/,
                                 const IGridRowTexts& /*row*/, bool /*readOnly*/, bool& /*ok*/,
                                 std::string& /*error*/) const {
    return false;
  }
};
