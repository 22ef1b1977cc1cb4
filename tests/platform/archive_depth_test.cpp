/*
 * Checks that the archive limits how deeply objects may nest when loading, so that a crafted or
 * damaged file cannot exhaust the stack. Nested builds and stores a chain of records, and the test
 * loads it back at, just above and far beyond the limit.
 */
#include "CArchiveStream.h"
#include "CObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// An object that may hold another of its own kind, as a file could claim without end.
class CNestingRecord : public CObject {
  DECLARE_SERIAL(CNestingRecord)

 public:
  // Storing and loading recurse through the archive, one level for each record, until a null inner
  // pointer ends the chain. On loading, the cast relies on the class passed to ReadObject, and
  // release hands the ownership over to inner.
  void Serialize(CArchiveStream& archive) override {
    if (archive.IsStoring()) {
      archive.WriteObject(inner.get());
    } else {
      inner.reset(static_cast<CNestingRecord*>(archive.ReadObject(&classInfo).release()));
    }
  }
  std::unique_ptr<CNestingRecord> inner;
};

IMPLEMENT_SERIAL(CNestingRecord, nullptr, 1, false)

std::vector<uint8_t> Nested(int depth) {
  auto outer = std::make_unique<CNestingRecord>();
  CNestingRecord* at = outer.get();
  // Counting starts at 1 because the outer record is the first level, so a depth of 1 has no inner
  // record.
  for (int i = 1; i < depth; ++i) {
    at->inner = std::make_unique<CNestingRecord>();
    at = at->inner.get();
  }
  CArchiveStream out;
  out.WriteObject(outer.get());
  // Free iteratively: a deep chain must not overflow the stack in the test itself.
  while (outer) outer = std::move(outer->inner);
  return out.Data();
}

int Depth(const CNestingRecord* record) {
  int depth = 0;
  for (; record != nullptr; record = record->inner.get()) ++depth;
  return depth;
}

TEST(ArchiveDepth, NestingUpToTheBoundLoadsAndDeeperIsRefused) {
  const struct {
    int depth;
    bool loads;
  } cases[] = {{1, true},
               {CArchiveStream::kMaxObjectDepth, true},
               {CArchiveStream::kMaxObjectDepth + 1, false},
               {5000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    CArchiveStream in(Nested(c.depth));
    if (c.loads) {
      std::unique_ptr<CObject> object = in.ReadObject(&CNestingRecord::classInfo);
      EXPECT_EQ(Depth(static_cast<CNestingRecord*>(object.get())), c.depth);
      // The chain moves to a typed pointer so that it can be taken apart one level at a time;
      // destroying it from the top would recurse through all inner pointers.
      std::unique_ptr<CNestingRecord> chain(static_cast<CNestingRecord*>(object.release()));
      while (chain) chain = std::move(chain->inner);
    } else {
      EXPECT_THROW(in.ReadObject(&CNestingRecord::classInfo), CArchiveException);
    }
  }
}

}  // namespace
