// A large table answers look-ups by key and by value through indexes it keeps in step with
// its own changes, and leaves deleted rows in place until it packs them. Whatever the
// sequence of additions, updates, key changes and deletions, every look-up must answer what
// a plain scan of the table answers, and the rows must stay in the order a list of them
// would keep.
#include "data/CBaseData.h"
#include "TableFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Name: text 9, the key. Owner: text 6. Value: int32. Pad: wide, so that moving rows costs.
void Declare(CBaseData& t) {
  t.AddField("Name", 9, FT_TEXT, 1, 0);
  t.AddField("Owner", 6, FT_TEXT, 0, 0);
  t.AddField("Value", 4, FT_INT32, 0, 0);
  t.AddField("Pad", 4000, FT_TEXT, 0, 0);
}

struct Row {
  std::string name, owner;
  int32_t value;
};

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

class Model {
 public:
  explicit Model(uint32_t start) : m_random(start) {}

  std::string Name() {
    std::string name = "n" + std::to_string(Pick(30));
    if (Pick(3) == 0) name[0] = 'N';  // the key compares without regard to case
    return name;
  }
  std::string Owner() {
    static const char* owners[] = {"", "o1", "O1", "o2", "own3", "x", "abcdefgh"};
    return owners[Pick(7)];
  }
  int Pick(int n) { return int(m_random() % uint32_t(n)); }

 private:
  std::mt19937 m_random;
};

void Write(CBaseData& t, int row, const Row& r) {
  t.SetCursor(row);
  t.SetText("Name", r.name);
  t.SetText("Owner", r.owner);
  t.SetLong("Value", r.value);
  t.SetText("Pad", "pad " + std::to_string(r.value));
  t.BuildKeys(true);
}

// The table's rows as the list keeps them (texts as the fields hold them).
void ExpectRows(CBaseData& t, const std::vector<Row>& rows, int step) {
  ASSERT_EQ(t.GetRecordCount(), int(rows.size())) << "step " << step;
  for (int i = 0; i < t.GetRecordCount(); ++i) {
    t.SetCursor(i);
    int32_t value = 0;
    t.GetLong("Value", value);
    ASSERT_EQ(t.GetText("Name"), rows[i].name) << "step " << step << ", row " << i;
    ASSERT_EQ(t.GetText("Owner"), rows[i].owner.substr(0, 5)) << "step " << step << ", row " << i;
    ASSERT_EQ(value, rows[i].value) << "step " << step << ", row " << i;
  }
}

std::vector<int> Scan(const std::vector<Row>& rows, const std::string& wanted, bool byName) {
  std::vector<int> found;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& have = byName ? rows[i].name : rows[i].owner.substr(0, 5);
    if (SameText(have, wanted)) found.push_back(int(i));
  }
  return found;
}

