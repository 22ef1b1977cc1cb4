// The General, Status and Product Info pages and the node combo helpers on the offscreen
// platform, over a server loaded from the document's fixture. Message boxes are scripted:
// checks show theirs through the user interaction, questions through the sheet's prompts.

#include "CGeneralPage.h"
#include "CH323Page.h"
#include "CMultiPropertySheet.h"
#include "CPlaceholderPage.h"
#include "CStatusPage.h"
#include "ConsoleStrings.h"
#include "DocumentFixture.h"
#include "DocumentHints.h"
#include "EndpointPages.h"
#include "FakeUserInteraction.h"
#include "NodeItemTypes.h"
#include "PageTable.h"
#include "SelectionRows.h"
#include "SelectionRules.h"
#include "QtTestHelpers.h"
#include "SheetTestSupport.h"

#include "CStaticLink.h"
#include "CXRIPEdit.h"
#include "messages/CDistributionStatusMsg.h"
#include "util/StringTable.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace sheettest;

// Table ids as the server's look-ups take them. They come back in the recorded sends, where "49:1"
// means one row of table 49 and "94:3" three rows of table 94.
constexpr int16_t kH323 = 49;
constexpr int16_t kAliases = 94;

// A node combo probe: a node page that only offers the helpers.
class CComboPage : public CNodePropertyPage {
 public:
  static const DialogTemplate& Tpl() {
    // Static, because the template keeps a pointer to the items and the page is built from the
    // template after this function has returned.
    static const DlgItem items[] = {{.id = 100, .kind = DlgKind::ComboDropList}};
    static const DialogTemplate tpl = {.id = 3200,
                                       .caption = "Combo",
                                       .cx = 200,
                                       .cy = 40,
                                       .items = items,
                                       .count = 1,
                                       .form = DlgForm::Layout};
    return tpl;
  }
  // The fill helpers take no server argument and work on the page's own, so it is set here by
  // hand; a sheet is not involved. EnsureCreated then makes the controls, without which Combo()
  // would find nothing.
  explicit CComboPage(CKernelData* server) : CNodePropertyPage(Tpl()) {
    m_server = server;
    EnsureCreated();
  }
  void Refresh() override {}
  QComboBox* Combo() { return Control<QComboBox>(100); }
};

// Sets a field of the row with that first key in one of the server's tables.
void SetRowField(CKernelData& server, int16_t tableId, const std::string& key, const char* field,
                 const void* value, size_t width) {
  CBaseData* table = server.GetTable(tableId);
  // A failed assertion leaves only this helper, not the calling test, which goes on with the row
  // unchanged and is marked as failed.
  ASSERT_NE(table, nullptr);
  // The key field's name is asked of the table, so the same helper serves the node table and the
  // H323 table. The scan stops at the first row whose key text matches.
  const char* keyField = table->GetKeyFieldName(0);
  for (int r = 0; r < table->GetRecordCount(); ++r) {
    if (CKernelData::RowText(table, table->GetRecord(r), keyField) != key) continue;
    ASSERT_TRUE(table->SetFieldAt(r, table->GetFieldIndex(field), value, width));
    return;
  }
  FAIL() << "no row " << key;
}
void SetRowInt(CKernelData& server, int16_t tableId, const std::string& key, const char* field,
               int64_t value) {
  CBaseData* table = server.GetTable(tableId);
  // The first width bytes of the 64-bit value are copied. On a little-endian machine those are its
  // low bytes, so a one-byte AliasType and a wider time field both get the right number.
  const size_t width = table->GetFieldSizeByIndex(table->GetFieldIndex(field));
  SetRowField(server, tableId, key, field, &value, width);
}
void SetRowText(CKernelData& server, int16_t tableId, const std::string& key, const char* field,
                const std::string& text) {
  // The terminating zero is written too. Without it a shorter text would keep the tail of the
  // longer one it replaces.
  SetRowField(server, tableId, key, field, text.c_str(), text.size() + 1);
}

class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterConsoleStrings();
    RegisterEndpointPages();
    RegisterPlaceholderPages();
    // The prompts hook is global to the process. The earlier one is kept so that TearDown can put
    // it back before this fixture's member goes away.
    previousPrompts = SetSheetPrompts(&prompts);
    docfixture::CServerFixture f;
    // One node or more for each kind the pages treat differently; a node without a mask is a
    // desktop. 7100 lies under zone 7 and 7200 under 7100, two levels below the zone. The last
    // argument of H323 and SecondaryAlias is the alias type, 0 being E.164. 4000, 4100, T1, 5000,
    // 5001, 7200 and 9001 have no H323 row, and tests rely on that for 4000.
    f.Admin("9001", 3)
        .Node({.number = "9001", .description = "admin", .mask = 0x1})
        .Node({.number = "2000", .description = "Room 12", .build = "5.1", .ip = "10.0.0.1"})
        .Node({.number = "2001", .description = "Room 14", .build = "5.2", .ip = "10.0.0.2"})
        .Node({.number = "2002", .description = "Lab", .mask = 0x100000000ull, .ip = "10.0.0.3"})
        .Node({.number = "3000", .description = "GW", .mask = 0x80000000ull, .ip = "10.0.0.9"})
        .Node({.number = "4000", .description = "Reception", .mask = 0x10})
        .Node({.number = "4100", .description = "Hall", .mask = 0x10})
        .Node({.number = "T1", .description = "Template"})
        .Node({.number = "5000", .description = "Def Video GW Service HG", .mask = 0x200000000ull})
        .Node({.number = "5001", .description = "Attendant", .mask = 0x20000})
        .Node({.number = "7", .description = "Zone A", .mask = 0x4})
        .Node({.number = "7100", .description = "Far desk", .parent = "7"})
        .Node({.number = "7200", .description = "Farther", .parent = "7100"})
        .Node({.number = "6000", .description = "Sip phone", .mask = 0x80000000000ull})
        .Node({.number = "8000", .description = "Booth", .mask = 0x40})
        .H323("7", "7", 0)
        .H323("2000", "2000", 0)
        .H323("2001", "room14", 1)
        .H323("2002", "lab", 1)
        .H323("3000", "gw", 1)
        .H323("7100", "7100", 0)
        .H323("6000", "sip:desk", 3)
        .H323("8000", "booth", 1)
        .SecondaryAlias("4000", "Reception", 1)
        .SecondaryAlias("4000", "4001", 0)
        .SecondaryAlias("4000", "front", 1)
        .SecondaryAlias("4100", "Hall", 1);
    ASSERT_TRUE(f.Load(server, "9001"));
  }
  void TearDown() override {
    // The sheet goes first, while the scripted prompts are still installed and the server, page
    // sets and sender it points to still exist.
    sheet.reset();
    SetSheetPrompts(previousPrompts);
  }
  CNodeSelection Nodes(std::initializer_list<const char*> numbers) {
    // Each entry carries the node's type as worked out from its row, together with its Number and
    // server. An unknown number is reported as a failure.
    CNodeSelection selection;
    for (const char* number : numbers) {
      const uint8_t* row = server.FindRecord(number, kNodeBaseTableId);
      EXPECT_NE(row, nullptr) << number;
      selection.Add(NodeItemType(row, &server), number, &server);
    }
    return selection;
  }
  CMultiPropertySheet& Open(const CNodeSelection& selection,
                            std::vector<std::string> classes = {CGeneralPage::kClassName}) {
    // The old sheet points to pageSets, so it is destroyed before the list of classes changes.
    // Pages fetched from it are gone after this; a test has to call Page() again after each Open.
    sheet.reset();
    pageSets.classes = std::move(classes);
    sheet = std::make_unique<CMultiPropertySheet>(nullptr);
    // Page sets and sender are handed over before LoadPages, which builds the pages for the
    // selection. The replay hook is replaced by one that does nothing, as no document stands
    // behind this sheet.
    sheet->SetPageSets(&pageSets);
    sheet->SetChangeSender(&sender);
    sheet->replayHeldMessages = [] {};
    sheet->LoadPages(selection, pageSets.GetPageSet(selection), kNoCategory, false);
    sheet->show();
    // Later steps set the focus and send keys, which needs an exposed window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    return *sheet;
  }
  template <class T = CGeneralPage>
  T* Page(const char* pageClass = CGeneralPage::kClassName) {
    // Gives null when the sheet has no page of that class or the page is of another type.
    // EnsureCreated makes sure the controls exist even if the page has not been shown yet.
    auto* page = dynamic_cast<T*>(sheet->FindPage(pageClass));
    if (page) page->EnsureCreated();
    return page;
  }
  QLineEdit* Edit(CItemPropertyPage* page, int id) { return page->Control<QLineEdit>(id); }
  static void Type(QLineEdit* edit, const QString& text) {
    // Real key events are used so that the edit's filter, its length limit and textEdited all take
    // part. The old text is selected first so that typing replaces it; an empty text needs the
    // Delete key, because keyClicks with nothing to type sends no event.
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
  }
  // A number put in as a paste the filter and the length limit did not see would leave it.
  static void PutNumber(CGeneralPage* page, const QString& text) {
    QLineEdit* number = page->Control<QLineEdit>(CGeneralPage::IDC_NUMBER);
    // setText is not held up by a validator and does not emit textEdited, so the signal is sent by
    // hand to make the page treat the text as the user's.
    number->setText(text);
    emit number->textEdited(text);
  }
  static void PickType(CGeneralPage* page, int index) {
    auto* combo = page->Control<QComboBox>(CGeneralPage::IDC_ALIAS_TYPE);
    // setCurrentIndex alone does not emit activated, which Qt keeps for a choice made by the user.
    // Without the second line the page would not react to the new type.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : user.boxes) texts.push_back(box.text);
    return texts;
  }
  // The rows of a sent table, by field.
  static std::vector<std::string> Column(const CBaseData* table, const char* field) {
    // A null table gives an empty list. Values come in row order, so callers that do not care
    // about the order sort them.
    std::vector<std::string> values;
    for (int r = 0; table && r < table->GetRecordCount(); ++r)
      values.push_back(CKernelData::RowText(table, table->GetRecord(r), field));
    return values;
  }

  zlmtest::FakeUserInteraction user;
  ScriptedPrompts prompts;
  ISheetPrompts* previousPrompts = nullptr;
  CKernelData server;
  TestPageSets pageSets;
  RecordingSender sender;
  // Declared last, so even without TearDown it would be destroyed before the server, page sets and
  // sender it points to.
  std::unique_ptr<CMultiPropertySheet> sheet;
};

