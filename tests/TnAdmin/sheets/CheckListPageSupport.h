#pragma once

// What the tests of the check-list pages share: a sender that keeps a copy of every set it
// is given, a sheet of one page class over a server loaded from the document's fixture, and
// database messages handed to the sheet with the hints the document gives around a merge.

#include "CMultiPropertySheet.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "DocumentHints.h"
#include "IChangeSender.h"
#include "NodeItemTypes.h"
#include "SheetTestSupport.h"
#include "WorkGroupPages.h"

#include "data/CDatabaseMsg.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace checklisttest {

class CopyingSender : public IChangeSender {
 public:
  struct Sent {
    int16_t action;
    std::unique_ptr<CDatabaseMsg> set;
  };
  bool SendDBMessage(CKernelData&, CDatabaseMsg& set, int16_t action, unsigned) override {
    auto copy = std::make_unique<CDatabaseMsg>();
    copy->CopyConstruct(set);
    sent.push_back({action, std::move(copy)});
    return true;
  }
  std::vector<int16_t> Actions() const {
    std::vector<int16_t> actions;
    for (const Sent& s : sent) actions.push_back(s.action);
    return actions;
  }
  // The texts of the named fields of every row of a table sent with the action, joined by
  // '|' (numbers in decimal), in row order.
  std::vector<std::string> Rows(int16_t action, int16_t tableId,
                                std::initializer_list<const char*> fields) const {
    std::vector<std::string> rows;
    for (const Sent& s : sent) {
      if (s.action != action) continue;
      const CBaseData* table = s.set->FindTableById(tableId);
      for (int i = 0; table && i < table->GetRecordCount(); ++i) {
        std::string row;
        for (const char* field : fields) {
          if (!row.empty()) row += "|";
          const int index = table->GetFieldIndex(field);
          if (index >= 0 && table->GetFieldType(index) == FT_TEXT)
            row += CKernelData::RowText(table, table->GetRecord(i), field);
          else
            row += std::to_string(CKernelData::RowInt(table, table->GetRecord(i), field));
        }
        rows.push_back(row);
      }
    }
    return rows;
  }
  std::vector<Sent> sent;
};

class CheckListPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterMembershipPages();
    sheettest::RegisterTestPages();
  }
  void TearDown() override { sheet.reset(); }
  void Load(docfixture::CServerFixture& f) { ASSERT_TRUE(f.Load(server, "9001")); }

  CNodeSelection Select(std::initializer_list<const char*> numbers) {
    CNodeSelection selection;
    for (const char* number : numbers) {
      const uint8_t* row = server.FindRecord(number, kNodeBaseTableId);
      EXPECT_NE(row, nullptr) << number;
      if (row) selection.Add(NodeItemType(row, &server), number, &server);
    }
    return selection;
  }
  // A sheet showing the classes' pages (the first made current).
  template <class Page>
  Page* Open(const CNodeSelection& selection, std::vector<std::string> classes) {
    pageSets.classes = std::move(classes);
    sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    sheet->SetPageSets(&pageSets);
    sheet->SetChangeSender(&sender);
    sheet->replayHeldMessages = [] {};
    sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* page = dynamic_cast<Page*>(sheet->FindPage(pageSets.classes[0]));
    EXPECT_NE(page, nullptr);
    if (page) page->EnsureCreated();
    return page;
  }
  void Apply() { sheet->Button(CQtPropertySheet::kIdApply)->click(); }
  // A database message merged as the document merges one, with its hints to the sheet.
  void Deliver(CDatabaseMsg& msg, int16_t action) {
    std::vector<uint8_t> bytes = kdtest::Wire(msg, action);
    ASSERT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
    sheet->OnDocumentUpdate(HINT_DB_BEFORE, &server);
    ASSERT_TRUE(server.ApplyLastMessage());
    sheet->OnDocumentUpdate(HINT_DB_AFTER, &server);
  }

  CKernelData server;
  sheettest::TestPageSets pageSets;
  CopyingSender sender;
  std::unique_ptr<CMultiPropertySheet> sheet;
};

}  // namespace checklisttest
