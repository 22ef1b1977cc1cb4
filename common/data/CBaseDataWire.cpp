// The wire block: a table's header, records, keys and field descriptors, LZO-compressed
// when that makes it smaller.

#include "data/CBaseData.h"

#include "data/CBaseDataInternal.h"
#include "data/LzoCompressor.h"
#include "link/MsgHeader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using namespace table_detail;

namespace {

// LZO1X cannot expand input by more than about 255 times; a block claiming more is forged.
constexpr uint64_t kMaxInflation = 256;
// Lets very short bodies pass the ratio test: 10 packed bytes may claim up to 10 * 256 + 4096 =
// 6656 bytes.
constexpr uint64_t kInflationSlack = 4096;

}  // namespace

// Writes one fixed-size image per field, in field order. Each image starts zeroed, so a short name
// is zero-padded, while a name that fills kDescriptorNameLength has no terminator and must be read
// with a bounded length, as ParseDataBlock does.
void CBaseData::BuildFieldDescriptors() {
  m_descriptorCache.assign(m_fields.size() * kFieldDescriptorSize, 0x01);
  for (size_t j = 0; j < m_fields.size(); ++j) {
    uint8_t image[kFieldDescriptorSize] = {};
    const FIELD_DESCRIPTION& field = m_fields[j];
    std::memcpy(image, field.name.data(), std::min(field.name.size(), kDescriptorNameLength));
    WriteWire<int32_t>(image + 64, field.type);
    WriteWire<uint16_t>(image + 68, field.size);
    // The key flag is looked up by name, so two fields sharing a key field's name would both be
    // flagged.
    image[70] = std::find(m_keyFields.begin(), m_keyFields.end(), field.name) != m_keyFields.end();
    std::memcpy(m_descriptorCache.data() + j * kFieldDescriptorSize, image, kFieldDescriptorSize);
  }
}

// Ends the life of the pointer BuildDataBlock returned. The length is cleared along with the
// block.
void CBaseData::FreeWireBlock() {
  m_wireBlock.reset();
  m_wireBlockLength = 0;
}

// Once a block is built, this is its real length, compressed or not, and withDescriptors has no
// effect. Before that it is the uncompressed size: 10 rows of 20 record bytes and 4 key bytes give
// the header plus 240.
size_t CBaseData::GetDataBlockSize(bool withDescriptors) const {
  if (m_wireBlock) return m_wireBlockLength;
  size_t size = kBlockHeaderSize + size_t(m_count) * (size_t(m_recordLength) + m_keyLength);
  if (withDescriptors) size += kFieldDescriptorSize * m_fields.size();
  return size;
}