// ---------------------------------------------------------------------------------------
// Combo helpers

TEST_F(PageTest, NodeComboTakesKindsBySignedAndSkipsTemplatesAndExcludedNumbers) {
  // A node whose only kind bit is bit 63 and a desktop with a user's name.
  docfixture::CServerFixture f;
  // Every node but one is there to be taken or left out: 2001 is excluded by number, 2003 is a
  // template, 9001 is of another kind and 9999 has nothing but the top bit.
  f.Admin("9001", 3)
      .Node({.number = "9001", .description = "admin", .mask = 0x1})
      .Node({.number = "2000", .description = "Room 12"})
      .Node({.number = "2001", .description = "Room 14"})
      .Node({.number = "2002", .description = "Nameless"})
      .Node({.number = "2003", .description = "Template"})
      .Node({.number = "9999", .description = "Top bit", .mask = 0x8000000000000000ull})
      .DeskTopUser("2000", "Ada", "Byron")
      .DeskTopUser("2002", "", "");
  // Loading into the same server replaces the nodes from SetUp, as the list of two below shows.
  ASSERT_TRUE(f.Load(server, "9001"));
  CComboPage page(&server);
  QComboBox* combo = page.Combo();

  const std::vector<std::string> excluded = {"2001"};
  // The kinds are given as two 32-bit halves, low then high, so bit 63 is 0x80000000 in the
  // second. Node 9999 has that bit, yet it is not listed: taken as a signed number the match is
  // negative and does not count.
  page.FillNodeCombo(combo, 0x200, 0x80000000u, "2002", true, nullptr, &excluded);
  QStringList texts;
  for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
  // A desktop shows its user's name before the Number. The user of 2002 has no name, so the node's
  // description takes its place.
  EXPECT_EQ(texts, (QStringList{"Ada Byron - 2000", "Nameless - 2002"}));
  EXPECT_EQ(combo->currentText(), "Nameless - 2002");
  std::string value = "unchanged";
  CNodePropertyPage::GetComboText(combo, value);
  // What is read back is the Number behind the item, not the text on show. Callers store this
  // value in rows, so the two must not be mixed up.
  EXPECT_EQ(value, "2002");

  // Bit 63 alone takes nothing: no match, "N/A" selected; without numbers names alone.
  combo->clear();
  // The current value 9999 finds no item, so "N/A" is added and selected. It has no Number behind
  // it and reads back as its own text.
  page.FillNodeCombo(combo, 0, 0x80000000u, "9999", false);
  ASSERT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->currentText(), "N/A");
  CNodePropertyPage::GetComboText(combo, value);
  EXPECT_EQ(value, "N/A");
}

TEST_F(PageTest, NodeComboLastMatchWinsAndFixedTextsReadAsThemselves) {
  CComboPage page(&server);
  QComboBox* combo = page.Combo();
  // A fixed text equal to the current value, then a node whose Number is that value: the
  // node (the later match) is selected.
  const std::vector<std::string> fixed = {"No Group", "4000"};
  page.FillNodeCombo(combo, 0x10, 0, "4000", false, &fixed);
  // "Reception" is the text of node 4000. Had the first match won, the fixed text "4000" would be
  // the one selected.
  EXPECT_EQ(combo->currentText(), "Reception");
  std::string value;
  CNodePropertyPage::GetComboText(combo, value);
  EXPECT_EQ(value, "4000");
  // A current value naming a fixed text selects it.
  combo->clear();
  page.FillNodeCombo(combo, 0x10, 0, "No Group", false, &fixed);
  EXPECT_EQ(combo->currentText(), "No Group");
  CNodePropertyPage::GetComboText(combo, value);
  EXPECT_EQ(value, "No Group");
  // No selection leaves the text as it was.
  combo->setCurrentIndex(-1);
  value = "kept";
  CNodePropertyPage::GetComboText(combo, value);
  EXPECT_EQ(value, "kept");
  // Without the node table nothing is added.
  CKernelData empty;
  CComboPage bare(&empty);
  bare.FillNodeCombo(bare.Combo(), 0x10, 0, "", false, &fixed);
  // Not even the fixed texts are added when the server has no node table.
  EXPECT_EQ(bare.Combo()->count(), 0);
}

TEST_F(PageTest, NodeComboItemsKeepTheirNumbersAfterAMergeMovesTheRows) {
  CComboPage page(&server);
  QComboBox* combo = page.Combo();
  page.FillNodeCombo(combo, 0x10, 0, "4100", true);
  ASSERT_EQ(combo->currentText(), "Hall - 4100");
  // Many new rows: the table's buffers are reallocated.
  CDatabaseMsg msg;
  // 300 rows are far more than the fixture's fifteen, so the table has to find new room for them.
  std::vector<kdtest::Node> nodes;
  for (int i = 0; i < 300; ++i)
    nodes.push_back({.number = std::to_string(10000 + i), .description = "filler"});
  kdtest::NodeTable(msg, nodes);
  std::vector<uint8_t> bytes = kdtest::Wire(msg, DB_ADDNEW);
  // Parsing only holds the message; ApplyLastMessage is what merges its rows into the table and
  // moves them.
  ASSERT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
  ASSERT_TRUE(server.ApplyLastMessage());
  std::string value;
  CNodePropertyPage::GetComboText(combo, value);
  // The item has to keep the number itself. One that held a pointer into the old row would now
  // read memory that the merge gave up.
  EXPECT_EQ(value, "4100");
}

