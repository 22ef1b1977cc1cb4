// The workspace options page: what it reads, checks and writes, and how it shows.

#include "CQtPropertySheet.h"
#include "CWorkspaceOptionsTab.h"
#include "FakeUserInteraction.h"
#include "ShellTestSupport.h"
#include "util/CXRRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {

// The page in its sheet, created, with 15 idle minutes kept.
class OptionsPage : public shelltest::ShellTest {
 protected:
  // The idle minutes must be set before the page is created, because it fills its edit from them.
  // EnsureCreated has to come last, as the tests look up controls right away.
  void SetUp() override {
    ShellTest::SetUp();
    app->SetIdleDisconnectMinutes(15);
    sheet = std::make_unique<CQtPropertySheet>(QStringLiteral("Options"));
    page = new CWorkspaceOptionsTab;
    sheet->AddPage(page);
    page->EnsureCreated();
  }
  // The sheet goes before the base fixture cleans up. Left to its unique_ptr it would live until
  // the fixture object is destroyed, which is after the base TearDown.
  void TearDown() override {
    sheet.reset();
    ShellTest::TearDown();
  }
  std::unique_ptr<CQtPropertySheet> sheet;
  // Valid from SetUp until the sheet is reset; the fixture itself does not delete it.
  CWorkspaceOptionsTab* page = nullptr;
};

TEST_F(OptionsPage, ReadsChecksAndWrites) {
  EXPECT_EQ(page->m_loadOnStart, 1);
  EXPECT_EQ(page->m_saveOnExit, 1);
  EXPECT_EQ(page->m_persistence, 1);
  EXPECT_EQ(FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES)->text(), "15");
  EXPECT_EQ(page->property("helpId").toUInt(), 8u);

  struct Case {
    const char* minutes;
    // The range is 0 to 1440, the minutes of one day, with both ends accepted. An empty edit is an
    // error, not a 0.
    bool ok;
  } cases[] = {{"1441", false}, {"", false}, {"0", true}, {"1440", true}};
  zlmtest::FakeUserInteraction user;
  for (const Case& c : cases) {
    FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES)->setText(c.minutes);
    EXPECT_EQ(page->Save(), c.ok) << c.minutes;
  }
  FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES)->setText("5");
  FindControl<QAbstractButton>(page, CWorkspaceOptionsTab::IDC_TO_FILE)->click();
  FindControl<QAbstractButton>(page, CWorkspaceOptionsTab::IDC_SAVE_ON_EXIT)->click();
  EXPECT_TRUE(page->IsModified());
  ASSERT_TRUE(page->OnApply());
  CXRRegistry key;
  key.Connect(RegHive::CurrentUser);
  // 99 is also the default passed to each read, so a missing entry cannot look like a stored 0.
  uint32_t v = 99;
  ASSERT_TRUE(key.Open(app->GetProfileKey() + "\\Workspaces"));
  EXPECT_TRUE(key.ReadDword("RegistryMode", v, 99));
  EXPECT_EQ(v, 0u);
  EXPECT_TRUE(key.ReadDword("SaveOnExit", v, 99));
  EXPECT_EQ(v, 0u);
  ASSERT_TRUE(key.Open(app->GetProfileKey()));
  EXPECT_TRUE(key.ReadDword("MaxIdleDisconnectTime", v, 99));
  EXPECT_EQ(v, 5u);
  EXPECT_EQ(app->GetIdleDisconnectMinutes(), 5);
}

// Every text of the page shows whole in the desktop's font, and the spin steps from the
// minutes typed into its edit.
TEST_F(OptionsPage, ShowsItsTextsAndSpinFollowsTypedMinutes) {
  // Widgets count as visible only after their window is shown, and the overlap check skips
  // invisible ones.
  sheet->show();
  for (QLabel* label : page->findChildren<QLabel*>()) {
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    // Nothing else lies over it.
    for (QWidget* other : page->findChildren<QWidget*>()) {
      // Positions are relative to the parent, so only siblings can be compared.
      if (other == label || other->parentWidget() != label->parentWidget() || !other->isVisible())
        continue;
      // Measures the words rather than the whole label, whose empty end may be covered.
      const QRect text(label->pos(), QSize(label->sizeHint().width(), label->height()));
      EXPECT_FALSE(text.intersects(other->geometry()))
          << label->text().toStdString() << " / " << other->objectName().toStdString();
    }
  }
  auto* edit = FindControl<QLineEdit>(page, CWorkspaceOptionsTab::IDC_MINUTES);
  auto* spin = FindControl<QSpinBox>(page, CWorkspaceOptionsTab::IDC_MINUTES_SPIN);
  ASSERT_NE(spin, nullptr);
  edit->selectAll();
  edit->setFocus();
  QTest::keyClicks(edit, "42");
  EXPECT_EQ(edit->text(), "42");
  EXPECT_EQ(spin->value(), 42);
  // Stepping to 43 proves that the spin took over the typed 42; from the loaded 15 it would reach
  // 16.
  spin->stepUp();
  EXPECT_EQ(edit->text(), "43");
  ASSERT_TRUE(page->OnApply());
  EXPECT_EQ(app->GetIdleDisconnectMinutes(), 43);
}

}  // namespace