// Fills the header and points the other parts at the table's own memory without copying, so the
// parts hold only while the rows and the descriptor cache stay unchanged. Settle has to run before
// any pointer or size is taken.
bool CBaseData::GetBlockParts(int16_t moreInfo, bool alternateId, bool withDescriptors,
                              BlockParts& parts) {
  Settle();
  const bool descriptors = withDescriptors && !m_fields.empty();
  m_descriptorsIncluded = descriptors ? 1 : 0;
  const size_t recordBytes = size_t(m_count) * m_recordLength;
  const size_t keyBytes = size_t(m_count) * m_keyLength;
  // The field count must fit the header's 16 bits, and rows that are counted must really be backed
  // by buffers of that size, since the caller copies by these lengths.
  if (m_fields.size() > 0xFFFF || (m_count && (!m_records || m_recordsSize < recordBytes)) ||
      (m_count && keyBytes && (!m_keys || m_keysSize < keyBytes)))
    return false;
  parts.records = recordBytes ? m_records.get() : nullptr;
  parts.recordBytes = recordBytes;
  parts.keys = keyBytes ? m_keys.get() : nullptr;
  parts.keyBytes = keyBytes;
  // A cache of the right size counts as current, so a change that keeps the number of fields has
  // to drop the cache itself.
  if (descriptors && m_descriptorCache.size() != m_fields.size() * kFieldDescriptorSize)
    BuildFieldDescriptors();
  parts.descriptors = descriptors ? m_descriptorCache.data() : nullptr;
  parts.descriptorBytes = descriptors ? m_descriptorCache.size() : 0;
  const size_t length = parts.Length();
  // The header stores lengths as signed 32-bit values.
  if (length > size_t(INT32_MAX)) return false;

  // Bytes the header does not name stay 0x01, as the block has always carried them.
  uint8_t* b = parts.header;
  std::memset(b, 0x01, kBlockHeaderSize);
  b[0] = alternateId ? kBlockAlternateMsgId : kBlockMsgId;
  // Both lengths start out equal, which marks an uncompressed body. BuildDataBlock lowers only the
  // first when it compresses: a 1000-byte body packed to 300 gives header + 300 here and header +
  // 1000 at offset 9.
  WriteWire<int32_t>(b + 5, static_cast<int32_t>(length));
  WriteWire<int32_t>(b + 9, static_cast<int32_t>(length));
  WriteWire<int32_t>(b + 13, moreInfo);
  WriteWire<int32_t>(b + 38, GetTableId());
  b[42] = m_descriptorsIncluded;
  WriteWire<int32_t>(b + 43, static_cast<int32_t>(m_recordLength));
  WriteWire<int32_t>(b + 47, static_cast<int32_t>(m_keyLength));
  WriteWire<uint16_t>(b + 51, m_count);
  WriteWire<uint16_t>(b + 53, static_cast<uint16_t>(m_fields.size()));
  char name[kTableNameLength] = {};
  if (const char* tableName = GetTableName())
    std::memcpy(name, tableName, strnlen(tableName, kTableNameLength));
  std::memcpy(b + 55, name, kTableNameLength);
  return true;
}

// Copies the parts from GetBlockParts into one block and returns a pointer the table keeps owning;
// it lasts until FreeWireBlock or the next build. The previous block is gone even when this
// returns null.
const uint8_t* CBaseData::BuildDataBlock(int16_t moreInfo, bool alternateId, bool withDescriptors,
                                         bool compress) {
  FreeWireBlock();
  BlockParts parts;
  if (!GetBlockParts(moreInfo, alternateId, withDescriptors, parts)) return nullptr;
  const size_t length = parts.Length();
  const size_t body = length - kBlockHeaderSize;
  auto block = NewUnfilled(length);
  uint8_t* b = block.get();
  std::memcpy(b, parts.header, kBlockHeaderSize);
  if (body == 0) {
    m_wireBlock = std::move(block);
    m_wireBlockLength = length;
    return m_wireBlock.get();
  }
  // The body order is records, keys, descriptors. It carries no offsets: ParseDataBlock finds each
  // part from the lengths before it.
  uint8_t* at = b + kBlockHeaderSize;
  if (parts.recordBytes) std::memcpy(at, parts.records, parts.recordBytes);
  at += parts.recordBytes;
  if (parts.keyBytes) std::memcpy(at, parts.keys, parts.keyBytes);
  at += parts.keyBytes;
  if (parts.descriptorBytes) std::memcpy(at, parts.descriptors, parts.descriptorBytes);

  if (compress) {
    LzoCompressor& lzo = LzoCompressor::BlockCompressor();
    // The compressor is shared, and its result is not owned here, so the lock is held until the
    // packed bytes have been copied out.
    std::lock_guard<std::mutex> lock(lzo.Lock());
    size_t packedLength = 0;
    const uint8_t* packed = lzo.Compress(b + kBlockHeaderSize, body, packedLength);
    // Only a body that shrinks goes compressed: equal sizes would read as uncompressed.
    if (packed != nullptr && packedLength < body) {
      auto small = NewFilled(kBlockHeaderSize + packedLength, 0x01);
      std::memcpy(small.get(), b, kBlockHeaderSize);
      std::memcpy(small.get() + kBlockHeaderSize, packed, packedLength);
      WriteWire<int32_t>(small.get() + 5, static_cast<int32_t>(kBlockHeaderSize + packedLength));
      block = std::move(small);
      m_wireBlock = std::move(block);
      m_wireBlockLength = kBlockHeaderSize + packedLength;
      return m_wireBlock.get();
    }
  }
  m_wireBlock = std::move(block);
  m_wireBlockLength = length;
  return m_wireBlock.get();
}