TEST_F(PageTest, GroupCombosOfferTheirKindsWithTheirFixedTexts) {
  docfixture::CServerFixture f;
  // The first group's Number and description equal the name of a default group, which must not
  // make that name turn up twice. The other three differ in their kind bit, one for each of the
  // fill methods below.
  f.Admin("9001", 3)
      .Node({.number = "9001", .description = "admin", .mask = 0x1})
      .Node({.number = "Def Video GW Service HG",
             .description = "Def Video GW Service HG",
             .mask = 0x200000000ull})
      .Node({.number = "61", .description = "Video HG", .mask = 0x200000000ull})
      .Node({.number = "62", .description = "MCU group", .mask = 0x1000000000ull})
      .Node({.number = "63", .description = "Ad-hoc group", .mask = 0x400000000000ull});
  ASSERT_TRUE(f.Load(server, "9001"));
  CComboPage page(&server);
  QComboBox* combo = page.Combo();
  auto texts = [&] {
    QStringList list;
    for (int i = 0; i < combo->count(); ++i) list << combo->itemText(i);
    return list;
  };
  page.FillGatewayServiceGroupCombo(combo, "61");
  // The audio default and "No Group" have no node here, so they come from fixed texts. The video
  // default stands there once, and the items are in alphabetical order.
  EXPECT_EQ(texts(), (QStringList{"Def Audio GW Service HG", "Def Video GW Service HG", "No Group",
                                  "Video HG"}));
  EXPECT_EQ(combo->currentText(), "Video HG");
  page.FillGroupCombo(combo, "", 1);
  // The video items are gone: these fill methods empty the combo themselves, while tests of
  // FillNodeCombo call clear() first. "N/A" shows that no item matched the current value.
  EXPECT_EQ(texts(), (QStringList{"MCU group", "N/A", "No Group"}));
  EXPECT_EQ(combo->currentText(), "N/A");
  // The user picks another item: the "N/A" item goes.
  combo->setCurrentIndex(0);
  // Index 0 is "MCU group", so "N/A" is no longer selected and can go. It would be a wrong choice
  // to offer once a real value has been picked.
  CNodePropertyPage::RemoveMixedComboItem(combo);
  EXPECT_EQ(texts(), (QStringList{"MCU group", "No Group"}));
  page.FillGroupCombo(combo, "62", 0);
  // With 0 as the last argument "No Group" is not offered; with 1 above it was.
  EXPECT_EQ(texts(), (QStringList{"MCU group"}));
  page.FillAdHocGroupCombo(combo, "No Group");
  EXPECT_EQ(texts(), (QStringList{"Ad-hoc group", "No Group"}));
  EXPECT_EQ(combo->currentText(), "No Group");
  // The selected "N/A" stays.
  page.FillAdHocGroupCombo(combo, "nothing");
  CNodePropertyPage::RemoveMixedComboItem(combo);
  // Removing the selected "N/A" would leave the combo on some other item that nobody chose.
  EXPECT_EQ(combo->currentText(), "N/A");
}

// ---------------------------------------------------------------------------------------
// General page

TEST_F(PageTest, OneDesktopShowsItsRowsEditable) {
  Open(Nodes({"2000"}));
  CGeneralPage* page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_NUMBER)->text(), "2000");
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_DESCRIPTION)->text(), "Room 12");
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_ALIAS)->text(), "2000");
  EXPECT_EQ(page->Control<QComboBox>(CGeneralPage::IDC_ALIAS_TYPE)->currentText(), "E.164");
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_BUILD)->text(), "5.1");
  std::string address;
  // GetAddress returns true only when the edit holds a full address; the tests with two nodes see
  // it return false.
  EXPECT_TRUE(page->Control<CXRIPEdit>(CGeneralPage::IDC_ADDRESS)->GetAddress(address));
  EXPECT_EQ(address, "10.0.0.1");
  EXPECT_FALSE(Edit(page, CGeneralPage::IDC_NUMBER)->isReadOnly());
  EXPECT_FALSE(Edit(page, CGeneralPage::IDC_DESCRIPTION)->isReadOnly());
  // An E.164 alias follows the number, not the user.
  EXPECT_TRUE(Edit(page, CGeneralPage::IDC_ALIAS)->isReadOnly());
  EXPECT_TRUE(page->LoginLinkShown());
  EXPECT_TRUE(page->BuildRowShown());
  EXPECT_EQ(page->m_nIDHelp, 23);
  EXPECT_EQ(page->Control<QLabel>(CGeneralPage::IDC_DESCRIPTION_LABEL)->text(),
            QString::fromStdString(LoadResString(1179)));
  // Filling the controls must not count as an edit, or a sheet that was merely opened would have
  // something to apply.
  EXPECT_FALSE(sheet->HasUnappliedChanges());
  // The Additional IDs link works only when the sheet has that page.
  EXPECT_FALSE(page->control(CGeneralPage::IDC_ADDITIONAL_IDS_LINK)->isEnabled());
  // Same node, but now the sheet's class list names the page the link leads to.
  Open(Nodes({"2000"}), {CGeneralPage::kClassName, "CAdditionalIDsPage"});
  EXPECT_TRUE(Page()->control(CGeneralPage::IDC_ADDITIONAL_IDS_LINK)->isEnabled());
}

TEST_F(PageTest, TypingANumberUnderE164MirrorsItAndLeavingE164EmptiesTheAlias) {
  // A gateway: its alias and alias type are the user's to choose.
  Open(Nodes({"3000"}));
  CGeneralPage* page = Page();
  QLineEdit* number = Edit(page, CGeneralPage::IDC_NUMBER);
  QLineEdit* alias = Edit(page, CGeneralPage::IDC_ALIAS);
  // The fixture gives 3000 alias type 1, which is why the alias can be typed here while that of
  // desktop 2000 is read-only.
  ASSERT_TRUE(page->control(CGeneralPage::IDC_ALIAS_TYPE)->isEnabled());
  ASSERT_FALSE(alias->isReadOnly());
  Type(number, "3050");
  EXPECT_EQ(alias->text(), "gw") << "only an E.164 alias follows the number";
  // Index 0 is E.164. The alias takes the number as typed so far, 3050, and from then on follows
  // it.
  PickType(page, 0);
  EXPECT_EQ(alias->text(), "3050");
  EXPECT_TRUE(alias->isReadOnly());
  Type(number, "3051");
  EXPECT_EQ(alias->text(), "3051");
  PickType(page, 1);
  // The mirrored number would make no sense as an alias of another type, so it is emptied and
  // handed back to the user.
  EXPECT_EQ(alias->text(), "");
  EXPECT_FALSE(alias->isReadOnly());
  // 0x45 is 0x40 + 0x4 + 0x1, three bits for the three fields touched: number, alias and type. The
  // description was left alone.
  EXPECT_EQ(page->GetDirtyMask(), 0x45u);
  // The same type again changes nothing.
  Type(alias, "gw-2");
  PickType(page, 1);
  // Only a real change of type empties the alias. A second pick of type 1 must not throw away what
  // was typed.
  EXPECT_EQ(alias->text(), "gw-2");
}

