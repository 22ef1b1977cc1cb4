// Deletions and key changes carried as a batch (CBaseData::DeleteRecords,
// CDatabaseMsg::CascadeDeletes, CDatabaseMsg::CascadeKeyChanges) must leave exactly what the
// same deletions or changes one at a time leave.
#include "data/CDatabaseMsg.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds one link from a field of `table` to a field of `related`. The struct is zeroed first
// because strncpy writes no terminator when it fills its limit; stopping one byte short of each
// array then leaves a zero at the end.
DB_RELATION_ENTRY Rel(int32_t table, const char* field, int32_t related, const char* relatedField,
                      uint8_t isKey) {
  DB_RELATION_ENTRY r{};
  r.tableId = table;
  std::strncpy(r.fieldName, field, sizeof r.fieldName - 1);
  r.relatedTableId = related;
  std::strncpy(r.relatedFieldName, relatedField, sizeof r.relatedFieldName - 1);
  r.relatedIsKey = isKey;
  return r;
}

// Two tables are equal only if the cursor and both end flags agree as well as the bytes, so a
// batch that leaves the right rows but a different current row fails.
struct TableState {
  std::vector<uint8_t> records, keys;
  int count, cursor;
  bool bof, eof;
  bool operator==(const TableState&) const = default;
};

TableState StateOf(CBaseData& t) {
  TableState s;
  s.count = t.GetRecordCount();
  // An empty table contributes no bytes, and its buffers are not read. Whether an emptied table
  // still has a buffer is therefore invisible here, and DeleteRecords compares that separately.
  if (s.count) {
    s.records.assign(t.GetRecordBuffer(), t.GetRecordBuffer() + s.count * t.GetRecordLength());
    if (t.GetKeyLength())
      s.keys.assign(t.GetKeyBuffer(), t.GetKeyBuffer() + s.count * t.GetKeyLength());
  }
  s.cursor = t.GetCursor();
  s.bof = t.IsBOF();
  s.eof = t.IsEOF();
  return s;
}

// ---------------------------------------------------------------------------------------

FixedTable* SomeRows(int n) {
  // The caller owns the table. Value holds the row's index at creation, so after deletions the
  // remaining numbers show which rows went: with six rows and {2, 3} deleted, 0, 1, 4, 5 remain.
  auto* t = new FixedTable(5, "Rows");
  t->AddField("Name", 9, FT_TEXT, 1, 0);
  t->AddField("Value", 4, FT_INT32, 0, 0);
  for (int i = 0; i < n; ++i) {
    t->AddRecord();
    t->SetText("Name", "r" + std::to_string(i));
    t->SetLong("Value", i);
    t->BuildKeys(true);
  }
  return t;
}

TEST(DeleteRecords, SameAsDeletingOneByOne) {
  // Row indexes as they are before any deletion, in deletion order; the starting cursor.
  const struct {
    std::vector<int> rows;
    int cursor;
  } cases[] = {
      {{5}, 2},
      {{0}, 3},
      {{2, 3}, 0},
      {{3, 2}, 5},
      {{5, 4, 3, 2, 1, 0}, 1},
      {{0, 1, 2, 3, 4, 5}, 4},
      {{1, 5, 0}, 0},
      {{4, 0, 5}, 2},
      {{3, 1, 3, 9, -1}, 2},  // repeats and strangers are ignored
      {{}, 3},
  };
  // Six rows move on deletion; forty rows with a key index built keep deleted rows in place
  // (in one table or the other) and must end the same.
  const struct {
    int rows;
    bool indexOne, indexBatch;
  } variants[] = {{6, false, false}, {40, false, true}, {40, true, false}};
  for (const auto& v : variants) {
    for (const auto& c : cases) {
      std::unique_ptr<FixedTable> one(SomeRows(v.rows)), batch(SomeRows(v.rows));
      std::vector<int> found;
      const std::vector<uint8_t> key = Text("r1", 9);
      // The look-up is made for its side effect, the key index; `found` is not used. At most one
      // of the two tables gets the index, so deletion with it is compared against deletion without
      // it.
      if (v.indexOne) one->FindRowsByKey(key.data(), found);
      if (v.indexBatch) batch->FindRowsByKey(key.data(), found);
      one->SetCursor(c.cursor);
      batch->SetCursor(c.cursor);
      std::vector<int> seen;
      for (int original : c.rows) {
        // Mirrors what DeleteRecords must ignore, so seen.size() is the count it has to return. In
        // {3, 1, 3, 9, -1} row 9 is out of range only for the six-row tables: they lose 2 rows,
        // while the forty-row tables lose 3.
        if (original < 0 || original >= v.rows || std::count(seen.begin(), seen.end(), original))
          continue;
        // The batch takes indexes from before any deletion, but DeleteRecord needs the present
        // one, so each earlier deletion below the row lowers it by one. For {4, 0, 5}, 4 is
        // deleted at 4, 0 at 0, and 5 at 3.
        int now = original;
        for (int earlier : seen)
          if (earlier < original) --now;
        seen.push_back(original);
        one->DeleteRecord(now);
      }
      EXPECT_EQ(batch->DeleteRecords(c.rows), int(seen.size()));
      EXPECT_TRUE(StateOf(*one) == StateOf(*batch))
          << "case with " << c.rows.size() << " rows of " << v.rows;
      // Complements StateOf, which skips buffers when no rows are left: after all six rows are
      // deleted, both ways must agree on whether a record buffer remains.
      EXPECT_EQ(batch->GetRecordBuffer() == nullptr, one->GetRecordBuffer() == nullptr);
    }
  }
}

