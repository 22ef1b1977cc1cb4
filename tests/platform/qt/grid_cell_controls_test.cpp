/*
 * Runs grid cell editors through their whole cycle: a cell with its attributes goes into the
 * model, an editor is created and loaded from it, the text is changed by steps, keys, paste or
 * setText, and the result is stored back or refused. Checks happen at two points, while typing or
 * pasting, where a refusal beeps, and again when storing, where a refusal returns false and leaves
 * the model as it was. The last test needs no editor: it shows a real table view and moves and
 * clicks the mouse over its cells.
 */
#include "CGXFilterSpinControl.h"
#include "CXRIPEdit.h"
#include "FakeUserInteraction.h"
#include "GridCellControls.h"
#include "PasteFromMenu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class GridCells : public ::testing::Test {
 protected:
  // One cell of the given control with its user attributes.
  QModelIndex Cell(int control, const QVariant& value,
                   std::initializer_list<std::pair<int, QVariant>> attributes = {}) {
    // appendRow hands the item to the model, which deletes it. Rows are added at the end, so
    // indexes returned by earlier calls stay valid within a test.
    auto* item = new QStandardItem;
    item->setData(value, Qt::EditRole);
    item->setData(control, kGridControlRole);
    // An attribute given as an invalid QVariant reads back just like one that was not set, which
    // the address cases use for their {} entries.
    for (const auto& [role, attribute] : attributes) item->setData(attribute, role);
    model.appendRow(item);
    return item->index();
  }
  std::unique_ptr<QWidget> Editor(const QModelIndex& index) {
    std::unique_ptr<QWidget> editor(CreateGridCellEditor(&parent, index));
    // An unregistered control yields no widget, so loading is skipped and the null goes back to
    // the caller. The widget has a Qt parent too, but the unique_ptr deletes it first and Qt then
    // takes it off the parent's child list.
    if (editor) SetGridCellEditorData(editor.get(), index);
    return editor;
  }

  // Belongs to the fixture, which is built anew for each test, so the beep counts below cover one
  // test alone.
  zlmtest::FakeUserInteraction user;
  QStandardItemModel model;
  QWidget parent;
};

TEST_F(GridCells, OnlyTheRegisteredIdsGetAnEditor) {
  EXPECT_EQ(Editor(Cell(0, "x")), nullptr);
  EXPECT_EQ(Editor(Cell(25504, "x")), nullptr);
  for (int id : {kGridControlIPMask, kGridControlFilterEdit, kGridControlFilterSpin})
    EXPECT_NE(Editor(Cell(id, "")), nullptr) << id;
}

// With minimum 0 and step 5 the permitted values are 0, 5, 10 and so on, counted from the minimum.
TEST_F(GridCells, SpinStepsFromTheMinimumAndRefusesValuesBetweenSteps) {
  const QModelIndex cell =
      Cell(kGridControlFilterSpin, 0,
           {{kGridStepSizeRole, 5}, {kGridMinimumRole, 0}, {kGridAllowedCharsRole, "0123456789"}});
  auto editor = Editor(cell);
  auto* spin = qobject_cast<CGXFilterSpinControl*>(editor.get());
  ASSERT_NE(spin, nullptr);
  std::vector<QString> seen;
  for (int i = 0; i < 3; ++i) {
    spin->stepUp();
    seen.push_back(spin->text());
  }
  EXPECT_EQ(seen, (std::vector<QString>{"5", "10", "15"}));
  spin->stepDown();
  EXPECT_EQ(spin->text(), QStringLiteral("10"));

  // SetValue takes 7 although it lies between 5 and 10. The step is checked when the cell is
  // stored, so the refusal comes from SetGridCellModelData and the model keeps 0.
  ASSERT_TRUE(spin->SetValue("7"));
  EXPECT_FALSE(SetGridCellModelData(spin, &model, cell));
  EXPECT_EQ(model.data(cell, Qt::EditRole), QVariant(0));
  spin->SetValue("15");
  EXPECT_TRUE(SetGridCellModelData(spin, &model, cell));
  EXPECT_EQ(model.data(cell, Qt::EditRole), QVariant(15));  // a number stays a number

  // The down button stops at the minimum; letters never land.
  spin->SetValue("0");
  spin->stepDown();
  EXPECT_EQ(spin->text(), QStringLiteral("0"));
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_A);
  EXPECT_EQ(spin->text(), QStringLiteral("0"));
  // The single beep belongs to the letter key. Neither the refused store of 7 nor the step down at
  // the minimum adds one.
  EXPECT_EQ(user.beeps.size(), 1u);
}