TEST_F(PageTest, ChecksShowTheirMessagesInOrder) {
  struct Case {
    const char* node;
    const char* number;       // null: untouched
    const char* description;  // null: untouched
    const char* alias;        // null: untouched
    int type;                 // -1: untouched
    std::string message;
  };
  // Most rows break one rule each. The second breaks two, number and description, to show that the
  // number's check comes first. The fifth takes the Number of 2000, and its message names that
  // node by Number and description; the alias "lab" clashes with node 2002 in the same way.
  const Case cases[] = {
      {"2001", "", nullptr, nullptr, -1, LoadResString(1018)},
      {"2001", "", "", nullptr, -1, LoadResString(1018)},  // the first check speaks
      {"2001", "20x1", nullptr, nullptr, -1, LoadResString(1557)},
      {"2001", "2001", nullptr, nullptr, -1, ""},  // its own number is not checked again
      {"2001", "2000", nullptr, nullptr, -1, FormatResString(1032, {"2000", "Room 12"})},
      {"2001", "2099", "", nullptr, -1, LoadResString(1036)},
      {"2001", nullptr, nullptr, "", -1, LoadResString(1515)},
      {"2001", nullptr, nullptr, "lab", -1, FormatResString(1184, {"Lab", "2002"})},
      {"2002", nullptr, nullptr, "9lab", -1, LoadResString(1189)},
      {"2001", nullptr, nullptr, "me@", 4, LoadResString(1567)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // A fresh sheet for each case, so no edit carries over into the next one.
    Open(Nodes({c.node}));
    CGeneralPage* page = Page();
    // Typed by keys, "20x1" would lose its x to the filter and become a valid 201, and the check
    // would not be reached.
    if (c.number) PutNumber(page, c.number);
    if (c.description) Type(Edit(page, CGeneralPage::IDC_DESCRIPTION), c.description);
    // The type goes before the alias, because a change of type empties the alias.
    if (c.type >= 0) PickType(page, c.type);
    if (c.alias) Type(Edit(page, CGeneralPage::IDC_ALIAS), c.alias);
    user.boxes.clear();
    sender.sends.clear();
    const bool applied = sheet->ApplyAll();
    // For a node's own number just the silence counts: without this rule 2001 would be found as a
    // duplicate of itself.
    if (c.message.empty()) {
      EXPECT_TRUE(user.boxes.empty());
      continue;
    }
    EXPECT_FALSE(applied);
    EXPECT_TRUE(sender.sends.empty());
    // Exactly one box: the first check that fails stops the others, and nothing is sent.
    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_EQ(user.boxes[0].text, c.message);
  }
}

TEST_F(PageTest, TheNumberEditRefusesLettersAndLongNumbers) {
  Open(Nodes({"2001"}));
  QLineEdit* number = Edit(Page(), CGeneralPage::IDC_NUMBER);
  Type(number, "20x1*#");
  // The x is dropped while the star and the hash stay, so those two are part of a valid number.
  EXPECT_EQ(number->text(), "201*#");
  Type(number, QString(40, QLatin1Char('1')));
  // 40 digits are typed and the edit stops at 32.
  EXPECT_EQ(number->text().size(), 32);
}

TEST_F(PageTest, AnInvalidAddressOfAZoneIsRefusedWithItsMessage) {
  Open(Nodes({"7"}));
  CGeneralPage* page = Page();
  auto* address = page->Control<CXRIPEdit>(CGeneralPage::IDC_ADDRESS);
  ASSERT_FALSE(address->isReadOnly()) << "a zone's address is typed";
  address->setFocus();
  address->clear();
  // One part out of four is neither an empty address nor a complete one, and the page refuses it.
  QTest::keyClicks(address, "10");
  EXPECT_FALSE(sheet->ApplyAll());
  ASSERT_EQ(user.boxes.size(), 1u);
  EXPECT_EQ(user.boxes[0].text, LoadResString(25500));
}

TEST_F(PageTest, ANumberAndDescriptionChangeGoesOutAsOneUpdateUnderTheOldKey) {
  Open(Nodes({"2000"}));
  CGeneralPage* page = Page();
  // The key of the node's row itself changes here, which is why the old Number has to travel with
  // the update.
  Type(Edit(page, CGeneralPage::IDC_NUMBER), "2050");
  Type(Edit(page, CGeneralPage::IDC_DESCRIPTION), "Room 50");
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_TRUE(user.boxes.empty());
  // The E.164 alias followed the number; an offline desktop's alias change asks 1615 (OK).
  EXPECT_EQ(prompts.asked, std::vector<unsigned>{1615});
  ASSERT_EQ(sender.sends.size(), 1u);
  EXPECT_EQ(sender.sends[0].action, DB_UPDATE);
  // One node row and one H323 row, the latter because the mirrored alias went from 2000 to 2050
  // along with the number.
  EXPECT_EQ(sender.sends[0].tables, (std::vector<std::string>{"76:1", "49:1"}));
  // Both rows are still keyed by 2000. The receiver knows the node by that key alone, so 2050
  // would not be found there.
  EXPECT_EQ(sender.sends[0].keys, (std::vector<std::string>{"2000", "2000"}));
  // Finding out whether the node is online has to be a plain look-up. A call that creates a
  // missing status would leave an entry behind merely because a question was asked.
  EXPECT_EQ(server.FindNodeStatus("2000"), nullptr) << "the question added a status";
}

TEST_F(PageTest, CaptionsFollowTheKinds) {
  // The label of the number, the title of the alias group and the help id are chosen by the kind
  // of the selected node, so each case opens another kind and compares with the string table.
  Open(Nodes({"7"}));
  CGeneralPage* page = Page();
  EXPECT_EQ(page->Control<QLabel>(CGeneralPage::IDC_NUMBER_LABEL)->text(),
            QString::fromStdString(LoadResString(1594)));
  EXPECT_EQ(page->m_nIDHelp, 125);

  Open(Nodes({"6000"}));
  page = Page();
  EXPECT_EQ(page->Control<QGroupBox>(CGeneralPage::IDC_ALIAS_GROUP)->title(),
            QString::fromStdString(LoadResString(33138)));
  // isHidden tells whether the control was hidden on purpose, so the answer does not depend on the
  // sheet being on screen.
  EXPECT_TRUE(page->control(CGeneralPage::IDC_ALIAS_TYPE)->isHidden());
  EXPECT_TRUE(page->control(CGeneralPage::IDC_ALIAS_TYPE_LABEL)->isHidden());
  EXPECT_EQ(page->m_nIDHelp, 23) << "a SIP user agent has no help of its own";

  Open(Nodes({"9001"}));
  page = Page();
  // An administrator's description has string 1178 as its label where a desktop has 1179.
  EXPECT_EQ(page->Control<QLabel>(CGeneralPage::IDC_DESCRIPTION_LABEL)->text(),
            QString::fromStdString(LoadResString(1178)));
  EXPECT_EQ(page->Control<QLabel>(CGeneralPage::IDC_NUMBER_LABEL)->text(),
            QString::fromStdString(LoadResString(1595)));
  EXPECT_EQ(page->Control<QGroupBox>(CGeneralPage::IDC_ALIAS_GROUP)->title(),
            QString::fromStdString(LoadResString(33137)));
  // The label text is still set although the whole row is folded away.
  EXPECT_FALSE(page->NumberRowShown());
  EXPECT_EQ(page->m_nIDHelp, 9);
}

TEST_F(PageTest, TemplatesAndDefaultGroupsFoldTheirRows) {
  Open(Nodes({"T1"}));
  CGeneralPage* page = Page();
  EXPECT_FALSE(page->NumberRowShown());
  EXPECT_FALSE(page->AliasGroupShown());
  EXPECT_FALSE(page->AddressRowShown());
  EXPECT_FALSE(page->BuildRowShown());
  EXPECT_FALSE(page->LoginLinkShown());
  EXPECT_TRUE(page->control(CGeneralPage::IDC_NUMBER)->isHidden());
  // The row's description is "Template", but the page shows the name of the kind the template is
  // for.
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_DESCRIPTION)->text(), "Desktop");
  EXPECT_TRUE(Edit(page, CGeneralPage::IDC_DESCRIPTION)->isReadOnly());

  // A default group is fixed by the system: its number row folds and its description cannot be
  // typed.
  Open(Nodes({"5000"}));
  page = Page();
  EXPECT_FALSE(page->NumberRowShown());
  EXPECT_TRUE(Edit(page, CGeneralPage::IDC_DESCRIPTION)->isReadOnly());

  Open(Nodes({"5001"}));
  page = Page();
  EXPECT_TRUE(page->NumberRowShown()) << "Attendant keeps its number";
  EXPECT_FALSE(page->control(CGeneralPage::IDC_NUMBER)->isHidden());
  EXPECT_TRUE(Edit(page, CGeneralPage::IDC_DESCRIPTION)->isReadOnly());
}