// ---------------------------------------------------------------------------------------

// Rows no case touches: every text field "f<n>", every number 100000 + n.
void AddFillers(CBaseData& table, int count, int& serial) {
  for (int r = 0; r < count; ++r, ++serial) {
    table.AddRecord();
    for (const FIELD_DESCRIPTION& field : table.GetFields()) {
      // The leading "f" is what RealRows uses to recognise a filler. The modulo limits the text to
      // four characters, which with a terminator fits the 5-byte Owner field, the shortest text
      // field used.
      if (field.type == FT_TEXT)
        table.SetText(field.name.c_str(), "f" + std::to_string(serial % 1000));
      else
        table.SetLong(field.name.c_str(), 100000 + serial);
    }
    table.BuildKeys(true);
  }
}

// The records and keys of the rows that are not fillers, in table order.
std::vector<uint8_t> RealRows(CBaseData& t) {
  std::vector<uint8_t> rows;
  for (int i = 0; i < t.GetRecordCount(); ++i) {
    // Looks at the first byte of the record, so each table must declare a text field first, and no
    // real row may start with a lowercase f, either at the outset or after a key change. Such a
    // row would drop out of the comparisons unnoticed.
    if (t.GetRecord(i)[0] == 'f') continue;
    rows.insert(rows.end(), t.GetRecord(i), t.GetRecord(i) + t.GetRecordLength());
    rows.insert(rows.end(), t.GetKey(i), t.GetKey(i) + t.GetKeyLength());
  }
  return rows;
}