TEST_F(GridCells, SpinBoundsWrapAndStart) {
  struct Case {
    // The list's backing array lives as long as cases because it is initialised in place. A Case
    // copied to something longer-lived would hold a dangling list.
    std::initializer_list<std::pair<int, QVariant>> attributes;
    const char* text;
    int steps;
    const char* shown;
  };
  // Stepping past a bound lands on that bound without wrap and on the opposite one with it: 8 + 4
  // = 12 shows 10, while 10 + 1 with wrap and minimum 2 shows 2. An empty field goes to the start
  // value itself, 30 and not 31.
  const Case cases[] = {
      {{}, "3", 1, "4"},                                                 // step 1 when absent
      {{{kGridStepSizeRole, 0}}, "3", -1, "2"},                          // ... or 0
      {{{kGridMaximumRole, 10}, {kGridStepSizeRole, 4}}, "8", 1, "10"},  // clamped
      {{{kGridMaximumRole, 10}, {kGridMinimumRole, 2}, {kGridSpinWrapRole, true}}, "10", 1, "2"},
      {{{kGridMaximumRole, 10}, {kGridMinimumRole, 2}, {kGridSpinWrapRole, true}}, "2", -1, "10"},
      {{{kGridMaximumRole, 10}, {kGridMinimumRole, 2}}, "10", 1, "10"},  // no wrap
      {{{kGridSpinStartRole, 30}}, "", 1, "30"},
  };
  for (const Case& c : cases) {
    auto editor = Editor(Cell(kGridControlFilterSpin, c.text, c.attributes));
    auto* spin = qobject_cast<CGXFilterSpinControl*>(editor.get());
    spin->stepBy(c.steps);
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.shown)) << c.text << " " << c.steps;
  }
}

TEST_F(GridCells, FilterEditCellKeepsToItsCharacters) {
  const QModelIndex cell =
      Cell(kGridControlFilterEdit, "12#", {{kGridAllowedCharsRole, "0123456789*#"}});
  auto editor = Editor(cell);
  auto* edit = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("12#"));
  edit->setFocus();
  // Typed characters are judged one at a time: 3 and * land, x is dropped with one beep, and 12#
  // becomes 12#3*.
  QTest::keyClicks(edit, "3x*");
  EXPECT_EQ(edit->text(), QStringLiteral("12#3*"));
  EXPECT_EQ(user.beeps.size(), 1u);
  EXPECT_TRUE(SetGridCellModelData(edit, &model, cell));
  EXPECT_EQ(model.data(cell, Qt::EditRole).toString(), QStringLiteral("12#3*"));

  // A stored value with a refused character is not handed to the editor; a text that got
  // in by other ways is not stored.
  const QModelIndex other = Cell(kGridControlFilterEdit, "a1", {{kGridDisallowedCharsRole, "a"}});
  auto second = Editor(other);
  auto* secondEdit = qobject_cast<QLineEdit*>(second.get());
  EXPECT_EQ(secondEdit->text(), QString());
  // setText does not pass through the key check, so this shows that storing examines the whole
  // text again.
  secondEdit->setText("ab");
  EXPECT_FALSE(SetGridCellModelData(secondEdit, &model, other));
  EXPECT_EQ(model.data(other, Qt::EditRole).toString(), QStringLiteral("a1"));
}