TEST_F(PageTest, CanApplyAsksByKindZoneAndOnlineState) {
  // Opens the node, gives it a new alias of type 1 and applies. The lists are cleared after the
  // typing, so they hold just what ApplyAll asked and sent.
  auto changeAlias = [&](const char* node, const char* alias) {
    Open(Nodes({node}));
    CGeneralPage* page = Page();
    // For 2001 and 3000 this is the type they have. 7100 has an E.164 alias, which would be
    // read-only until the type changes.
    PickType(page, 1);
    Type(Edit(page, CGeneralPage::IDC_ALIAS), alias);
    prompts.asked.clear();
    sender.sends.clear();
    return sheet->ApplyAll();
  };
  // An offline desktop: 1615; Cancel drops the change.
  prompts.answers = {IDCANCEL};
  // Cancel makes ApplyAll fail before anything is sent.
  EXPECT_FALSE(changeAlias("2001", "desk-14"));
  EXPECT_EQ(prompts.asked, std::vector<unsigned>{1615});
  EXPECT_EQ(server.FindNodeStatus("2001"), nullptr) << "the question added a status";
  EXPECT_TRUE(sender.sends.empty());
  // The collected updates are dropped as well; left there, they would go out with the next apply.
  EXPECT_EQ(sheet->GetUpdates().GetTableCount(), 0);
  // Online: nothing asked.
  CDistributionStatusMsg on;
  on.nodeNumber = "2001";
  on.stateWord = 0x40000;
  // NodeStatusAt makes the entry that FindNodeStatus did not find above. With the node now online,
  // the same kind of alias change goes through unasked.
  server.NodeStatusAt("2001").ApplyDistributionStatus(on);
  EXPECT_TRUE(changeAlias("2001", "desk-15"));
  EXPECT_TRUE(prompts.asked.empty());
  EXPECT_EQ(sender.sends.size(), 1u);
  // A gateway: 1614.
  EXPECT_TRUE(changeAlias("3000", "gw-2"));
  // No answer is scripted for this question, and ApplyAll still succeeds.
  EXPECT_EQ(prompts.asked, std::vector<unsigned>{1614});
  // A node under a zone: nothing.
  EXPECT_TRUE(changeAlias("7100", "far"));
  // 7100 is offline just like 2001 was, but its parent is a zone, which rules the question out.
  EXPECT_TRUE(prompts.asked.empty());
  // An unchanged alias: nothing.
  Open(Nodes({"3000"}));
  // Only the description changes, so the question belongs to the alias and not to every apply on a
  // gateway.
  Type(Edit(Page(), CGeneralPage::IDC_DESCRIPTION), "Gateway");
  prompts.asked.clear();
  EXPECT_TRUE(sheet->ApplyAll());
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(PageTest, AnAdministratorsRenameCopiesLoginName) {
  Open(Nodes({"9001"}));
  Type(Edit(Page(), CGeneralPage::IDC_DESCRIPTION), "chief");
  sheet->GetUpdates().RemoveAll();
  // OnOK is called directly: it puts the page's rows into the sheet's updates and leaves them
  // there to be read. ApplyAll would send them, and the recording sender is asked just for table
  // counts and keys.
  Page()->OnOK();
  const CBaseData* nodes = sheet->GetUpdates().FindTableById(kNodeBaseTableId);
  ASSERT_NE(nodes, nullptr);
  EXPECT_EQ(Column(nodes, "Description"), std::vector<std::string>{"chief"});
  // One typed value lands in two fields of the node row. If LoginName were left out, the
  // administrator would be shown under one name and log in under another.
  EXPECT_EQ(Column(nodes, "LoginName"), std::vector<std::string>{"chief"});
}

TEST_F(PageTest, RenameQuestionPutsTheWholeListUnderTheNewNameIntoTheAdditions) {
  Open(Nodes({"4000"}));
  Type(Edit(Page(), CGeneralPage::IDC_DESCRIPTION), "Front desk");
  prompts.answers = {IDYES};
  ASSERT_TRUE(sheet->ApplyAll());
  EXPECT_EQ(prompts.asked, std::vector<unsigned>{1613});
  // The additions go out before the update, as two separate messages.
  ASSERT_EQ(sender.sends.size(), 2u);
  EXPECT_EQ(sender.sends[0].action, DB_ADDNEW);
  // Node 4000 has three secondary aliases, and all three are sent although only "Reception"
  // changes: the list goes as a whole.
  EXPECT_EQ(sender.sends[0].tables, std::vector<std::string>{"94:3"});
  EXPECT_EQ(sender.sends[1].action, DB_UPDATE);

  // What went out: the node's list with the new name in place of the old.
  Open(Nodes({"4000"}));
  Type(Edit(Page(), CGeneralPage::IDC_DESCRIPTION), "Front desk");
  prompts.answers = {IDYES};
  // As nothing was applied to the server, the second round starts from the same rows and makes the
  // same list, this time left in the additions for reading.
  Page()->OnOK();
  const CBaseData* additions = sheet->GetAdditions().FindTableById(kAliases);
  ASSERT_NE(additions, nullptr);
  std::vector<std::string> aliases = Column(additions, "Alias");
  // The order of the rows is not promised. Sorted by character code, digits come before capitals
  // and capitals before small letters.
  std::sort(aliases.begin(), aliases.end());
  EXPECT_EQ(aliases, (std::vector<std::string>{"4001", "Front desk", "front"}));
  EXPECT_EQ(Column(additions, "Number"), (std::vector<std::string>{"4000", "4000", "4000"}));

  // No: the list is left alone.
  Open(Nodes({"4100"}));
  Type(Edit(Page(), CGeneralPage::IDC_DESCRIPTION), "Lobby");
  prompts.answers = {IDNO};
  sender.sends.clear();
  ASSERT_TRUE(sheet->ApplyAll());
  ASSERT_EQ(sender.sends.size(), 1u);
  // The node's own row is still sent with its new description; No concerns just the aliases.
  EXPECT_EQ(sender.sends[0].tables, std::vector<std::string>{"76:1"});
}

TEST_F(PageTest, TwoNodesShowWhatTheyShareReadOnly) {
  Open(Nodes({"2000", "2001"}));
  CGeneralPage* page = Page();
  // 2000 and 2001 differ in each field the page shows, so nothing has a common value.
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_NUMBER)->text(), "N/A");
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_DESCRIPTION)->text(), "N/A");
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_ALIAS)->text(), "N/A");
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_BUILD)->text(), "N/A");
  EXPECT_EQ(page->AliasType(), CGeneralPage::kTypeMixed);
  // The combo has no item for mixed types, so it is left without a selection.
  EXPECT_EQ(page->Control<QComboBox>(CGeneralPage::IDC_ALIAS_TYPE)->currentIndex(), -1);
  std::string address;
  // The address edit cannot show "N/A"; it holds no complete address when the nodes differ.
  EXPECT_FALSE(page->Control<CXRIPEdit>(CGeneralPage::IDC_ADDRESS)->GetAddress(address));
  for (int id : {CGeneralPage::IDC_NUMBER, CGeneralPage::IDC_DESCRIPTION, CGeneralPage::IDC_ALIAS,
                 CGeneralPage::IDC_ADDRESS})
    EXPECT_TRUE(Edit(page, id)->isReadOnly()) << id;
  // Nothing to store and nothing asked.
  EXPECT_TRUE(sheet->ApplyAll());
  EXPECT_TRUE(sender.sends.empty());
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(PageTest, SeveralNodesShowWhatTheyShareAndNAForValuesThatOnlyBeginAlike) {
  SetRowText(server, kH323, "2000", "Alias", "room1");
  SetRowText(server, kNodeBaseTableId, "2001", "BuildNumber", "5.1");
  SetRowText(server, kNodeBaseTableId, "2001", "StrIPAddress", "10.0.0.1");
  // Both orders are needed. A comparison over the length of the first value would take "room14"
  // for "room1" when 2000 comes first, but would get the other order right.
  for (const auto& numbers : {Nodes({"2000", "2001"}), Nodes({"2001", "2000"})}) {
    Open(numbers);
    CGeneralPage* page = Page();
    EXPECT_EQ(Edit(page, CGeneralPage::IDC_ALIAS)->text(), "N/A") << "room1 and room14";
    EXPECT_EQ(Edit(page, CGeneralPage::IDC_BUILD)->text(), "5.1");
    std::string address;
    EXPECT_TRUE(page->Control<CXRIPEdit>(CGeneralPage::IDC_ADDRESS)->GetAddress(address));
    EXPECT_EQ(address, "10.0.0.1");
  }
  // A build that only begins like the first one's differs.
  SetRowText(server, kNodeBaseTableId, "2001", "BuildNumber", "5.10");
  Open(Nodes({"2000", "2001"}));
  EXPECT_EQ(Edit(Page(), CGeneralPage::IDC_BUILD)->text(), "N/A");
}

// The aliases merge after the nodes' own fields: only the first row's alias starts the merge,
// and the types are still compared once the aliases differ.
TEST_F(PageTest, SeveralNodesMergeAliasAndTypeApart) {
  struct Case {
    std::vector<std::string> numbers;
    std::string alias;
    uint8_t type;
  };
  // 2002 gets the alias and type that 2000 has, so there is one pair of nodes that agree in both.
  SetRowInt(server, kH323, "2002", "AliasType", 0);
  SetRowText(server, kH323, "2002", "Alias", "2000");
  // In the first case 2000 and 7100 have aliases of their own but both type 0, so the type
  // survives. Adding 2001 with type 1 makes it mixed, although the alias was already "N/A". In the
  // last case 4000 has no H323 row, and the alias of 2000 that follows must not fill the gap.
  const Case cases[] = {
      {{"2000", "7100"}, "N/A", 0},                                 // aliases differ, types alike
      {{"2000", "7100", "2001"}, "N/A", CGeneralPage::kTypeMixed},  // a later type differs
      {{"2000", "2002"}, "2000", 0},                                // both alike
      {{"2002", "2000", "7100"}, "N/A", 0},                         // the third alias differs
      {{"4000", "2000"}, "N/A", CGeneralPage::kTypeMixed},          // the first kind has no alias
  };
  for (const Case& c : cases) {
    CNodeSelection selection;
    for (const std::string& number : c.numbers)
      selection.Add(NodeItemType(server.FindRecord(number, kNodeBaseTableId), &server), number,
                    &server);
    Open(selection);
    CGeneralPage* page = Page();
    const std::string label = c.numbers.front() + "+" + std::to_string(c.numbers.size());
    EXPECT_EQ(Edit(page, CGeneralPage::IDC_ALIAS)->text().toStdString(), c.alias) << label;
    EXPECT_EQ(page->AliasType(), c.type) << label;
    // Types 0 to 5 are also the combo's indexes; the mixed type lies outside them and leaves no
    // selection.
    EXPECT_EQ(page->Control<QComboBox>(CGeneralPage::IDC_ALIAS_TYPE)->currentIndex(),
              c.type <= 5 ? int(c.type) : -1)
        << label;
  }
}

