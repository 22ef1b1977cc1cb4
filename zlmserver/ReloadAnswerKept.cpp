// The kept reload answer: each table's block compressed in pieces that are kept until the
// table changes, joined into one LZO stream per answer. A login then costs the changed
// tables' compression and one copy of the compressed answer, and no uncompressed copy of
// the database is ever made.

#include "ReloadAnswer.h"

#include "LzoSplice.h"
#include "ServerMessages.h"

#include "link/MsgHeader.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>

namespace {

// A multiple of the 48 KiB blocks lzo1x_1 works in, so the pieces compress as the whole.
constexpr size_t kPieceBytes = 4 * 49152;

class CKeptReloadAnswer : public IReloadAnswer {
 public:
  CKeptReloadAnswer() : m_work(LZO1X_1_MEM_COMPRESS) {}

  std::vector<uint8_t> Build(CDatabaseMsg& tables,
                             const std::vector<DB_RELATION_ENTRY>& relations) override {
    std::vector<uint8_t> answer = BuildKept(tables, relations);
    if (answer.empty()) {
      // A message this builder cannot make, or one that does not shrink: the plain way.
      m_kept.clear();
      m_relationPieces.clear();
      return NewPlainReloadAnswer()->Build(tables, relations);
    }
    return answer;
  }

 private:
  struct KeptTable {
    int16_t id = 0;
    uint64_t stamp = 0;
    std::vector<CLzoPiece> pieces;
  };

  // Feeds spans of bytes through the piece buffer; every full piece is compressed.
  class CPieceWriter {
   public:
    CPieceWriter(CKeptReloadAnswer& owner, std::vector<CLzoPiece>& pieces)
        : m_owner(owner), m_pieces(pieces) {}
    bool Put(const uint8_t* bytes, size_t length) {
      while (length != 0) {
        if (m_fill == 0 && length >= kPieceBytes) {
          // A whole piece inside one part (the records, mostly): compressed where it lies.
          m_pieces.emplace_back();
          if (!m_pieces.back().Compress(bytes, kPieceBytes, m_owner.m_work.data(),
                                        m_owner.m_scratch))
            return false;
          bytes += kPieceBytes, length -= kPieceBytes;
          continue;
        }
        const size_t n = std::min(length, kPieceBytes - m_fill);
        std::memcpy(m_owner.m_piece.data() + m_fill, bytes, n);
        m_fill += n, bytes += n, length -= n;
        if (m_fill == kPieceBytes && !Flush()) return false;
      }
      return true;
    }
    bool Flush() {
      if (m_fill == 0) return true;
      m_pieces.emplace_back();
      const bool ok = m_pieces.back().Compress(m_owner.m_piece.data(), m_fill,
                                               m_owner.m_work.data(), m_owner.m_scratch);
      m_fill = 0;
      return ok;
    }

   private:
    CKeptReloadAnswer& m_owner;
    std::vector<CLzoPiece>& m_pieces;
    size_t m_fill = 0;
  };

  std::vector<uint8_t> BuildKept(CDatabaseMsg& tables,
                                 const std::vector<DB_RELATION_ENTRY>& relations) {
    const int count = tables.GetTableCount();
    if (count > 0x7FFF) return {};
    m_kept.resize(size_t(count));
    if (m_piece.empty()) m_piece.resize(kPieceBytes);
    size_t plain = kDatabaseHeaderSize;
    for (int i = 0; i < count; ++i) {
      CBaseData* table = tables.GetTable(i);
      CBaseData::BlockParts parts;
      if (table == nullptr || !table->GetBlockParts(kBlockMoreInfo, false, true, parts)) return {};
      plain += parts.Length();
      KeptTable& kept = m_kept[size_t(i)];
      const uint64_t stamp = table->GetContentStamp();
      if (kept.stamp == stamp && kept.id == table->GetTableId() && !kept.pieces.empty()) continue;
      kept.pieces.clear();
      kept.stamp = 0;
      CPieceWriter writer(*this, kept.pieces);
      if (!writer.Put(parts.header, kBlockHeaderSize) ||
          !writer.Put(parts.records, parts.recordBytes) ||
          !writer.Put(parts.keys, parts.keyBytes) ||
          !writer.Put(parts.descriptors, parts.descriptorBytes) || !writer.Flush())
        return {};
      kept.id = table->GetTableId();
      kept.stamp = stamp;
    }
    const size_t relationBytes = relations.size() * kRelationEntrySize;
    plain += relationBytes;
    if (plain > size_t(INT32_MAX)) return {};
    const auto* relationImage = reinterpret_cast<const uint8_t*>(relations.data());
    if (m_relationImage.size() != relationBytes ||
        (relationBytes && std::memcmp(m_relationImage.data(), relationImage, relationBytes))) {
      m_relationImage.assign(relationImage, relationImage + relationBytes);
      m_relationPieces.clear();
      CPieceWriter writer(*this, m_relationPieces);
      if (!writer.Put(relationImage, relationBytes) || !writer.Flush()) return {};
    }
    std::vector<const CLzoPiece*> all;
    for (const KeptTable& kept : m_kept)
      for (const CLzoPiece& piece : kept.pieces) all.push_back(&piece);
    for (const CLzoPiece& piece : m_relationPieces) all.push_back(&piece);

    std::vector<uint8_t> out;
    out.reserve(kDatabaseHeaderSize + CLzoJoiner::Bound(all));
    out.resize(kDatabaseHeaderSize, 0);
    CLzoJoiner joiner(out);
    for (const CLzoPiece* piece : all) joiner.Add(*piece);
    joiner.Finish();
    // A body that does not shrink goes as it is: equal sizes read as uncompressed.
    if (out.size() >= plain) return {};

    uint8_t* h = out.data();
    h[0] = kDatabaseMsgId;
    WriteWire<int32_t>(h + 5, static_cast<int32_t>(out.size()));
    WriteWire<int32_t>(h + 9, static_cast<int32_t>(plain));
    WriteWire<int32_t>(h + 13, kDatabaseMoreInfo);
    WriteWire<uint32_t>(h + 30, kDatabaseTag);
    WriteWire<int32_t>(h + 34, static_cast<int32_t>(relations.size()));
    WriteWire<int16_t>(h + 38, static_cast<int16_t>(count));
    WriteWire<int16_t>(h + 40, int16_t(DB_ADDNEW));
    tables.SetAction(DB_ADDNEW);
    return out;
  }

  std::vector<KeptTable> m_kept;  // by the table's place in the message
  std::vector<uint8_t> m_relationImage;
  std::vector<CLzoPiece> m_relationPieces;
  std::vector<uint8_t> m_piece;
  std::vector<uint8_t> m_scratch;
  std::vector<uint8_t> m_work;
};

}  // namespace

std::unique_ptr<IReloadAnswer> NewKeptReloadAnswer() {
  return std::make_unique<CKeptReloadAnswer>();
}