// Nodes(76): Number text 9 key. Groups(48): GroupNumber + MemberNumber, both key.
// Ext(77): Number text 9 sole key. Owned(50): Owner text 5, Id int32 key.
// Chained(78): Number text 9, Seq int32 key.
// `padding` filler rows before and after each table's rows make the tables large enough to
// be searched through their indexes, with the rows a case reaches in the middle.
void BuildMessage(CDatabaseMsg& msg, const std::vector<DB_RELATION_ENTRY>& relations,
                  int padding = 0) {
  // Runs on through all the tables. Two messages built with the same padding get identical
  // fillers, which the byte comparison in ExpectAlike depends on.
  int serial = 0;
  auto* nodes = new FixedTable(76, "NodeBase");
  DeclareNodes(*nodes);
  AddFillers(*nodes, padding, serial);
  for (const char* n : {"N1", "N2", "N3", "abcdefgh"}) AddNode(*nodes, n, 1);
  AddFillers(*nodes, padding, serial);
  msg.AddTable(nodes);

  auto* groups = new FixedTable(48, "Groups");
  groups->AddField("GroupNumber", 9, FT_TEXT, 1, 0);
  groups->AddField("MemberNumber", 9, FT_TEXT, 1, 0);
  AddFillers(*groups, padding, serial);
  // The value n1 occurs in either column, in both cases, and the last row holds N2 in both
  // columns. Relations to GroupNumber and MemberNumber together can thus reach the same row twice.
  for (auto [g, m] : {std::pair{"g1", "n1"},
                      {"G2", "N1"},
                      {"g3", "N2"},
                      {"n1", "x"},
                      {"g4", "n1"},
                      {"N2", "n2"}}) {
    groups->AddRecord();
    groups->SetText("GroupNumber", g);
    groups->SetText("MemberNumber", m);
    groups->BuildKeys(true);
  }
  AddFillers(*groups, padding, serial);
  msg.AddTable(groups);

  auto* ext = new FixedTable(77, "Ext");
  DeclareNodes(*ext);
  AddFillers(*ext, padding, serial);
  // Three rows share one key apart from case, so it matters how many of them a key takes and which
  // ones.
  for (const char* n : {"N1", "n2", "n1", "N3", "N1", "zz"}) AddNode(*ext, n, 2);
  AddFillers(*ext, padding, serial);
  msg.AddTable(ext);

  auto* owned = new FixedTable(50, "Owned");
  owned->AddField("Owner", 5, FT_TEXT, 0, 0);
  owned->AddField("Id", 4, FT_INT32, 1, 0);
  AddFillers(*owned, padding, serial);
  // Counts on from Owned into Chained, giving Ids 1 to 6 and Seqs 7 to 11, all distinct and well
  // below the fillers' 100000 and up.
  int id = 0;
  // ABCD is there for the node abcdefgh, which a 5-byte field cuts to abcd: four characters and
  // the terminator. The two then differ only in case.
  for (const char* o : {"ABCD", "n1", "N1", "n3", "zz", "N2"}) {
    owned->AddRecord();
    owned->SetText("Owner", o);
    owned->SetLong("Id", ++id);
    owned->BuildKeys(true);
  }
  AddFillers(*owned, padding, serial);
  msg.AddTable(owned);

  auto* chained = new FixedTable(78, "Chained");
  chained->AddField("Number", 9, FT_TEXT, 0, 0);
  chained->AddField("Seq", 4, FT_INT32, 1, 0);
  AddFillers(*chained, padding, serial);
  for (const char* n : {"n1", "N3", "q", "N1", "n2"}) {
    chained->AddRecord();
    chained->SetText("Number", n);
    chained->SetLong("Seq", ++id);
    chained->BuildKeys(true);
  }
  AddFillers(*chained, padding, serial);
  msg.AddTable(chained);
  msg.SetRelations(relations.data(), int(relations.size()));
}

// The batch ends as the run one at a time. Small tables (padding 0) are scanned; padded ones
// are searched through indexes and keep deleted rows in place, and must end with the same
// rows: those of the small run, kept in `unpadded`.
void ExpectAlike(CDatabaseMsg& one, CDatabaseMsg& batch,
                 std::vector<std::vector<uint8_t>>& unpadded, const char* name, int padding) {
  for (int t = 0; t < one.GetTableCount(); ++t) {
    CBaseData* a = one.GetTable(t);
    CBaseData* b = batch.FindTableById(a->GetTableId());
    // A failed ASSERT leaves only this helper; the calling test carries on with its next step.
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(StateOf(*a) == StateOf(*b))
        << name << ", table " << a->GetTableName() << ", padding " << padding;
    // Padding 0 has to come first for each case, with the same `unpadded` passed again afterwards.
    // That run appends one entry per table in table order, and the padded run reads them back by
    // table index.
    if (padding == 0)
      unpadded.push_back(RealRows(*a));
    else
      EXPECT_EQ(RealRows(*a), unpadded[size_t(t)]) << name << ", table " << a->GetTableName();
  }
}

// Joins the parts in the order given, which must be the order of the key fields. For Groups,
// {"n1", 9}, {"g9", 9} puts GroupNumber in the first nine bytes and MemberNumber in the next nine.
std::vector<uint8_t> KeyOf(std::initializer_list<std::pair<const char*, size_t>> parts) {
  std::vector<uint8_t> key;
  for (auto [text, size] : parts) {
    std::vector<uint8_t> part = Text(text, size);
    key.insert(key.end(), part.begin(), part.end());
  }
  return key;
}