// Once the aliases differ the merge stops looking aliases up when every alias row of the
// server holds the type merged so far. Each step changes the server's rows (in order) and
// opens the page again: the last node's type still counts whenever it could differ.
TEST_F(PageTest, TheAliasMergeStopsOnlyWhenNoLaterTypeCouldDiffer) {
  // 2000 and 7100 have type 0 in the fixture, so after this loop all H323 rows agree and the merge
  // may stop early.
  for (const char* number : {"7", "2001", "2002", "3000", "6000", "8000"})
    SetRowInt(server, kH323, number, "AliasType", 0);
  struct Step {
    const char* label;
    const char* changed;  // the H323 row whose type this step sets, or none
    int type;
    std::vector<std::string> numbers;
    std::string alias;
    uint8_t merged;
  };
  // The steps build on each other and cannot be reordered. Row 3000 gets type 1 in the fourth
  // step, still has it in the fifth, and goes back to 0 in the sixth. In the seventh only 6000
  // differs, as the last of six nodes, so a merge that stopped too soon would report 0.
  const Step steps[] = {
      {"every alias row E.164", nullptr, 0, {"2000", "7100", "2001"}, "N/A", 0},
      {"the last node's type differs",
       "2001",
       1,
       {"2000", "7100", "2001"},
       "N/A",
       CGeneralPage::kTypeMixed},
      {"a node outside the selection differs", "2001", 0, {"2000", "7100", "2001"}, "N/A", 0},
      {"outside still differs, the last too",
       "3000",
       1,
       {"2000", "7100", "2001", "3000"},
       "N/A",
       CGeneralPage::kTypeMixed},
      {"the first two alike, the last differs",
       "2002",
       0,
       {"2000", "2002", "3000"},
       "N/A",
       CGeneralPage::kTypeMixed},
      {"back to one type everywhere", "3000", 0, {"2000", "7100", "8000", "3000"}, "N/A", 0},
      {"the last of many differs",
       "6000",
       2,
       {"2000", "7100", "2001", "2002", "8000", "6000"},
       "N/A",
       CGeneralPage::kTypeMixed},
  };
  // 2000 and 2002 now share alias and type, so in the fifth step the merge finds no difference at
  // all until it reaches 3000.
  SetRowText(server, kH323, "2002", "Alias", "2000");
  for (const Step& step : steps) {
    // Written to the server between two opens, so an answer about the types of all rows that was
    // kept from the last open would be out of date.
    if (step.changed) SetRowInt(server, kH323, step.changed, "AliasType", step.type);
    CNodeSelection selection;
    for (const std::string& number : step.numbers)
      selection.Add(NodeItemType(server.FindRecord(number, kNodeBaseTableId), &server), number,
                    &server);
    Open(selection);
    CGeneralPage* page = Page();
    EXPECT_EQ(Edit(page, CGeneralPage::IDC_ALIAS)->text().toStdString(), step.alias) << step.label;
    EXPECT_EQ(page->AliasType(), step.merged) << step.label;
  }
}

// While a sheet opens its selection's rows are looked up once and shared by every test and
// fill that asks; a write to the node table in between (rows may move) makes them looked up
// again, and nothing is kept once the open ends.
TEST_F(PageTest, SelectionRowsAreSharedWithinAnOpenUntilTheNodeTableChanges) {
  const CNodeSelection selection = Nodes({"2000", "7100", "2001"});
  // Looks the rows up anew each time and serves as the reference for what the shared look-up
  // returns.
  auto fresh = [&](const CNodeSelection& s) {
    std::vector<const uint8_t*> rows;
    server.GetNodesByNumbers(s.Keys(), rows);
    return rows;
  };
  EXPECT_EQ(OpenSelectionRows(selection, &server), nullptr) << "outside an open";
  {
    // The shared rows live as long as this object; the closing brace ends the open.
    const CSelectionRowsScope open;
    const std::vector<const uint8_t*>* first = OpenSelectionRows(selection, &server);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, fresh(selection));
    const CNodeSelection copy(selection);
    // The row pointers are copied out, since a further call may refill the list that first points
    // to.
    const std::vector<const uint8_t*> kept = *first;
    EXPECT_EQ(*OpenSelectionRows(copy, &server), kept) << "a copy shares the look-up";

    struct Write {
      const char* label;
      std::function<void()> apply;
    };
    // Each entry changes the table in another way: in place, by growing, by moving rows without
    // changing a value, and by removing one. In all four a row pointer taken before may no longer
    // be the right one.
    const Write writes[] = {
        {"a field", [&] { SetRowText(server, kNodeBaseTableId, "7100", "Description", "Moved"); }},
        {"a new row",
         [&] {
           CBaseData* nodes = server.GetTable(kNodeBaseTableId);
           // A whole record of zeros, with the Number written at its start.
           std::vector<uint8_t> row(nodes->GetRecordLength(), 0);
           // Four digits and the terminating zero make 5 bytes.
           std::memcpy(row.data(), "2999", 5);
           nodes->AddRecord(row.data());
           // The keys are built again after the row is added, so that look-ups by Number stay
           // right.
           nodes->BuildKeys(true);
         }},
        // Rows read where the loaded message holds them, joined with the row added since
        // into one buffer by a read that wants the table's rows in one piece.
        {"rows packed by a read",
         [&] { (void)server.GetTable(kNodeBaseTableId)->GetRecordBuffer(); }},
        {"a selected node's row deleted",
         [&] {
           // The row is found by its address, because DeleteRecord wants an index and FindRecord
           // gives a pointer.
           CBaseData* nodes = server.GetTable(kNodeBaseTableId);
           const uint8_t* row = server.FindRecord("7100", kNodeBaseTableId);
           for (int r = 0; r < nodes->GetRecordCount(); ++r)
             if (nodes->GetRecord(r) == row) ASSERT_TRUE(nodes->DeleteRecord(r));
         }},
    };
    for (const Write& write : writes) {
      const uint64_t before = server.GetTable(kNodeBaseTableId)->GetContentStamp();
      write.apply();
      // The content stamp is how a change is noticed. A write that left it alone would let the old
      // pointers be used again.
      EXPECT_NE(server.GetTable(kNodeBaseTableId)->GetContentStamp(), before) << write.label;
      EXPECT_EQ(*OpenSelectionRows(selection, &server), fresh(selection)) << write.label;
    }
    // Three names were asked for, but the row of 7100 is deleted. A missing node is left out and
    // not returned as null.
    EXPECT_EQ(OpenSelectionRows(selection, &server)->size(), 2u);
    const CNodeSelection other = Nodes({"2002", "2000"});
    // Another selection within the same open must get its own rows, and going back to the first
    // must not return those of the second.
    EXPECT_EQ(*OpenSelectionRows(other, &server), fresh(other)) << "other names";
    EXPECT_EQ(*OpenSelectionRows(selection, &server), fresh(selection)) << "back again";
  }
  EXPECT_EQ(OpenSelectionRows(selection, &server), nullptr) << "after the open";
}

