// The table model over a server table, checked by Qt's model tester: rows and the append row,
// texts and cell-style roles, row styles from the shared layout, the edit session's signals,
// and a reload that follows the table and the administrator's level.
#include "CGXSharedBrowseParam.h"
#include "CRecordTableModel.h"
#include "ConsoleStrings.h"
#include "FakeUserInteraction.h"
#include "GridCellControls.h"
#include "GridLayoutResources.h"
#include "RecordFields.h"
#include "TableViewColumns.h"

#include "data/CBaseData.h"
#include "data/CDatabaseMsg.h"
#include "tables/ServerTableFactory.h"

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Drives the table model over a server table held in memory, with the connection replaced by a
// function that notes each action and gives a prepared answer. A test first creates and fills the
// table, then calls Make, which joins the model to its columns, a compiled-in layout and Qt's
// model tester. The model asks for the table, the read-only state and the answer when it needs
// them, so a test can change them in between; a change of level takes effect with Reload.
class RecordTableModel : public ::testing::Test {
 protected:
  void SetUp() override { RegisterConsoleStrings(); }

  std::unique_ptr<CRecordTableModel> Make(std::unique_ptr<ITableColumns> columns, int layoutId) {
    CTableBrowser::Host host;
    host.table = [this] { return table.get(); };
    host.readOnly = [this] { return readOnly; };
    // The action is noted even when it is refused. An empty answer means success; any other text
    // is handed back as the error.
    host.send = [this](CDatabaseMsg&, int16_t action, unsigned, std::string* error) {
      actions.push_back(action);
      if (!answer.empty() && error) *error = answer;
      return answer.empty();
    };
    auto model = std::make_unique<CRecordTableModel>(std::move(columns), host);
    param = std::make_unique<CGXSharedBrowseParam>(1);
    EXPECT_TRUE(LoadGridLayoutResource(layoutId, param->Layout()));
    // The model gets a plain pointer and the fixture keeps the ownership. A second Make would
    // replace the layout under a model still in use.
    model->SetLayout(param.get());
    // In fatal mode the first inconsistent index, count or signal ends the test program, so each
    // test also checks the model's bookkeeping without saying so.
    tester = std::make_unique<QAbstractItemModelTester>(
        model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    return model;
  }

  void AddLogin(uint64_t mask, const char* name, int state) {
    // All bytes start at zero, so the fields not set below are defined as well.
    std::vector<uint8_t> r(table->GetRecordLength(), 0);
    RecordFields::SetInt(*table, r.data(), "NodeTypeMask", int64_t(mask));
    RecordFields::SetText(*table, r.data(), "LoginName", name);
    RecordFields::SetText(*table, r.data(), "StrMACAddress", name);
    RecordFields::SetInt(*table, r.data(), "Status", state);
    table->AddRecord(r.data());
  }

  zlmtest::FakeUserInteraction user;
  std::unique_ptr<CBaseData> table;
  std::unique_ptr<CGXSharedBrowseParam> param;
  std::unique_ptr<QAbstractItemModelTester> tester;
  bool readOnly = false;
  std::string answer;
  std::vector<int16_t> actions;
};

TEST_F(RecordTableModel, LoginRowsTakeTheirStatesStyleFromTheLayout) {
  table = CreateServerTable(71);
  // The two rows differ in name and state; the state, 1 or 4, decides which named style of the
  // layout colours the row.
  AddLogin(0x200, "a", 1);
  AddLogin(0x200, "b", 4);
  auto model = Make(std::make_unique<CLoginStatusColumns>(), 101);
  ASSERT_EQ(model->rowCount(), 2);
  ASSERT_EQ(model->columnCount(), 5);
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Login Category");
  EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "Login Status");
  const GridStyle granted = *param->Layout().FindStyle("Permission Granted");
  const GridStyle refused = *param->Layout().FindStyle("PSW (Not Authorized)");
  const QColor back0 = model->data(model->index(0, 2), Qt::BackgroundRole).value<QBrush>().color();
  const QColor back1 = model->data(model->index(1, 2), Qt::BackgroundRole).value<QBrush>().color();
  // QColor puts the opacity into the top byte, which the layout's colours do not have, so it is
  // masked off.
  EXPECT_EQ(back0.rgb() & 0xFFFFFF, granted.backColor);
  EXPECT_EQ(back1.rgb() & 0xFFFFFF, refused.backColor);
  EXPECT_TRUE(model->data(model->index(1, 0), Qt::FontRole).value<QFont>().bold());
  EXPECT_EQ(model->data(model->index(0, 4), kGridControlRole).toInt(), kCellDropDownList);
  EXPECT_EQ(
      model->data(model->index(1, 4), kCellChoiceListRole).toStringList(),
      (QStringList{"Login Permission Granted", "UNAUTHORIZED Login attempt with WRONG Password"}));
  // A user's colour change in the shared layout shows at once.
  param->Layout().FindStyle("Permission Granted")->backColor = 0x010203;
  // There is no Reload in between: the style is looked up each time a cell is asked for.
  EXPECT_EQ(
      model->data(model->index(0, 1), Qt::BackgroundRole).value<QBrush>().color().rgb() & 0xFFFFFF,
      0x010203u);
}