TEST(CascadeDeletes, SameAsOneKeyAtATime) {
  // n1 and N1 are one key apart from case, so the batch contains a repeat, while nX matches no row
  // at all.
  const std::vector<std::vector<uint8_t>> nodeKeys = {KeyOf({{"n1", 9}}), KeyOf({{"N2", 9}}),
                                                      KeyOf({{"N1", 9}}), KeyOf({{"nX", 9}})};
  const struct {
    const char* name;
    int16_t table;
    std::vector<DB_RELATION_ENTRY> relations;
    std::vector<std::vector<uint8_t>> keys;
    // The answer expected from CanBatchDeletes. Among these cases it is false when relations lead
    // back to the starting table or reach one table through two different fields. CascadeDeletes
    // is called even then and must still match the single deletions.
    bool batched;
  } cases[] = {
      {"by value and by sole key, case-insensitive, duplicate keys",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 0), Rel(76, "Number", 77, "Number", 1)},
       nodeKeys,
       true},
      {"by one component of a two-field key",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 1)},
       nodeKeys,
       true},
      {"value cut to a shorter field",
       76,
       {Rel(76, "Number", 50, "Owner", 0)},
       {KeyOf({{"abcdefgh", 9}}), KeyOf({{"N1", 9}})},
       true},
      {"a chain, the same relation twice and a table not in the message",
       76,
       {Rel(76, "Number", 77, "Number", 1), Rel(77, "Number", 78, "Number", 0),
        Rel(76, "Number", 77, "Number", 1), Rel(76, "Number", 99, "Number", 1)},
       nodeKeys,
       true},
      {"a cycle back to the first table",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 0), Rel(48, "MemberNumber", 76, "Number", 1)},
       nodeKeys,
       false},
      {"a cycle that does not reach the first table",
       76,
       {Rel(76, "Number", 77, "Number", 1), Rel(77, "Number", 78, "Number", 0),
        Rel(78, "Number", 77, "Number", 1)},
       nodeKeys,
       true},
      {"by value and by key on one table",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 0), Rel(76, "Number", 48, "GroupNumber", 1)},
       nodeKeys,
       false},
      {"by two key fields of one table",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 1), Rel(76, "Number", 48, "GroupNumber", 1)},
       nodeKeys,
       false},
      {"from a table with a two-field key",
       48,
       {Rel(48, "GroupNumber", 77, "Number", 1), Rel(48, "MemberNumber", 50, "Owner", 0)},
       {KeyOf({{"n1", 9}, {"g9", 9}}), KeyOf({{"G4", 9}, {"N2", 9}}),
        KeyOf({{"zz", 9}, {"n1", 9}})},
       true},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<uint8_t>> unpadded;
    for (int padding : {0, 40}) {
      CDatabaseMsg one, batch;
      BuildMessage(one, c.relations, padding);
      BuildMessage(batch, c.relations, padding);
      EXPECT_EQ(batch.CanBatchDeletes(c.table), c.batched) << c.name;
      std::vector<const uint8_t*> keys;
      for (const auto& key : c.keys) {
        one.CascadeDelete(c.table, key.data());
        // Only pointers are collected, so the bytes in c.keys must stay put until CascadeDeletes
        // returns. Both messages see the same keys in the same order.
        keys.push_back(key.data());
      }
      batch.CascadeDeletes(c.table, keys);
      // Built without padding, so its record counts are counts of real rows and can be set against
      // the filtered rows below.
      CDatabaseMsg fresh;
      BuildMessage(fresh, c.relations);
      ExpectAlike(one, batch, unpadded, c.name, padding);
      int before = 0, after = 0;
      for (int t = 0; t < one.GetTableCount(); ++t) {
        CBaseData* a = one.GetTable(t);
        before += fresh.GetTable(t)->GetRecordCount();
        // RealRows appends a record and its key for each row, so dividing by the sum of both
        // lengths gives the number of rows. GetRecordCount would include the fillers of a padded
        // run.
        after += RealRows(*a).size() / (a->GetRecordLength() + a->GetKeyLength());
      }
      EXPECT_LT(after, before) << c.name;  // the case does delete something
    }
  }
}

// ---------------------------------------------------------------------------------------