// The parents' test the LDAP and Additional IDs pages share answers as the selection rule
// does, outside an open and inside one (asked again, and after a node moved to another
// parent); in each case the last node decides.
TEST(SelectionParents, AnswerAsTheSelectionRuleDoes) {
  docfixture::CServerFixture f;
  f.Admin("9001", 3)
      .Node({.number = "9001", .description = "admin", .mask = 0x1})
      .Node({.number = "8000", .description = "Accord", .mask = 0x800000000ull})
      .Node({.number = "8001", .description = "Room", .parent = "8000"})
      .Node({.number = "7", .description = "Zone A", .mask = 0x4})
      .Node({.number = "7100", .description = "Far desk", .parent = "7"})
      .Node({.number = "7200", .description = "Farther", .parent = "7"})
      .Node({.number = "2000", .description = "Desk"});
  CKernelData server;
  ASSERT_TRUE(f.Load(server, "9001"));
  // All bits are allowed but one: 0xfffffff7 lacks bit 3 of the high half, which is bit 35 of the
  // whole mask, the 0x800000000 that node 8000 has. Its children are therefore refused.
  constexpr uint32_t kLow = 0xffffffffu, kHigh = 0xfffffff7u;
  auto select = [&](std::initializer_list<const char*> numbers) {
    CNodeSelection selection;
    for (const char* number : numbers)
      selection.Add(NodeItemType(server.FindRecord(number, kNodeBaseTableId), &server), number,
                    &server);
    return selection;
  };
  struct Case {
    const char* label;
    CNodeSelection selection;
    bool allowed;
  };
  // The refused node stands last in the third case, so a test that looked just at the first nodes
  // would pass it. An empty selection is refused as well.
  const Case cases[] = {
      {"no parents", select({"2000", "9001"}), true},
      {"under a zone", select({"2000", "7100", "7200"}), true},
      {"the last under an Accord MCU", select({"2000", "7100", "8001"}), false},
      {"only under an Accord MCU", select({"8001"}), false},
      {"none", CNodeSelection(), false},
  };
  auto rule = [&](const CNodeSelection& s) {
    // Everything but the parent masks is left neutral, so this answer depends on the parents
    // alone.
    return CanApplyToSelection(s, 0, 0, false, false, 0, true, kLow, kHigh);
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rule(c.selection), c.allowed) << c.label;
    EXPECT_EQ(SelectionParentsAllow(c.selection, kLow, kHigh), c.allowed) << c.label;
    // Ends with each turn of the loop, so no case sees rows looked up for another. The second call
    // inside it gets a copy of the selection and may use the shared rows.
    const CSelectionRowsScope open;
    EXPECT_EQ(SelectionParentsAllow(c.selection, kLow, kHigh), c.allowed) << c.label;
    EXPECT_EQ(SelectionParentsAllow(CNodeSelection(c.selection), kLow, kHigh), c.allowed)
        << c.label << ", asked again";
  }
  // The room moves into the zone while a sheet opens.
  const CSelectionRowsScope open;
  const CNodeSelection last = select({"2000", "7100", "8001"});
  // Refused because of 8001. This call also fills the rows shared by the open, which the move
  // below then makes out of date.
  EXPECT_FALSE(SelectionParentsAllow(last, kLow, kHigh));
  // A node names its parent by UniqueID and not by Number, so the zone's id is read first.
  const int64_t zone = CKernelData::RowInt(server.GetTable(kNodeBaseTableId),
                                           server.FindRecord("7", kNodeBaseTableId), "UniqueID");
  SetRowInt(server, kNodeBaseTableId, "8001", "ParentUniqueID", zone);
  EXPECT_TRUE(rule(last));
  // A test that went on using the old look-up would still see the room under 8000 and refuse.
  EXPECT_TRUE(SelectionParentsAllow(last, kLow, kHigh));
}

TEST_F(PageTest, ADatabaseMessageAboutOtherNodesLeavesThePage) {
  Open(Nodes({"2000"}));
  CGeneralPage* page = Page();
  // An edit that has not been applied; the two messages below differ in whether it survives.
  Type(Edit(page, CGeneralPage::IDC_DESCRIPTION), "typing");
  auto deliver = [&](std::vector<kdtest::Node> nodes) {
    CDatabaseMsg msg;
    kdtest::NodeTable(msg, nodes);
    std::vector<uint8_t> bytes = kdtest::Wire(msg, DB_UPDATE);
    ASSERT_TRUE(server.ParseDatabaseMessage(bytes.data(), bytes.size()));
    // The order matters: the first hint comes while the message is parsed but the rows are still
    // the old ones, the second once they are merged. Pages can compare the two and tell whether
    // their own nodes were touched.
    sheet->OnDocumentUpdate(HINT_DB_BEFORE, &server);
    ASSERT_TRUE(server.ApplyLastMessage());
    sheet->OnDocumentUpdate(HINT_DB_AFTER, &server);
  };
  deliver({{.number = "2001", .description = "Room 15", .mask = 0x200}});
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_DESCRIPTION)->text(), "typing");
  deliver({{.number = "2000", .description = "Room 13", .mask = 0x200}});
  // The server's value wins over the typed one, and the dirty mask is cleared with it, so the lost
  // edit is not applied later.
  EXPECT_EQ(Edit(page, CGeneralPage::IDC_DESCRIPTION)->text(), "Room 13");
  EXPECT_EQ(page->GetDirtyMask(), 0u);
}

TEST_F(PageTest, ScreenshotsOfOneDesktopAndOfTwoNodes) {
  const QString dir = QStringLiteral(SCREENSHOT_DIR);
  QDir().mkpath(dir);
  Open(Nodes({"2000"}), {CGeneralPage::kClassName, "CAdditionalIDsPage"});
  ASSERT_NE(Page(), nullptr);
  // Lets pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  const QString one = dir + QStringLiteral("/general_page_desktop.png");
  // save returns false when the file cannot be written, so a missing folder fails the test here.
  ASSERT_TRUE(sheet->grab().save(one));
  std::printf("%s\n", qPrintable(one));

  Open(Nodes({"2000", "2001"}), {CGeneralPage::kClassName, "CAdditionalIDsPage"});
  // Makes sure that the second picture shows the mixed state.
  ASSERT_EQ(Edit(Page(), CGeneralPage::IDC_NUMBER)->text(), "N/A");
  QCoreApplication::processEvents();
  const QString two = dir + QStringLiteral("/general_page_two_nodes.png");
  ASSERT_TRUE(sheet->grab().save(two));
  std::printf("%s\n", qPrintable(two));
}

// ---------------------------------------------------------------------------------------
// Status page

TEST_F(PageTest, StatusShowsNeverForNoTimeAndNAForTimesThatDiffer) {
  const char* previous = std::setlocale(LC_TIME, nullptr);
  // A null argument just asks for the locale. The text returned may be overwritten by the next
  // setlocale call, so it is copied before the locale changes.
  const std::string saved = previous ? previous : "C";
  // Fixes how %x and %X look, so page and test format the time alike: in UTC, 86400 gives 01/02/70
  // 00:00:00.
  std::setlocale(LC_TIME, "C");
  SetRowInt(server, kNodeBaseTableId, "2000", "LastConnectTime", 86400);
  SetRowInt(server, kNodeBaseTableId, "2001", "LastConnectTime", 86400);
  // Both logon times are 86400 and can be shown. The logoff times differ, 25 hours against 48
  // hours after the epoch, and cannot.
  SetRowInt(server, kNodeBaseTableId, "2000", "LastDisconnectTime", 90000);
  SetRowInt(server, kNodeBaseTableId, "2001", "LastDisconnectTime", 172800);
  // A negative time counts as no time at all and must not be shown as a date before 1970.
  SetRowInt(server, kNodeBaseTableId, "2002", "LastConnectTime", -5);

  Open(Nodes({"2000", "2001"}), {CStatusPage::kClassName});
  auto* page = Page<CStatusPage>(CStatusPage::kClassName);
  ASSERT_NE(page, nullptr);
  std::tm local{};
  const std::time_t day = 86400;
  // The expected text is made in the machine's own time zone, as the page does it, so the test
  // holds in any zone.
  localtime_r(&day, &local);
  char expected[64];
  std::strftime(expected, sizeof expected, "%x %X", &local);
  EXPECT_EQ(Edit(page, CStatusPage::IDC_LAST_LOGON)->text().toStdString(), expected);
  EXPECT_EQ(Edit(page, CStatusPage::IDC_LAST_LOGOFF)->text(), "N/A");
  EXPECT_EQ(page->m_nIDHelp, 137);

  Open(Nodes({"2002"}), {CStatusPage::kClassName});
  page = Page<CStatusPage>(CStatusPage::kClassName);
  EXPECT_EQ(Edit(page, CStatusPage::IDC_LAST_LOGON)->text().toStdString(), LoadResString(2059));
  // The logoff time of 2002 was not set by this test, and it reads the same as the negative logon
  // time.
  EXPECT_EQ(Edit(page, CStatusPage::IDC_LAST_LOGOFF)->text().toStdString(), LoadResString(2059));
  // The locale belongs to the whole process, so later tests would otherwise run with the changed
  // one.
  std::setlocale(LC_TIME, saved.c_str());
}

TEST_F(PageTest, StatusIsNotOfferedForTemplatesOrNodesInAZone) {
  CStatusPage page;
  EXPECT_TRUE(page.IsApplicable(Nodes({"2000", "2001"})));
  // One template among the nodes is enough to refuse the page.
  EXPECT_FALSE(page.IsApplicable(Nodes({"2000", "T1"})));
  EXPECT_FALSE(page.IsApplicable(Nodes({"7100"})));
  EXPECT_FALSE(page.IsApplicable(Nodes({"2000", "7200"}))) << "a zone two levels up counts";
  // The page set offers it to a new node's sheet too: the sheet's page refuses it there.
  CDatabaseMsg newRows;
  CMultiPropertySheet wizard(nullptr);
  // The rows given here are what mark the sheet as one for new items. The nodes asked about below
  // are the same kind as those accepted above, so the refusal comes from the sheet alone.
  wizard.SetNewItems(&newRows);
  page.m_sheet = &wizard;
  EXPECT_FALSE(page.IsApplicable(Nodes({"2000"})));
  // The wizard is destroyed before the page, so the pointer is taken back first.
  page.m_sheet = nullptr;
}