// The context menu's Paste is checked as the key is: a refused text beeps and leaves the
// cell as it was.
TEST_F(GridCells, FilterEditCellChecksThePasteOfItsMenu) {
  const QModelIndex cell =
      Cell(kGridControlFilterEdit, "12", {{kGridAllowedCharsRole, "0123456789"}});
  auto editor = Editor(cell);
  auto* edit = qobject_cast<QLineEdit*>(editor.get());
  ASSERT_NE(edit, nullptr);
  // Puts the cursor behind the 12, so that the accepted paste further down appends to it.
  edit->setCursorPosition(2);
  QGuiApplication::clipboard()->setText(QStringLiteral("3x"));
  PasteFromMenu(edit);
  // A paste is taken or refused as a whole. The valid 3 is not kept, unlike typing, where just the
  // bad character is lost.
  EXPECT_EQ(edit->text(), QStringLiteral("12"));
  EXPECT_EQ(user.beeps.size(), 1u);
  QGuiApplication::clipboard()->setText(QStringLiteral("34"));
  PasteFromMenu(edit);
  EXPECT_EQ(edit->text(), QStringLiteral("1234"));
  EXPECT_EQ(user.beeps.size(), 1u);
}

TEST_F(GridCells, AddressCellStoresNormalisedAndEmptyOnlyWhenAllowed) {
  struct Case {
    // Both the text "1" and the number 1 permit an empty address; "0" and an unset attribute
    // refuse it.
    QVariant allowEmpty;
    const char* stored;
    const char* typed;  // null: keep what the editor was given
    bool accepted;
    const char* after;
  };
  const Case cases[] = {
      {{}, "10.0.0.1", nullptr, true, "10.0.0.1"},
      {{}, "10.0.0.1", "", false, "10.0.0.1"},
      {"1", "10.0.0.1", "", true, ""},
      {1, "10.0.0.1", "", true, ""},
      {"0", "10.0.0.1", "", false, "10.0.0.1"},
      {{}, "10.0.0.1", "  1. 22.  3.  4", true, "1.22.3.4"},
  };
  for (const Case& c : cases) {
    const QModelIndex cell =
        Cell(kGridControlIPMask, c.stored, {{kGridIPAllowEmptyRole, c.allowEmpty}});
    auto editor = Editor(cell);
    auto* edit = qobject_cast<CXRIPEdit*>(editor.get());
    ASSERT_NE(edit, nullptr);
    // The editor pads each part to three places with blanks, while the model holds the address
    // without them. Storing strips the padding again, as the last case shows.
    EXPECT_EQ(edit->displayText(), QStringLiteral(" 10.  0.  0.  1"));
    // An empty string is not null here, so it clears the field, whereas null leaves the loaded
    // address in place.
    if (c.typed) edit->setText(c.typed);
    EXPECT_EQ(SetGridCellModelData(edit, &model, cell), c.accepted) << c.typed;
    EXPECT_EQ(model.data(cell, Qt::EditRole).toString(), QString::fromLatin1(c.after)) << c.typed;
  }
  // Cells that are not being edited get the same padding as the editor, provided the text is an
  // address. 333 is above 255, so that text is left alone.
  EXPECT_EQ(GridCellDisplayText(Cell(kGridControlIPMask, "1.22.233.4")),
            QStringLiteral("  1. 22.233.  4"));
  EXPECT_EQ(GridCellDisplayText(Cell(kGridControlIPMask, "1.22.333.4")),
            QStringLiteral("1.22.333.4"));  // no address: shown as stored
  EXPECT_EQ(GridCellDisplayText(Cell(0, "1.22.333.4")), QStringLiteral("1.22.333.4"));
}

TEST_F(GridCells, LinkCellsShowTheHandAndReportClicks) {
  QTableView view;
  QStandardItemModel links(1, 2);
  links.setData(links.index(0, 1), true, kGridLinkRole);
  view.setModel(&links);
  view.resize(300, 100);
  view.show();
  // The cell rectangles and mouse events below need a window that is really on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  std::vector<QModelIndex> clicked;
  InstallGridLinkCells(&view, [&](const QModelIndex& index) { clicked.push_back(index); });
  const QPoint plain = view.visualRect(links.index(0, 0)).center();
  const QPoint link = view.visualRect(links.index(0, 1)).center();

  QTest::mouseMove(view.viewport(), link);
  EXPECT_EQ(view.viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(view.viewport(), plain);
  EXPECT_NE(view.viewport()->cursor().shape(), Qt::PointingHandCursor);

  // Of the three clicks one may be reported: the first hits a cell without the link role and the
  // second uses the right button.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, plain);
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, link);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, link);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], links.index(0, 1));
}

}  // namespace