TEST(CascadeKeyChanges, SameAsOneChangeAtATime) {
  using Change = std::pair<const char*, const char*>;  // old key, new value
  const struct {
    const char* name;
    int16_t table;
    std::vector<DB_RELATION_ENTRY> relations;
    // Order matters, as each change meets the results of those before it. With {"n1", "N2"},
    // {"N2", "q"}, a MemberNumber of n1 first becomes N2 and then q, and the batch must end at q
    // too.
    std::vector<Change> changes;
    // The answer expected from CanBatchKeyChanges: false here for a cycle back to the starting
    // table and for a text field related to an integer one. The batch call is made regardless and
    // must give the same result.
    bool batchable;
  } cases[] = {
      {"by value and by sole key, case-insensitive, rows in the middle",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 0), Rel(76, "Number", 77, "Number", 1)},
       {{"n1", "A1"}, {"N2", "b2"}, {"N3", "c3"}},
       true},
      {"a new value equal to another change's old one",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 0), Rel(76, "Number", 77, "Number", 1)},
       {{"n1", "N2"}, {"N2", "q"}},
       true},
      {"an old value twice",
       76,
       {Rel(76, "Number", 77, "Number", 1)},
       {{"n1", "A1"}, {"N1", "B1"}},
       true},
      {"values alike once cut to a shorter field",
       76,
       {Rel(76, "Number", 50, "Owner", 0)},
       {{"abcdefgh", "abcdXYZ"}, {"N1", "M1"}},
       true},
      {"a chain, the same relation twice and a table not in the message",
       76,
       {Rel(76, "Number", 77, "Number", 1), Rel(77, "Number", 78, "Number", 0),
        Rel(76, "Number", 77, "Number", 1), Rel(76, "Number", 99, "Number", 1)},
       {{"n1", "A1"}, {"N2", "B2"}},
       true},
      {"a cycle back to the first table",
       76,
       {Rel(76, "Number", 48, "MemberNumber", 0), Rel(48, "MemberNumber", 76, "Number", 1)},
       {{"n1", "A1"}, {"N2", "B2"}},
       false},
      {"to a field of another type",
       76,
       {Rel(76, "Number", 77, "Number", 1), Rel(77, "Number", 50, "Id", 1)},
       {{"n1", "A1"}, {"N2", "B2"}},
       false},
  };
  for (const auto& c : cases) {
    std::vector<std::vector<uint8_t>> unpadded;
    for (int padding : {0, 40}) {
      CDatabaseMsg one, batch;
      BuildMessage(one, c.relations, padding);
      BuildMessage(batch, c.relations, padding);
      EXPECT_EQ(batch.CanBatchKeyChanges(c.table), c.batchable) << c.name;
      // New records of the changed table, each with its old key.
      FixedTable records(c.table, "NodeBase");
      // Gives the records the node layout, which suits these cases because all of them start from
      // table 76. A case starting from another table would need that table's fields here.
      DeclareNodes(records);
      std::vector<std::vector<uint8_t>> keys;
      for (const auto& [old, renamed] : c.changes) {
        AddNode(records, renamed, 7);
        keys.push_back(KeyOf({{old, 9}}));
      }
      std::vector<CDatabaseMsg::KeyChange> changes;
      // Record and key pointers are taken only now that all the records and keys have been added,
      // so no later addition can move what they point to. Row i of `records` belongs with keys[i].
      for (size_t i = 0; i < c.changes.size(); ++i) {
        one.CascadeKeyChange(c.table, records.GetRecord(int(i)), keys[i].data());
        changes.push_back({records.GetRecord(int(i)), keys[i].data()});
      }
      batch.CascadeKeyChanges(c.table, changes);
      CDatabaseMsg fresh;
      BuildMessage(fresh, c.relations);
      ExpectAlike(one, batch, unpadded, c.name, padding);
      bool changed = false;
      // RealRows drops the fillers, so the unpadded `fresh` can be compared with a padded message.
      // Both come from BuildMessage, so index t means the same table in each.
      for (int t = 0; t < one.GetTableCount(); ++t)
        changed |= RealRows(*one.GetTable(t)) != RealRows(*fresh.GetTable(t));
      EXPECT_TRUE(changed) << c.name;  // the case does change something
    }
  }
}

}  // namespace
