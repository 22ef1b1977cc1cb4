/*
 * Holds the fixed record layouts of the three status tables and turns them into live tables.
 * FindStatusTableLayout looks a layout up by id, and NewStatusTable feeds it to a StatusTable,
 * whose constructor declares the fields one by one. The layouts are constant and have static
 * storage, so tables and callers may keep pointers to them.
 */
#include "messages/StatusTables.h"

#include <iterator>

namespace {

using K = StatusFieldKind;

// Records are packed: each offset is the previous offset plus the previous size. The codec text at
// 15 takes 65 bytes, so the next field starts at 80, and the last one ends at 319 + 2 = 321.
// Inserting or resizing a field moves all offsets after it.
const StatusFieldLayout kConversationFields[] = {
    {"ConvID", 0, 4, K::Long},
    {"F_CONV_STATE", 4, 1, K::UnsignedByte},
    {"F_CONV_DIRECTION", 5, 1, K::UnsignedByte},
    {"F_CONV_LAST_DICONNECT_REASON", 6, 4, K::Long},
    {"F_CONV_BANDWIDTH", 10, 4, K::Long},
    {"F_CONV_CALL_TYPE", 14, 1, K::UnsignedByte},
    {"F_CONV_AUDIO_CODEC_IN", 15, 65, K::Text},
    {"F_CONV_AUDIO_CODEC_OUT", 80, 65, K::Text},
    {"F_CONV_AUDIO_BW_IN", 145, 4, K::Long},
    {"F_CONV_AUDIO_BW_OUT", 149, 4, K::Long},
    {"F_CONV_VIDEO_CODEC_IN", 153, 65, K::Text},
    {"F_CONV_VIDEO_CODEC_OUT", 218, 65, K::Text},
    {"F_CONV_T120_IN", 283, 1, K::UnsignedByte},
    {"F_CONV_T120_OUT", 284, 1, K::UnsignedByte},
    {"F_CONV_MLP_IN", 285, 4, K::Long},
    {"F_CONV_MLP_OUT", 289, 4, K::Long},
    {"F_CONV_HMLP_IN", 293, 4, K::Long},
    {"F_CONV_HMLP_OUT", 297, 4, K::Long},
    {"F_CONV_LSD_IN", 301, 4, K::Long},
    {"F_CONV_LSD_OUT", 305, 4, K::Long},
    {"F_CONV_LAST_FEC_ERR_IN", 309, 4, K::Long},
    {"F_CONV_LAST_FEC_ERR_OUT", 313, 4, K::Long},
    {"F_CONV_FPS_IN", 317, 2, K::Short},
    {"F_CONV_FPS_OUT", 319, 2, K::Short},
};

const StatusFieldLayout kCableFields[] = {
    {"BRI_ID", 0, 4, K::Long},
    {"F_CABLES_STATE", 4, 1, K::UnsignedByte},
};

// The remote number's size is not fixed by the console, which reads it up to its NUL; our
// builders give it the size of the line's own number.
const StatusFieldLayout kLineFields[] = {
    {"LineID", 0, 4, K::Long},
    {"F_LINES_PHONE", 4, 31, K::Text},
    {"F_LINES_STATE", 35, 1, K::UnsignedByte},
    {"F_LINES_REMOTE_PHONE", 36, 31, K::Text},
};

// Lookup compares the id member, so the order of these rows does not matter.
const StatusTableLayout kLayouts[] = {
    {STATUS_TABLE_CONVERSATIONS, "Conversations", kConversationFields,
     int(std::size(kConversationFields))},
    {STATUS_TABLE_CABLES, "ISDNCables", kCableFields, int(std::size(kCableFields))},
    {STATUS_TABLE_LINES, "Lines", kLineFields, int(std::size(kLineFields))},
};

class StatusTable : public CBaseData {
 public:
  // Keeps a reference to the layout, which must therefore outlive the table; the rows of kLayouts
  // do.
  explicit StatusTable(const StatusTableLayout& layout) : m_layout(layout) {
    for (int i = 0; i < layout.fieldCount; ++i) {
      const StatusFieldLayout& f = layout.fields[i];
      int32_t type = FT_INT32;
      switch (f.kind) {
        case K::UnsignedByte:
          type = FT_INT8;
          break;
        case K::Short:
          type = FT_INT16;
          break;
        case K::Long:
          type = FT_INT32;
          break;
        case K::Text:
          type = FT_TEXT;
          break;
      }
      // No offset is passed on, so the fields must be added in layout order with exactly these
      // sizes for the records to match the offsets above. Only the first one is flagged as key.
      AddField(f.name, f.size, type, i == 0 ? 1 : 0, 0);
    }
  }
  int16_t GetTableId() const override { return m_layout.id; }
  const char* GetTableName() const override { return m_layout.tableName; }

 private:
  const StatusTableLayout& m_layout;
};

}  // namespace

const StatusTableLayout* FindStatusTableLayout(int tableId) {
  for (const StatusTableLayout& layout : kLayouts)
    if (layout.id == tableId) return &layout;
  return nullptr;
}

std::unique_ptr<CBaseData> NewStatusTable(int tableId) {
  const StatusTableLayout* layout = FindStatusTableLayout(tableId);
  if (layout == nullptr) return nullptr;
  return std::make_unique<StatusTable>(*layout);
}