TEST_F(RecordTableModel, EditSessionSignalsAndFlush) {
  table = CreateServerTable(73);
  std::vector<uint8_t> r(table->GetRecordLength(), 0);
  RecordFields::SetText(*table, r.data(), "IPAddress", "10.0.0.1");
  RecordFields::SetText(*table, r.data(), "Name", "Main");
  RecordFields::SetInt(*table, r.data(), "Active", 1);
  table->AddRecord(r.data());
  auto model = Make(std::make_unique<CMitelPBXColumns>(), 104);
  // Counts from here on: one signal when an edit session begins and one when it ends.
  QSignalSpy editing(model.get(), &CRecordTableModel::EditStateChanged);
  ASSERT_EQ(model->rowCount(), 2);  // the append row
  EXPECT_EQ(model->headerData(1, Qt::Vertical).toString(), "*");
  // The append row shows its preset value before anything has been entered.
  EXPECT_EQ(model->data(model->index(1, 4)).toString(), "8000");
  // The check box column.
  const QModelIndex use = model->index(0, 2);
  EXPECT_TRUE(model->flags(use) & Qt::ItemIsUserCheckable);
  EXPECT_EQ(model->data(use, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  EXPECT_EQ(model->data(model->index(0, 4), kGridMaximumRole).toInt(), 32767);
  EXPECT_EQ(model->data(model->index(0, 3), kGridAllowedCharsRole).toString(), "0123456789*#");
  // The first change of a cell opens the session for its row.
  ASSERT_TRUE(model->setData(use, Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_EQ(editing.count(), 1);
  EXPECT_TRUE(model->IsEditing());
  // Other rows wait until this one is stored.
  EXPECT_FALSE(model->flags(model->index(1, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model->setData(model->index(1, 0), "x"));
  answer = "refused";
  QString error;
  // A refused store keeps the session and the entered data, so it can be tried again. No signal is
  // sent, as the state has not changed.
  EXPECT_FALSE(model->FlushRecord(error));
  EXPECT_EQ(error, "refused");
  EXPECT_TRUE(model->IsEditing());
  answer.clear();
  EXPECT_TRUE(model->FlushRecord(error));
  EXPECT_FALSE(model->IsEditing());
  // One signal for the start and one for the successful store.
  EXPECT_EQ(editing.count(), 2);
  // Two entries for one edit, since the refused attempt was sent as well.
  EXPECT_EQ(actions, (std::vector<int16_t>{DB_UPDATE, DB_UPDATE}));
  // The level drops: read-only, no append row, drop-downs plain.
  ASSERT_TRUE(model->setData(model->index(0, 0), "edit"));
  readOnly = true;
  model->Reload();
  EXPECT_FALSE(model->IsEditing());
  EXPECT_EQ(model->rowCount(), 1);
  EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
  // The third signal is the start of that edit, the fourth its end by Reload.
  EXPECT_EQ(editing.count(), 4);
}

TEST_F(RecordTableModel, HiddenRecordsAreLeftOutOfTheRows) {
  table = CreateServerTable(68);
  for (int type : {0, 1, 0, 8}) {
    std::vector<uint8_t> r(table->GetRecordLength(), 0);
    RecordFields::SetInt(*table, r.data(), "ServerType", type);
    // The count before adding gives the records the IDs 0 to 3, so they stay distinct even where
    // the type repeats.
    RecordFields::SetInt(*table, r.data(), "ServerID", table->GetRecordCount());
    table->AddRecord(r.data());
  }
  auto model = Make(std::make_unique<CLDAPServersColumns>(), 201);
  EXPECT_EQ(model->rowCount(), 2);
  // Two of the four records are left out, so row and record numbers drift apart, and a row has to
  // be translated before its record is used.
  EXPECT_EQ(model->Browser().RecordOfRow(1), 3);
  EXPECT_EQ(model->data(model->index(0, 0)).toString(), "Exchange");
  // The cell asks for a password control, so the view knows not to treat it as plain text.
  EXPECT_EQ(model->data(model->index(0, 8), kGridControlRole).toInt(), kCellPassword);
}

}  // namespace