TEST(ValueIndexes, AnswerAsAScanThroughAnySequenceOfChanges) {
  // The third run works on a view: its first rows are read where another table holds them,
  // and that table must not change while the view adds and deletes rows.
  for (uint32_t start : {1u, 2u, 3u}) {
    const bool view = start == 3;
    Model model(start);
    FixedTable source(5, "Rows");
    Declare(source);
    std::unique_ptr<CBaseData> viewed;
    CBaseData* current = &source;
    std::vector<Row> rows;
    int32_t serial = 0;
    auto add = [&] {
      Row r{model.Name(), model.Owner(), ++serial};
      current->AddRecord();
      Write(*current, current->GetRecordCount() - 1, r);
      rows.push_back(r);
    };
    for (int i = 0; i < 60; ++i) add();
    std::vector<uint8_t> sourceBytes;
    if (view) {
      sourceBytes.assign(source.GetRecordBuffer(),
                         source.GetRecordBuffer() + 60 * source.GetRecordLength());
      viewed = source.NewView();
      current = viewed.get();
      ASSERT_TRUE(current->IsView());
    }
    CBaseData& table = *current;
    for (int step = 0; step < 600; ++step) {
      const int n = int(rows.size());
      int op = model.Pick(8);
      // A view shares the rows it writes in place: it only adds and deletes here.
      if (view && (op == 1 || op == 2 || op == 6 || op == 7)) op = op == 1 ? 0 : op == 2 ? 4 : 5;
      if (n < 40) op = 0;
      if (n > 110) op = 3;
      switch (op) {
        case 0:
          add();
          break;
        case 1: {  // an update in place, key change included
          const int i = model.Pick(n);
          Row r{model.Name(), model.Owner(), ++serial};
          Write(table, i, r);
          rows[i] = r;
          break;
        }
        case 2: {  // a whole record over another row's
          const int i = model.Pick(n), j = model.Pick(n);
          std::vector<uint8_t> image(table.GetRecord(j),
                                     table.GetRecord(j) + table.GetRecordLength());
          table.SetRecordAt(i, image.data());
          rows[i] = rows[j];
          break;
        }
        case 3: {  // a batch of rows anywhere, in any order
          std::vector<int> doomed;
          for (int k = model.Pick(6); k >= 0; --k) doomed.push_back(model.Pick(n));
          std::vector<int> unique = doomed;
          std::sort(unique.begin(), unique.end());
          unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
          EXPECT_EQ(table.DeleteRecords(doomed), int(unique.size()));
          for (auto it = unique.rbegin(); it != unique.rend(); ++it) rows.erase(rows.begin() + *it);
          break;
        }
        case 4: {  // one row
          const int i = model.Pick(n);
          table.DeleteRecord(i);
          rows.erase(rows.begin() + i);
          break;
        }
        case 5: {  // the last row holding a key value
          const std::string name = model.Name();
          const std::vector<int> holding = Scan(rows, name, true);
          EXPECT_EQ(table.DeleteByKeyField("Name", Text(name.c_str(), 9).data()), !holding.empty());
          if (!holding.empty()) rows.erase(rows.begin() + holding.back());
          break;
        }
        case 7: {  // one field of a row given by its number or by its record pointer
          const int i = model.Pick(n);
          const std::string owner = model.Owner();
          const int field = table.GetFieldIndex("Owner");
          if (model.Pick(2) == 0)
            EXPECT_TRUE(table.SetFieldAt(i, field, owner.c_str(), owner.size() + 1));
          else
            EXPECT_TRUE(
                table.SetFieldOfRecord(table.GetRecord(i), field, owner.c_str(), owner.size() + 1));
          rows[i].owner = owner;
          break;
        }
        default: {  // a record found by its key
          const std::string name = model.Name();
          const std::vector<int> holding = Scan(rows, name, true);
          Row r{name, model.Owner(), ++serial};
          FixedTable image(5, "Rows");
          Declare(image);
          image.AddRecord();
          Write(image, 0, r);
          EXPECT_EQ(table.UpdateRecordByKey(image.GetRecord(0), Text(name.c_str(), 9).data()),
                    !holding.empty());
          if (!holding.empty()) rows[holding.back()] = r;
        }
      }
      ExpectRows(table, rows, step);
      for (int k = 0; k < 4; ++k) {
        const std::string name = model.Name(), owner = model.Owner();
        const std::vector<uint8_t> key = Text(name.c_str(), 9);
        const std::vector<uint8_t> ownerValue = Text(owner.c_str(), 6);
        const std::vector<int> byName = Scan(rows, name, true);
        std::vector<int> found;
        table.FindRowsByKey(key.data(), found);
        EXPECT_EQ(found, byName) << "step " << step << ", key " << name;
        found.clear();
        table.FindRowsWithValue("Name", key.data(), true, found);
        EXPECT_EQ(found, byName) << "step " << step << ", key field " << name;
        found.clear();
        table.FindRowsWithValue("Name", key.data(), false, found);
        EXPECT_EQ(found, byName) << "step " << step << ", field " << name;
        found.clear();
        table.FindRowsWithValue("Owner", ownerValue.data(), false, found);
        EXPECT_EQ(found, Scan(rows, owner.substr(0, 5), false)) << "step " << step << ", " << owner;
        EXPECT_EQ(table.FindIndexByKey(key.data()), byName.empty() ? -1 : byName.back());
      }
    }
    if (view) {
      // Neither the deletions nor the additions touched the rows the view read in place.
      EXPECT_EQ(0, std::memcmp(sourceBytes.data(), source.GetRecordBuffer(), sourceBytes.size()));
    }
    // Packed again, the buffers hold the rows in order.
    const uint8_t* packed = table.GetRecordBuffer();
    for (int i = 0; i < table.GetRecordCount(); ++i)
      EXPECT_EQ(0, std::memcmp(packed + size_t(i) * table.GetRecordLength(), table.GetRecord(i),
                               table.GetRecordLength()));
    ExpectRows(table, rows, -1);
  }
}

TEST(ValueIndexes, FieldWritesTakeOnlyLiveRowsOfTheTable) {
  FixedTable table(5, "Rows"), other(5, "Rows");
  Declare(table);
  Declare(other);
  for (int i = 0; i < 40; ++i) {
    table.AddRecord();
    Write(table, i, {"n" + std::to_string(i), "o1", i});
  }
  other.AddRecord();
  const int owner = table.GetFieldIndex("Owner");
  std::vector<int> found;
  // The index makes the deletion leave the row's slot in place, dead.
  table.FindRowsWithValue("Owner", Text("o1", 6).data(), false, found);
  ASSERT_EQ(found.size(), 40u);
  found.clear();
  const uint8_t* dead = table.GetRecord(5);
  ASSERT_EQ(table.DeleteRecords({5}), 1);
  const char* value = "x";
  EXPECT_FALSE(table.SetFieldOfRecord(dead, owner, value, 2));
  EXPECT_FALSE(table.SetFieldOfRecord(table.GetRecord(6) + 1, owner, value, 2));
  EXPECT_FALSE(table.SetFieldOfRecord(other.GetRecord(0), owner, value, 2));
  EXPECT_FALSE(table.SetFieldOfRecord(table.GetRecord(6), -1, value, 2));
  table.FindRowsWithValue("Owner", Text("x", 6).data(), false, found);
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(table.SetFieldOfRecord(table.GetRecord(38), owner, value, 2));
  table.FindRowsWithValue("Owner", Text("x", 6).data(), false, found);
  EXPECT_EQ(found, std::vector<int>{38});
  // By row number: only rows of the table and fields of its records.
  EXPECT_FALSE(table.SetFieldAt(-1, owner, value, 2));
  EXPECT_FALSE(table.SetFieldAt(table.GetRecordCount(), owner, value, 2));
  EXPECT_FALSE(table.SetFieldAt(3, table.GetFieldCount(), value, 2));
  EXPECT_TRUE(table.SetFieldAt(3, owner, value, 2));
  found.clear();
  table.FindRowsWithValue("Owner", Text("x", 6).data(), false, found);
  EXPECT_EQ(found, (std::vector<int>{3, 38}));
}

}  // namespace