// The page set asks the Status and Product Info tests without making a page, and offers each
// page exactly when a page made for the selection takes it.
TEST_F(PageTest, PageSetAsksThePageTestsWithoutMakingPages) {
  // Static, so the factories below can count without capturing a local variable. It is set to 0
  // again for a repeated run in the same process.
  static int made = 0;
  made = 0;
  const char* const classes[] = {CStatusPage::kClassName, CH323Page::kClassName};
  // Only the factory is replaced. Rule and test are read back from the registry and passed on, so
  // the builder decides as it would in the program.
  for (const char* name : classes)
    CPageClassRegistry::Register(
        name,
        [name]() -> CItemPropertyPage* {
          ++made;
          if (std::strcmp(name, CStatusPage::kClassName) == 0) return new CStatusPage;
          return new CH323Page;
        },
        CPageClassRegistry::RuleOf(name), CPageClassRegistry::TestOf(name));
  // Index 6 has its zone node in last place behind four others, and index 7 is a long selection
  // without one. The results below are taken by these two indexes.
  const std::vector<CNodeSelection> cases = {
      Nodes({"2000", "2001"}),
      Nodes({"2000", "T1"}),
      Nodes({"T1"}),
      Nodes({"7100"}),
      Nodes({"6000"}),
      Nodes({"8000"}),
      // Past the first few nodes the zone test takes another path.
      Nodes({"2000", "2001", "2000", "2001", "7200"}),
      Nodes({"2000", "2001", "2002", "3000", "2000", "2001"}),
  };
  auto holds = [](const CPageSet& set, const char* name) {
    for (const CategoryPages& entry : set.categories)
      for (const std::string& pageClass : entry.pageClasses)
        if (pageClass == name) return true;
    return false;
  };
  // Per case and class: listed for the kinds at all, and offered.
  std::vector<std::vector<bool>> listed, offered;
  // Built twice: first with a test that accepts anything, which leaves the choice by kind alone,
  // then with the registered tests. The difference between the two is what the page tests refuse.
  for (const CNodeSelection& selection : cases) {
    const CPageSet all =
        BuildPageSet(selection, [](const std::string&, const CNodeSelection&) { return true; });
    const CPageSet set = BuildPageSet(selection);
    listed.push_back({holds(all, classes[0]), holds(all, classes[1])});
    offered.push_back({holds(set, classes[0]), holds(set, classes[1])});
  }
  // Checked before any page is made by the test itself.
  EXPECT_EQ(made, 0) << "the builder made pages to ask them";
  // Puts the plain factories back, since the counting ones would stay in the registry for later
  // tests.
  RegisterEndpointPages();
  for (size_t c = 0; c < cases.size(); ++c) {
    CStatusPage status;
    CH323Page product;
    // A page is expected just where the kinds list it and a real page object, asked directly,
    // accepts the selection. The static test and the page's method must not drift apart.
    EXPECT_EQ(offered[c][0], listed[c][0] && status.IsApplicable(cases[c])) << "Status, " << c;
    EXPECT_EQ(offered[c][1], listed[c][1] && product.IsApplicable(cases[c])) << "Product, " << c;
  }
  // Repeated numbers are kept as entries of their own, so the selection has five nodes and is long
  // enough for the other path. Were they merged, the checks below would prove nothing about it.
  ASSERT_EQ(cases[6].GetCount(), 5);
  EXPECT_TRUE(listed[6][0]);
  EXPECT_FALSE(offered[6][0]) << "a node under a zone among many";
  EXPECT_TRUE(offered[7][0]);
}

// ---------------------------------------------------------------------------------------
// Product Info page

TEST_F(PageTest, ProductInfoShowsNAForDifferingVendorsAndKeepsThemUnlessEdited) {
  // The vendors differ, the products agree and the protocol versions differ, so a single page
  // shows both outcomes of the merge.
  SetRowText(server, kH323, "2000", "VendorID", "Acme");
  SetRowText(server, kH323, "2001", "VendorID", "Zenith");
  SetRowText(server, kH323, "2000", "ProductID", "Desk");
  SetRowText(server, kH323, "2001", "ProductID", "Desk");
  SetRowInt(server, kH323, "2000", "H225ProtocolVersion", 4);
  SetRowInt(server, kH323, "2001", "H225ProtocolVersion", 2);
  Open(Nodes({"2000", "2001"}), {CH323Page::kClassName});
  auto* page = Page<CH323Page>(CH323Page::kClassName);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Edit(page, CH323Page::IDC_VENDOR)->text(), "N/A");
  EXPECT_EQ(Edit(page, CH323Page::IDC_PRODUCT)->text(), "Desk");
  EXPECT_EQ(Edit(page, CH323Page::IDC_H225)->text(), "N/A");
  EXPECT_TRUE(Edit(page, CH323Page::IDC_VENDOR)->isReadOnly()) << "registered endpoints report ids";
  EXPECT_FALSE(Edit(page, CH323Page::IDC_LOCATION)->isReadOnly());
  // The one field edited here is kept in the node table, not in the H323 table.
  Type(Edit(page, CH323Page::IDC_LOCATION), "Floor 2");
  ASSERT_TRUE(sheet->ApplyAll());
  ASSERT_EQ(sender.sends.size(), 1u);
  // Two node rows and no table 49. Had the untouched vendor edit been written, both nodes would
  // have got "N/A" as their vendor.
  EXPECT_EQ(sender.sends[0].tables, (std::vector<std::string>{"76:2"}))
      << "the vendors stay as they are";
}

TEST_F(PageTest, ProductInfoIdsAreTypedForPermanentDevicesWithinTheH225Range) {
  Open(Nodes({"8000"}), {CH323Page::kClassName});
  auto* page = Page<CH323Page>(CH323Page::kClassName);
  // Node 8000 is a permanent device and does not report its ids, so they are typed by hand.
  EXPECT_FALSE(Edit(page, CH323Page::IDC_VENDOR)->isReadOnly());
  Type(Edit(page, CH323Page::IDC_VENDOR), "Hand made");
  // Two values outside the accepted range, one at each end. Each is refused with one box, and the
  // typed vendor stays for the next try.
  for (const char* bad : {"0", "5"}) {
    Type(Edit(page, CH323Page::IDC_H225), bad);
    user.boxes.clear();
    EXPECT_FALSE(sheet->ApplyAll()) << bad;
    EXPECT_EQ(user.boxes.size(), 1u);
  }
  Type(Edit(page, CH323Page::IDC_H225), "3");
  sender.sends.clear();
  // Clears what the refused tries may have collected, so the rows read below come from the last
  // OnOK.
  sheet->GetUpdates().RemoveAll();
  // Moves the texts of the edits into the page's fields, from which OnOK writes the row. ApplyAll
  // is not used because it would send the rows away.
  page->UpdateData(true);
  page->OnOK();
  const CBaseData* h323 = sheet->GetUpdates().FindTableById(kH323);
  ASSERT_NE(h323, nullptr);
  ASSERT_EQ(h323->GetRecordCount(), 1);
  EXPECT_EQ(CKernelData::RowText(h323, h323->GetRecord(0), "VendorID"), "Hand made");
  EXPECT_EQ(CKernelData::RowInt(h323, h323->GetRecord(0), "H225ProtocolVersion"), 3);
}

TEST_F(PageTest, ProductInfoOfAZoneAndOfASipNodeHidesTheirRows) {
  Open(Nodes({"7"}), {CH323Page::kClassName});
  auto* page = Page<CH323Page>(CH323Page::kClassName);
  // A zone and a SIP node fold opposite rows: the zone keeps the H.225 row and loses the ids, the
  // SIP node the other way round.
  EXPECT_FALSE(page->IdentifierRowsShown());
  EXPECT_TRUE(page->H225RowShown());
  Open(Nodes({"6000"}), {CH323Page::kClassName});
  page = Page<CH323Page>(CH323Page::kClassName);
  EXPECT_TRUE(page->IdentifierRowsShown());
  EXPECT_FALSE(page->H225RowShown());
  // A node without an H323 row contributes nothing and receives nothing.
  Open(Nodes({"4000"}), {CH323Page::kClassName});
  page = Page<CH323Page>(CH323Page::kClassName);
  // The location is stored in the node row, which 4000 has, yet it is read-only: the whole page
  // depends on an H323 row being there.
  EXPECT_TRUE(Edit(page, CH323Page::IDC_LOCATION)->isReadOnly());
}

}  // namespace