// Every refusal comes before ReleaseBuffers, so a block that fails leaves the table's rows and
// layout as they were. Bytes after the block's own length are ignored.
bool CBaseData::ParseDataBlock(const uint8_t* block, size_t available) {
  if (block == nullptr || available < kBlockHeaderSize) return false;
  const int32_t length = ReadWire<int32_t>(block + 5);
  const int32_t origin = ReadWire<int32_t>(block + 9);
  const uint8_t descriptors = block[42];
  const int32_t recordLength = ReadWire<int32_t>(block + 43);
  const int32_t keyLength = ReadWire<int32_t>(block + 47);
  const uint16_t count = ReadWire<uint16_t>(block + 51);
  const uint16_t fieldCount = ReadWire<uint16_t>(block + 53);
  // The signed comparison comes first, so a negative length is refused before the cast to size_t
  // could make it huge.
  if (length < int32_t(kBlockHeaderSize) || size_t(length) > available) return false;
  if (descriptors > 1 || recordLength < 0 || keyLength < 0) return false;
  if (count > 0 && recordLength == 0) return false;

  // 65535 rows times a 31-bit length overflows 32 bits, so the sizes are computed in 64.
  const uint64_t recordBytes = uint64_t(count) * uint64_t(recordLength);
  const uint64_t keyBytes = uint64_t(count) * uint64_t(keyLength);
  const uint64_t body =
      recordBytes + keyBytes + (descriptors ? uint64_t(fieldCount) * kFieldDescriptorSize : 0);

  Buffer inflated;
  const uint8_t* bodyAt = block + kBlockHeaderSize;
  // An original length of zero, or one equal to the block length, means the body is stored as it
  // is.
  const bool compressed = origin != 0 && origin != length;
  if (compressed) {
    const uint64_t packed = uint64_t(length) - kBlockHeaderSize;
    // The claimed original size must match the one computed from the counts, which then sizes the
    // output buffer exactly.
    if (origin < int32_t(kBlockHeaderSize) || uint64_t(origin) - kBlockHeaderSize != body)
      return false;
    // Tested before the allocation, so a small block cannot demand a huge buffer.
    if (body > packed * kMaxInflation + kInflationSlack) return false;
    // No fill: the decompressor must produce exactly the body or the block is refused.
    inflated = NewUnfilled(body);
    LzoCompressor& lzo = LzoCompressor::BlockCompressor();
    std::lock_guard<std::mutex> lock(lzo.Lock());
    if (lzo.Decompress(bodyAt, packed, inflated.get(), body) == nullptr) return false;
    bodyAt = inflated.get();
  } else if (uint64_t(length) - kBlockHeaderSize != body) {
    return false;
  }

  // The layout the block brings, checked against itself and against this table.
  std::vector<FIELD_DESCRIPTION> fields;
  std::vector<uint8_t> keyFlags;
  if (descriptors) {
    uint64_t sumRecord = 0, sumKey = 0;
    std::unordered_map<std::string, int> uses;
    const uint8_t* d = bodyAt + recordBytes + keyBytes;
    for (size_t j = 0; j < fieldCount; ++j, d += kFieldDescriptorSize) {
      FIELD_DESCRIPTION field;
      field.name.assign(reinterpret_cast<const char*>(d), BoundedLength(d, kDescriptorNameLength));
      ++uses[field.name];
      field.type = ReadWire<int32_t>(d + 64);
      field.size = ReadWire<uint16_t>(d + 68);
      // Text sizes travel in bytes and are kept in characters. With a width of 2, 20 bytes become
      // 10 characters and count as 20 again; 21 would also become 10 and add only 20 to the sums.
      if (IsTextType(field.type) && m_charWidth > 1) field.size /= m_charWidth;
      uint16_t stored = IsTextType(field.type) ? uint16_t(field.size * m_charWidth) : field.size;
      sumRecord += stored;
      // Key fields count in both sums, because the key bytes come in addition to the full record.
      // A 4-byte key field and a 20-byte plain one need a record length of 24 and a key length of
      // 4.
      if (d[70]) sumKey += stored;
      fields.push_back(field);
      keyFlags.push_back(d[70]);
    }
    if (sumRecord != uint64_t(recordLength) || sumKey != uint64_t(keyLength)) return false;
    // Key fields are found by name (and flagged by name when the table is rebuilt): a key
    // field whose name another field shares would make the keys ambiguous and the rebuilt
    // block differ. A repeated plain field is harmless, lookups find the first; the login
    // messages send one.
    for (size_t j = 0; j < fields.size(); ++j)
      if (keyFlags[j] && uses[fields[j].name] > 1) return false;
    // A table with fields accepts a new layout only if both lengths stay the same; names, types
    // and the split into fields may differ and are replaced below.
    if (!m_fields.empty() &&
        (m_recordLength != uint32_t(recordLength) || m_keyLength != uint32_t(keyLength)))
      return false;
  } else if (!m_fields.empty()) {
    // Without descriptors the lengths and the field count are all there is to compare, so all
    // three must match.
    if (m_recordLength != uint32_t(recordLength) || m_keyLength != uint32_t(keyLength) ||
        m_fields.size() != fieldCount)
      return false;
  }

  // Everything checked: apply.
  ReleaseBuffers();
  if (descriptors) {
    m_fields.clear();
    m_fieldOffsets.clear();
    m_keyFields.clear();
    m_recordLength = m_keyLength = 0;
    InvalidateLayoutCaches();
    for (size_t j = 0; j < fields.size(); ++j)
      AddField(fields[j].name.c_str(), fields[j].size, fields[j].type, keyFlags[j], 0);
  } else if (m_fields.empty()) {
    // With no layout on either side only the lengths are taken over, and the table holds rows
    // without named fields.
    m_recordLength = uint32_t(recordLength);
    m_keyLength = uint32_t(keyLength);
    InvalidateLayoutCaches();
  }
  const size_t rows = m_recordLength ? size_t(recordBytes) / m_recordLength : 0;
  // Reading in place needs an arena to keep the message alive and an uncompressed body: inflated
  // rows sit in a local buffer that is freed on return.
  if (m_parseArena != nullptr && !compressed && count && rows > 0 && rows <= kMaxRecords &&
      (m_keyLength == 0 || (keyBytes && size_t(keyBytes) >= rows * m_keyLength))) {
    // The cast only suits the Buffer type. ReadRowsInPlace marks both buffers as borrowed, and
    // OwnBuffers replaces them with copies.
    uint8_t* records = const_cast<uint8_t*>(bodyAt);
    ReadRowsInPlace(records, m_keyLength != 0 ? records + recordBytes : nullptr, rows);
  } else {
    SetRecords(count ? bodyAt : nullptr, size_t(recordBytes),
               keyBytes ? bodyAt + recordBytes : nullptr, size_t(keyBytes));
  }
  m_descriptorsIncluded = descriptors;
  // The rows have moved, so readers that keep row addresses by the content stamp must see a new
  // one.
  Touch();
  m_tableId = static_cast<int16_t>(ReadWire<int32_t>(block + 38));
  // Cleared first so that a shorter name leaves no tail of the old one.
  std::memset(m_tableName, 0, sizeof m_tableName);
  std::memcpy(m_tableName, block + 55, BoundedLength(block + 55, kTableNameLength));
  return true;
}
